// The display configuration: defaults without a settings file, the round trip through the
// "RulerN"/"LineN" sections, saving at exit, the default lines, and the label step of a ruler
// whose step count gives none.
#include "TempFolder.h"
#include "uAppUtils.h"
#include "uKroConfig.h"

#include <gtest/gtest.h>

namespace {

// Each case gets its own temporary application folder, so the settings file starts missing.
class KroConfig : public ::testing::Test {
protected:
    KroConfig() {
        FTmp.UseAsAppFolder();
        AppShutDown(); // the settings object follows this case's application folder
    }
    ~KroConfig() override {
        // The display configuration is freed first, which saves it while this case's settings file
        // is still the one in use.
        FreeDisplayCfg();
        AppShutDown();
    }
    TTempFolder FTmp;
};

} // namespace

TEST_F(KroConfig, MissingSectionsGiveTheDefaults) {
    // A configuration made without any settings file falls back to the defaults below.
    TKroCfg cfg;
    for (const TCfgRuler& r : cfg.Rulers) {
        EXPECT_FALSE(r.Enable);
        EXPECT_FALSE(r.LocRight);
        EXPECT_EQ(r.Min, 0);
        EXPECT_EQ(r.Max, 100);
        EXPECT_FALSE(r.Invert);
        EXPECT_FALSE(r.AutoScale);
        EXPECT_EQ(r.ScaleNum, 10);
        EXPECT_EQ(r.Width, 50);
    }
    for (const TCfgLine& l : cfg.Lines) {
        EXPECT_FALSE(l.Visible);
        EXPECT_EQ(l.Value, 0);
        EXPECT_EQ(l.Style, 0);
        EXPECT_EQ(l.Color, 8388736u);
    }
    // Section numbers count from 1, so index 3 is "Ruler4" and index 7 is "Line8".
    EXPECT_EQ(cfg.Rulers[3].Sect(), "Ruler4");
    EXPECT_EQ(cfg.Lines[7].Sect(), "Line8");
}

TEST_F(KroConfig, SavedItemsLoadAgainExactly) {
    {
        TKroCfg cfg;
        // Index 2 is saved under "Ruler3", and line index 5 under "Line6", as the reads below
        // expect.
        TCfgRuler& r = cfg.Ruler(2);
        r.Enable = r.LocRight = r.Invert = r.AutoScale = true;
        // Its sum is not exactly 0.3, so the exact comparison below fails unless the value is
        // saved with full precision.
        r.Min = -0.1 - 0.2; // a value without a short decimal form
        r.Max = 1.5e9;
        r.ScaleNum = 7;
        r.Width = 64;
        TCfgLine& l = cfg.Line(5);
        l.Visible = true;
        l.Value = 123.456789012345;
        l.Style = 4;
        l.Color = 0x00336699;
    } // the destructor saves
    EXPECT_EQ(AppIni().ReadString("Ruler3", "Enable", ""), "1");
    EXPECT_EQ(AppIni().ReadString("Ruler3", "ScaleNum", ""), "7");
    EXPECT_EQ(AppIni().ReadInteger("Line6", "Color", 0), 0x00336699);

    TKroCfg again;
    const TCfgRuler& r = again.Ruler(2);
    EXPECT_TRUE(r.Enable && r.LocRight && r.Invert && r.AutoScale);
    EXPECT_EQ(r.Min, -0.1 - 0.2);
    EXPECT_EQ(r.Max, 1.5e9);
    EXPECT_EQ(r.ScaleNum, 7);
    EXPECT_EQ(r.Width, 64);
    EXPECT_FALSE(again.Ruler(1).Enable);
    const TCfgLine& l = again.Line(5);
    EXPECT_TRUE(l.Visible);
    EXPECT_EQ(l.Value, 123.456789012345);
    EXPECT_EQ(l.Style, 4);
    EXPECT_EQ(l.Color, 0x00336699u);
}

TEST_F(KroConfig, LoadDiscardsWhatWasOnlyInMemory) {
    TKroCfg& cfg = DisplayCfg();
    cfg.Ruler(0).Max = 55;
    cfg.Save();
    cfg.Ruler(0).Max = 77;
    cfg.Line(0).Visible = true;
    // Load replaces every in-memory value with what the file holds, including values that were
    // changed but never saved.
    cfg.Load();
    EXPECT_EQ(cfg.Ruler(0).Max, 55);
    EXPECT_FALSE(cfg.Line(0).Visible);
}

TEST_F(KroConfig, ExitSavesWithoutTheDialog) {
    DisplayCfg().Line(1).Value = 42.5;
    DisplayCfg().Ruler(3).Enable = true;
    // Changing values in memory writes nothing until the configuration is freed.
    EXPECT_FALSE(AppIni().SectionExists("Line2"));
    FreeDisplayCfg();
    EXPECT_EQ(AppIni().ReadFloat("Line2", "Value", 0), 42.5);
    EXPECT_TRUE(AppIni().ReadBool("Ruler4", "Enable", false));
    // DisplayCfg makes a new configuration after the free, and that one reads the saved file.
    EXPECT_EQ(DisplayCfg().Line(1).Value, 42.5); // a new one loads what was saved
}

TEST_F(KroConfig, DefaultLinesLeaveTheRulers) {
    TKroCfg cfg;
    cfg.Ruler(0).Enable = true;
    cfg.Ruler(0).Width = 80;
    for (TCfgLine& l : cfg.Lines) {
        l.Visible = true;
        l.Value = 9;
        l.Style = 2;
    }
    // Only the lines are reset: their visibility, value and style are cleared and each gets its
    // colour by index, while the ruler keeps its edits.
    cfg.DefaultLines();
    const TColor colours[] = {0x0000FF, 0x00FF00, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0xFF0000, 0x0080FF, 0xFF0080};
    for (int i = 0; i < TKroCfg::cLineCount; ++i) {
        EXPECT_FALSE(cfg.Line(i).Visible);
        EXPECT_EQ(cfg.Line(i).Value, 0);
        EXPECT_EQ(cfg.Line(i).Style, 0);
        EXPECT_EQ(cfg.Line(i).Color, colours[i]) << i;
    }
    EXPECT_TRUE(cfg.Ruler(0).Enable);
    EXPECT_EQ(cfg.Ruler(0).Width, 80);
}

TEST_F(KroConfig, EveryRulerHasALabelStep) {
    const struct {
        bool AutoScale;
        int ScaleNum;
        double Step;
    } cases[] = {{true, 4, 20},  {false, 4, 50},  {false, 10, 20},
                 {false, 0, 20}, {false, -3, 20}, {true, 0, 20}};
    // The span is 150 - (-50) = 200. With 4 steps and no auto scale the step is 200 / 4 = 50. With
    // auto scale, or with a step count of 0 or less, the step is 20, the same as 10 steps give.
    TCfgRuler r("Ruler1");
    r.Min = -50;
    r.Max = 150;
    for (const auto& c : cases) {
        r.AutoScale = c.AutoScale;
        r.ScaleNum = c.ScaleNum;
        EXPECT_EQ(r.Increment(), c.Step) << c.AutoScale << " " << c.ScaleNum;
    }
}
