/*
 * Any "-s" sets SkipCheck; the first other argument becomes the file name, and later ones are
 * ignored.
 */
#include "uCmdLine.h"

TCmdLine ParseCmdLine(const QStringList& aArgs) {
    TCmdLine line;
    for (const QString& arg : aArgs) {
        if (arg == "-s")
            line.SkipCheck = true;
        else if (line.FileName.isEmpty())
            line.FileName = arg;
    }
    return line;
}
