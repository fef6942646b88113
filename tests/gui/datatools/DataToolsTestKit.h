// What the data tools' dialog tests share: the view test environment with save dialogs and the
// folder browser answered by the script, and small history files written sample by sample.
#pragma once

#include "../views/ViewTestKit.h"
#include "DataToolFiles.h"

#include "uPickers.h"
#include "uRangeCheck.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>

#include <fstream>
#include <iterator>

// Message boxes recorded and answered with OK; the save dialog and the folder browser answer what
// the test sets (an empty answer is a cancel). The save dialog leaves SaveFilterAnswer selected
// (the first of its filters when empty).
class TDataToolHooks : public TScriptedHooks {
public:
    QString SaveAnswer;
    QString SaveFilterAnswer;
    std::string FolderAnswer;
    int SaveAsked = 0;
    bool SaveFileName(QWidget*, const QString& aFilter, const QString&, QString& aFileName,
                      QString* aSelectedFilter) override {
        ++SaveAsked;
        LastFilter = aFilter;
        if (SaveAnswer.isEmpty())
            return false;
        aFileName = SaveAnswer;
        if (aSelectedFilter != nullptr)
            *aSelectedFilter = SaveFilterAnswer.isEmpty() ? aFilter.section(";;", 0, 0) : SaveFilterAnswer;
        return true;
    }
    bool SelectFolder(void*, const std::string&, const std::string&, std::string& aFolder) override {
        aFolder = FolderAnswer;
        return !aFolder.empty();
    }
    QString LastFilter;
};

class TDataToolEnv : public TViewTestEnv {
public:
    TDataToolEnv() { SetGuiHooks(&Tools); }

    // A document on a file written by WriteTestFile, loaded with its rows.
    TRecDocMgr* NewLayoutDoc(const TTestFileLayout& aLayout, const TRawCodes& aCodes,
                             const std::string& aName = "layout.NHD") {
        WriteTestFile(Path(aName), aLayout, aCodes);
        auto* doc = new TRecDocMgr(Path(aName));
        doc->Data().LoadFileInfo(true);
        return doc;
    }

    TDataToolHooks Tools;
};

// The whole content of a file.
inline std::string FileBytes(const std::string& aFileName) {
    std::ifstream in(aFileName, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The date and time pickers of a dialog by their names.
inline TDateTime PickersOf(QWidget& aDlg, const char* aDate, const char* aTime) {
    return PickerDateTime(aDlg.findChild<QDateEdit*>(aDate), aDlg.findChild<QTimeEdit*>(aTime));
}
inline void SetPickersOf(QWidget& aDlg, const char* aDate, const char* aTime, TDateTime aValue) {
    SetPickerDateTime(aDlg.findChild<QDateEdit*>(aDate), aDlg.findChild<QTimeEdit*>(aTime), aValue);
}
