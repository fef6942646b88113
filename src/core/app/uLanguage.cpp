#include "uLanguage.h"

#include "uAppUtils.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <libintl.h>
#include <mutex>
#include <unistd.h>

// glibc's counter of catalogue changes: raising it makes gettext drop the translations it has
// looked up before, which it would otherwise keep returning after LANGUAGE changes.
extern "C" int _nl_msg_cat_cntr;

namespace {

constexpr const char* cDomain = "KRO";
std::mutex GLanguageMutex;

bool IsPlainLocale(const char* aName) {
    return aName == nullptr || std::strcmp(aName, "C") == 0 || std::strcmp(aName, "POSIX") == 0;
}

// Makes sure the messages locale is one in which gettext honours LANGUAGE.
void EnsureMessagesLocale() {
    const char* current = std::setlocale(LC_MESSAGES, nullptr);
    if (!IsPlainLocale(current))
        return;
    // The locale the environment asks for, when it is more than "C".
    if (!IsPlainLocale(std::setlocale(LC_MESSAGES, "")))
        return;
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8", "en_US.utf8", "zh_CN.UTF-8", "zh_CN.utf8"})
        if (std::setlocale(LC_MESSAGES, name) != nullptr)
            return;
}

} // namespace

std::string GetExeDir() {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return std::filesystem::current_path(error).string() + "/";
    std::string dir = exe.parent_path().string();
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir;
}

std::string FindCatalogueDir(const std::string& aAppDir) {
    std::error_code error;
    const std::string own = aAppDir + "locale";
    if (std::filesystem::is_directory(own, error))
        return own;
    return GetShareDir() + "locale";
}

void BindCatalogues(const std::string& aLocaleDir) {
    std::lock_guard guard(GLanguageMutex);
    bindtextdomain(cDomain, aLocaleDir.c_str());
    bind_textdomain_codeset(cDomain, "UTF-8");
    // The system's own error texts (strerror) follow the selected language too; under a "C"
    // character-type locale they would come out as question marks unless asked for in UTF-8.
    bind_textdomain_codeset("libc", "UTF-8");
    textdomain(cDomain);
}

void SelectCatalogueLanguage(const std::string& aLang) {
    std::lock_guard guard(GLanguageMutex);
    EnsureMessagesLocale();
    // An empty LANGUAGE would let the locale decide, so "no language" is "C": the texts as written,
    // as for a language without catalogue. A code names a folder of the catalogues, never a path.
    const bool plain = !aLang.empty() && aLang.find('/') == std::string::npos;
    setenv("LANGUAGE", plain ? aLang.c_str() : "C", 1);
    ++_nl_msg_cat_cntr;
}

std::string EnvironmentLanguage() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return std::strncmp(value, "zh", 2) == 0 ? "zh_CN" : "en";
    }
    return "en";
}

std::string CatalogueText(const std::string& aText) {
    if (aText.empty()) // the empty message id is the catalogue's header
        return aText;
    return dgettext(cDomain, aText.c_str());
}
