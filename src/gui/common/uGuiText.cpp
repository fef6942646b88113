/*
 * Fills printf-style formats in one left-to-right scan: each %s or %d consumes the next argument,
 * and %% gives one percent sign.
 */
#include "uGuiText.h"

QString FormatText(const QString& aFormat, const QStringList& aArgs) {
    QString result;
    result.reserve(aFormat.size() + 32);
    qsizetype next = 0;
    for (qsizetype i = 0; i < aFormat.size(); ++i) {
        const QChar c = aFormat[i];
        // A '%' at the very end, or one followed by any other character, is copied as it stands:
        // "50%x" stays "50%x". Arguments beyond the conversions are ignored.
        if (c == '%' && i + 1 < aFormat.size()) {
            const QChar conv = aFormat[i + 1];
            if (conv == '%') {
                result += '%';
                ++i;
                continue;
            }
            if (conv == 's' || conv == 'd') {
                if (next < aArgs.size())
                    result += aArgs[next];
                ++next;
                ++i;
                continue;
            }
        }
        result += c;
    }
    return result;
}
