// The message catalogues of the text domain "KRO" (GNU gettext).
//
// The language is chosen through the LANGUAGE variable, which gettext reads at each lookup. gettext
// ignores it while the messages locale is "C", the locale of a process started with LANG=C;
// selecting a language then moves the messages locale to a UTF-8 locale of the system first.
#pragma once

#include <string>

// The folder holding <lang>/LC_MESSAGES/KRO.mo: aAppDir + "locale" when that folder exists, else
// the shipped one (GetShareDir: beside the executable, or an installation's share/kro); an
// application folder set by KRO_HOME or a user's data folder carries none.
std::string FindCatalogueDir(const std::string& aAppDir);
// Binds the domain "KRO" to aLocaleDir with UTF-8 texts and makes it the current domain.
void BindCatalogues(const std::string& aLocaleDir);
// Selects aLang ("zh_CN", "en") for every later lookup. A language without catalogue leaves the
// texts as they are written.
void SelectCatalogueLanguage(const std::string& aLang);
// The language of the catalogues that the environment asks for, as the messages locale is chosen
// (LC_ALL, else LC_MESSAGES, else LANG): "zh_CN" for a Chinese locale, else "en" (C, POSIX, en_*
// and every language without a catalogue).
std::string EnvironmentLanguage();
// The text through the "KRO" catalogue of the selected language; "" stays "".
std::string CatalogueText(const std::string& aText);
// The folder of the running executable, with its trailing separator.
std::string GetExeDir();
