/*
 * Keeps the trend view's rulers and assistant lines in step with their own sections of the
 * application's settings file, and holds the one configuration the process uses. Each item reads
 * and writes its own keys, with a default for every missing key. TKroCfg builds the items on fixed
 * section names and loads them at once; its destructor saves them. DisplayCfg, CreateDisplayCfg
 * and FreeDisplayCfg manage the single heap instance behind GDisplayCfg.
 */
#include "uKroConfig.h"

#include "uAppUtils.h"
#include "uRecView.h"

#include <utility>

namespace {

// Freed only by FreeDisplayCfg: a configuration never freed is not saved behind the program's
// back while the process ends.
TKroCfg* GDisplayCfg = nullptr;

} // namespace

// ---- items ----

void TCfgRuler::Load() {
    // Missing keys fall back to the same values as the field initialisers, so a fresh settings
    // file gives a ruler from 0 to 100 with 10 steps.
    TIniFile& ini = AppIni();
    Enable = ini.ReadBool(FSect, "Enable", false);
    LocRight = ini.ReadBool(FSect, "LocRight", false);
    Min = ini.ReadFloat(FSect, "Min", 0);
    Max = ini.ReadFloat(FSect, "Max", 100);
    Invert = ini.ReadBool(FSect, "Invert", false);
    AutoScale = ini.ReadBool(FSect, "AutoScale", false);
    ScaleNum = ini.ReadInteger(FSect, "ScaleNum", 10);
    Width = ini.ReadInteger(FSect, "Width", 50);
}

void TCfgRuler::Save() const {
    TIniFile& ini = AppIni();
    ini.WriteBool(FSect, "Enable", Enable);
    ini.WriteBool(FSect, "LocRight", LocRight);
    ini.WriteFloat(FSect, "Min", Min);
    ini.WriteFloat(FSect, "Max", Max);
    ini.WriteBool(FSect, "Invert", Invert);
    ini.WriteBool(FSect, "AutoScale", AutoScale);
    ini.WriteInteger(FSect, "ScaleNum", ScaleNum);
    ini.WriteInteger(FSect, "Width", Width);
}

// Example: Min 0, Max 100 and ScaleNum 4 give 25; ScaleNum 0, or AutoScale, gives 10.
double TCfgRuler::Increment() const {
    if (AutoScale || ScaleNum <= 0)
        return (Max - Min) / 10;
    return (Max - Min) / ScaleNum;
}

void TCfgLine::Load() {
    TIniFile& ini = AppIni();
    Visible = ini.ReadBool(FSect, "Visible", false);
    Value = ini.ReadFloat(FSect, "Value", 0);
    Style = ini.ReadInteger(FSect, "Style", 0);
    Color = TColor(ini.ReadInteger(FSect, "Color", int(cDefaultColor)));
}

void TCfgLine::Save() const {
    TIniFile& ini = AppIni();
    ini.WriteBool(FSect, "Visible", Visible);
    ini.WriteFloat(FSect, "Value", Value);
    ini.WriteInteger(FSect, "Style", Style);
    ini.WriteInteger(FSect, "Color", int(Color));
}

// ---- the configuration ----

TKroCfg::TKroCfg()
    : Rulers{TCfgRuler("Ruler1"), TCfgRuler("Ruler2"), TCfgRuler("Ruler3"), TCfgRuler("Ruler4")},
      Lines{TCfgLine("Line1"), TCfgLine("Line2"), TCfgLine("Line3"), TCfgLine("Line4"),
            TCfgLine("Line5"), TCfgLine("Line6"), TCfgLine("Line7"), TCfgLine("Line8")} {
    Load();
}

TKroCfg::~TKroCfg() {
    try {
        Save();
    } catch (const std::exception& e) {
        // A settings file that cannot be written at exit loses the last changes, not the exit.
        LogEvent(0x4B01, "TKroCfg", lkError, e.what());
    }
}

void TKroCfg::Load() {
    for (TCfgRuler& ruler : Rulers)
        ruler.Load();
    for (TCfgLine& line : Lines)
        line.Load();
}

void TKroCfg::Save() const {
    for (const TCfgLine& line : Lines)
        line.Save();
    for (const TCfgRuler& ruler : Rulers)
        ruler.Save();
}

void TKroCfg::DefaultLines() {
    for (size_t i = 0; i < Lines.size(); ++i) {
        Lines[i].Visible = false;
        Lines[i].Value = 0;
        Lines[i].Style = 0;
        // The line's index picks the default curve colour of the same index; the 8 lines fit
        // within the 12 colours, so Line3 (index 2) becomes Rgb(255, 255, 0), yellow.
        Lines[i].Color = DefaultCurveColors()[i];
    }
}

TKroCfg& DisplayCfg() {
    if (GDisplayCfg == nullptr)
        GDisplayCfg = new TKroCfg();
    return *GDisplayCfg;
}

void CreateDisplayCfg() {
    // An existing instance is loaded again, so edits not yet saved are replaced by the file's
    // values.
    if (GDisplayCfg != nullptr)
        GDisplayCfg->Load();
    else
        GDisplayCfg = new TKroCfg();
}

void FreeDisplayCfg() {
    // The global is cleared before the destructor saves; a second call deletes null and does
    // nothing.
    delete std::exchange(GDisplayCfg, nullptr);
}
