// TViewSet ("Display Setting"): edits the look of the trend views: the time-axis format, units and
// vertical range, the grid, the background, the twelve fallback curve colours, the four ruler axes
// and the eight assistant lines.
//
// The "ViewSet" settings are written by OK only. The rulers and lines are edited in the display
// configuration in memory (switching the selectors stores the shown item first); OK saves them,
// Cancel reloads them from the settings file.
#pragma once

#include "uDevTree.h"

#include <QDialog>
#include <QFrame>

#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class TCfgLine;
class TCfgRuler;

// A colour shown as a filled rectangle; releasing a mouse button on it offers the colour dialog.
class TColorField : public QFrame {
    Q_OBJECT
public:
    explicit TColorField(QWidget* aParent = nullptr);
    TColor Color() const { return FColor; }
    void SetColor(TColor aColor);

protected:
    void paintEvent(QPaintEvent* aEvent) override;
    void mouseReleaseEvent(QMouseEvent* aEvent) override;

private:
    TColor FColor = 0;
};

class TViewSet : public QDialog {
    Q_OBJECT
public:
    explicit TViewSet(QWidget* aParent = nullptr);

    // The buttons' work, callable without the buttons.
    void DefaultClick();
    void OkClick();         // SaveSettings, UpdateAllViews, close with the OK result
    void reject() override; // Cancel: the rulers and lines as saved, close with the Cancel result

    void LoadSettings();
    void SaveSettings();
    void RulerToEdit(const TCfgRuler& aRuler);
    void EditToRuler(TCfgRuler& aRuler) const;
    void LineToEdit(const TCfgLine& aLine);
    void EditToLine(TCfgLine& aLine) const;

private:
    QWidget* NewRulerLinePage();
    QWidget* NewColorPage();
    void UpdateRangeEnabled();
    void RulerChanged(int aIndex);
    void LineChanged(int aIndex);

    QComboBox* FXFormat;
    QRadioButton *FPercent, *FValue, *FFixRange, *FAutoRange;
    QLineEdit *FYMin, *FYMax;
    QSpinBox *FXEvery, *FXMinor, *FYEvery, *FYMinor;
    TColorField *FGridColor, *FBackColor;
    QCheckBox* FGridVisible;

    QComboBox* FRulerNo;
    QCheckBox *FRulerEnable, *FRulerRight, *FRulerInvert, *FRulerAutoScale;
    QLineEdit *FRulerMin, *FRulerMax, *FRulerScaleNum, *FRulerWidth;
    QComboBox* FLineNo;
    QCheckBox* FLineVisible;
    QLineEdit* FLineValue;
    QComboBox* FLineStyle;
    TColorField* FLineColor;
    std::array<TColorField*, 12> FColors{};
    int FRulerIdx = 0;
    int FLineIdx = 0;
};
