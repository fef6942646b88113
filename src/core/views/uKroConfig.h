// The display configuration of the trend view that lives in memory: four ruler axes (TCfgRuler)
// and eight horizontal assistant lines (TCfgLine), each stored in its own section of the settings
// file ("Ruler1" … "Ruler4", "Line1" … "Line8"). The other display settings (section "ViewSet")
// are read from the settings file by their users whenever they rebuild.
//
// One instance, DisplayCfg, exists for the life of the process: loaded at start-up, edited by the
// display settings dialog, saved when the dialog confirms and once more at exit.
#pragma once

#include "uDevTree.h"

#include <array>
#include <string>

// One item of the configuration, stored in the settings section FSect.
class TCfgBase {
public:
    explicit TCfgBase(std::string aSect) : FSect(std::move(aSect)) {}
    virtual ~TCfgBase() = default;
    const std::string& Sect() const { return FSect; }
    virtual void Load() = 0;
    virtual void Save() const = 0;

protected:
    std::string FSect;
};

// One ruler axis beside the plot.
class TCfgRuler : public TCfgBase {
public:
    explicit TCfgRuler(std::string aSect) : TCfgBase(std::move(aSect)) {}
    void Load() override;
    void Save() const override;

    // The label step of the axis: a tenth of the range with AutoScale, else the range divided by
    // ScaleNum. A ruler whose ScaleNum gives no step (0 or below) is labelled as with AutoScale.
    double Increment() const;

    bool Enable = false;
    bool LocRight = false; // at the right of the plot, else at the left
    double Min = 0;
    double Max = 100;
    bool Invert = false;
    bool AutoScale = false;
    int ScaleNum = 10;
    int Width = 50; // pixels the axis takes beside the plot
};

// One horizontal assistant line on the main value axis.
class TCfgLine : public TCfgBase {
public:
    static constexpr TColor cDefaultColor = 8388736; // purple

    explicit TCfgLine(std::string aSect) : TCfgBase(std::move(aSect)) {}
    void Load() override;
    void Save() const override;

    bool Visible = false;
    double Value = 0;
    int Style = 0; // 0 solid, 1 dashed, 2 dotted, 3 dash-dot, 4 dash-dot-dot
    TColor Color = cDefaultColor;
};

class TKroCfg {
public:
    static constexpr int cRulerCount = 4;
    static constexpr int cLineCount = 8;

    // Creates the items on their sections and loads them.
    TKroCfg();
    // Saves the lines, then the rulers.
    ~TKroCfg();
    TKroCfg(const TKroCfg&) = delete;
    TKroCfg& operator=(const TKroCfg&) = delete;

    void Load();       // the rulers, then the lines
    void Save() const; // the lines, then the rulers
    // Every line hidden, at 0, solid, in the default curve colour of its index. Rulers stay.
    void DefaultLines();

    TCfgRuler& Ruler(int aIndex) { return Rulers[size_t(aIndex)]; }
    TCfgLine& Line(int aIndex) { return Lines[size_t(aIndex)]; }

    std::array<TCfgRuler, cRulerCount> Rulers;
    std::array<TCfgLine, cLineCount> Lines;
};

// The process's configuration, created (and so loaded) on first use when start-up has not
// created it.
TKroCfg& DisplayCfg();
// Start-up creates it once the settings file is open; exit frees it, which saves it.
void CreateDisplayCfg();
void FreeDisplayCfg();
