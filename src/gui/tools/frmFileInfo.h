// TFileInfo ("Set file info"): the unit header and record range of its document and every channel
// record one at a time. The unit name and, per channel, the tag name, unit, vertical axis,
// visibility, curve colour and line width can be edited; scales, alarms, dead bands and the
// signal type are shown only. Edits stay in private copies of the channels until "&OK", which
// writes the unit header and every channel record into the history file and refreshes all views;
// "&Cancel" leaves document and file as they were.
#pragma once

#include "frmDocForm.h"
#include "uRecChan.h"

#include <cstdint>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QToolButton;

class TFileInfo : public TDocForm {
    Q_OBJECT
public:
    // aDoc null: the main window's active document.
    explicit TFileInfo(QWidget* aParent = nullptr, TRecDocMgr* aDoc = nullptr);
    ~TFileInfo() override;

    int ChanIndex() const { return FIdx; }
    const TRecChan* ChanCopy(int aIndex) const { return FChanInfos.at(static_cast<size_t>(aIndex)).get(); }
    void ShowChanInfo(const TRecChan& aChan, int aIdx);
    // The editable controls into the private copy of the channel shown.
    void SaveChanInfo();
    // "&Prev Chan" / "&Next Chan": saves, then shows the neighbour, wrapping at both ends.
    void StepChan(int aDelta);
    // "&OK".
    void OkClick();
    void SetLineColor(uint32_t aColor); // 0x00BBGGRR

protected:
    void DoDocChanged() override;
    void showEvent(QShowEvent* aEvent) override;

private:
    QLineEdit* NewField(const char* aName, bool aEditable);

    std::vector<std::unique_ptr<TRecChan>> FChanInfos;
    int FIdx = 0;
    uint32_t FLineColor = 0;

    QLabel* FBanner;
    QGroupBox* FChanGroup;
    QLineEdit* FChanName;
    QLineEdit* FChanUnit;
    QLineEdit* FSignal;
    QComboBox* FAxis;
    QCheckBox* FVisible;
    QToolButton* FColor;
    QComboBox* FLineWidth;
    QLineEdit* FScaleL;
    QLineEdit* FScaleH;
    QLineEdit* FAlmL;
    QLineEdit* FAlmH;
    QLineEdit* FAlmLL;
    QLineEdit* FAlmHH;
    QLineEdit* FDBandL;
    QLineEdit* FDBandH;
    QLineEdit* FDBandLL;
    QLineEdit* FDBandHH;

    QLineEdit* FFileName;
    QLineEdit* FProductName;
    QLineEdit* FUnitName;
    QLineEdit* FUnitType;
    QLineEdit* FChanCount;
    QLineEdit* FRecordTime;
    QLineEdit* FRecInterval;
};
