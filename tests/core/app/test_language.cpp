#include "TempFolder.h"
#include "uAppUtils.h"

#include <gtest/gtest.h>

#include <clocale>

// The station is often started with LANG=C (services, terminals without a locale); switching the
// language must work there all the same, at run time, without a restart.
TEST(Language, SwitchesAtRunTimeUnderTheCLocale) {
    ::setenv("LANG", "C", 1);
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
        ::unsetenv(name);
    std::setlocale(LC_ALL, "C");

    TTempFolder home;
    home.UseAsAppFolder(); // no catalogues here: those beside the executable are used
    EXPECT_EQ(TranslateText("&OK"), "&OK") << "no translation before start-up";
    AppStartUp();
    EXPECT_EQ(CurrentLanguage(), "zh_CN");

    int hookCalls = 0;
    SetLanguageHook([&] { ++hookCalls; });
    struct TStep {
        std::string Lang;
        std::string Ok, Caught;
    };
    const TStep steps[] = {
        {"zh_CN", "确定(&O)", "捕获到异常："},
        {"en", "&OK", "Exception caught: "},
        {"zh_CN", "确定(&O)", "捕获到异常："},
        {"fr", "&OK", "捕获到异常："}, // no catalogue: the texts as they are written
        {"en", "&OK", "Exception caught: "},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.Lang);
        SetLanguage(step.Lang);
        EXPECT_EQ(CurrentLanguage(), step.Lang);
        EXPECT_EQ(TranslateText("&OK"), step.Ok);
        EXPECT_EQ(TranslateText("捕获到异常："), step.Caught);
        EXPECT_EQ(TranslateText(""), "") << "the empty text is not the catalogue's header";
    }
    EXPECT_EQ(hookCalls, 5);

    // The choice is stored at once and the next start comes up in it.
    const std::string ini = TTempFolder::ReadAll(home / "kro.ini");
    EXPECT_NE(ini.find("[ExeSet]\nLang=en\n"), std::string::npos) << ini;
    AppShutDown();
    EXPECT_EQ(TranslateText("捕获到异常："), "捕获到异常：");
    AppStartUp();
    EXPECT_EQ(CurrentLanguage(), "en");
    EXPECT_EQ(TranslateText("捕获到异常："), "Exception caught: ");
    AppShutDown();
}
