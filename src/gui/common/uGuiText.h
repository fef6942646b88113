// The GUI's edge between the core's UTF-8 strings and Qt's QString, and the translation of texts
// that windows show.
#pragma once

#include "uAppUtils.h"

#include <QString>
#include <QStringList>
#include <string>

inline QString QStr(const std::string& aText) {
    return QString::fromStdString(aText);
}
inline std::string StdStr(const QString& aText) {
    return aText.toStdString();
}

// A user-visible text through the "KRO" catalogue.
inline QString Tr(const char* aText) {
    return QStr(TranslateText(aText));
}
inline QString Tr(const std::string& aText) {
    return QStr(TranslateText(aText));
}

// Fills the catalogue's printf-style formats ("About %s %s", "%s [%s]"): each %s or %d takes the
// next argument in order, "%%" is a percent sign. Missing arguments leave an empty text.
QString FormatText(const QString& aFormat, const QStringList& aArgs);
