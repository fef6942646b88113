// The station's command line: "-s" lets a further station start beside a running one (and places
// the event view), the first other argument names a history file to open. They may come in any
// order ("kro -s FILE", "kro FILE -s").
#pragma once

#include <QString>
#include <QStringList>

struct TCmdLine {
    bool SkipCheck = false; // "-s"
    QString FileName;       // empty when none is given
};

// aArgs without the program's name.
TCmdLine ParseCmdLine(const QStringList& aArgs);
