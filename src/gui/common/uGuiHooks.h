// The one replaceable hook through which every window of the station asks the user: message
// boxes, the open and save dialogs, the folder browser and the input box. The station installs
// the real dialogs at start; GUI tests install a scripted subclass that records the texts and
// answers them, so no test ever waits on a modal dialog.
#pragma once

#include "uAppUtils.h"

#include <QString>

class QPrinter;
class QWidget;

class TGuiHooks : public TWindowHooks {
public:
    // TWindowHooks: the core's message box carries the application's title.
    int ShowMsg(void* aOwner, const std::string& aText, unsigned aFlags) override;
    bool SelectFolder(void* aOwner, const std::string& aTitle, const std::string& aRoot,
                      std::string& aFolder) override;
    bool InputText(const std::string& aCaption, const std::string& aPrompt, std::string& aValue) override;
    // The core's save dialog (a recorder saving its recording): SaveFileName with aFilter in Qt's
    // form, starting in the application folder's "Data"; owned by aOwner or the active window.
    bool SelectSaveFile(void* aOwner, const std::string& aFilter, std::string& aFileName) override;

    // A modal message box with the given caption; aFlags are the core's TMsgFlags, the result
    // a TMsgResult. Document dialogs pass their own caption, ShowMsg the application's title.
    virtual int MessageBox(QWidget* aOwner, const QString& aCaption, const QString& aText, unsigned aFlags);
    // The open and save dialogs; aFilter in Qt's form ("History files (*.NHD)", several joined by
    // ";;"). On true aFileName holds the chosen file, and aSelectedFilter (when given) the filter
    // the user left selected, one of aFilter's; both are left alone when the user cancels.
    virtual bool OpenFileName(QWidget* aOwner, const QString& aFilter, const QString& aDir,
                              QString& aFileName);
    virtual bool SaveFileName(QWidget* aOwner, const QString& aFilter, const QString& aDir,
                              QString& aFileName, QString* aSelectedFilter = nullptr);
    // The print dialog on aPrinter (its printers and its own "print to file" choice); false when
    // the user cancels.
    virtual bool PrintDialog(QWidget* aOwner, QPrinter& aPrinter);
};

// A filter of the station's form, "Description (*.EXT)|*.EXT" (one pair or more), in Qt's form,
// "Description (*.EXT *.ext)": files are found whatever the letter case of their extension.
QString QtFileFilter(const QString& aFilter);

// The installed hooks; the real dialogs while none is installed.
TGuiHooks& GuiHooks();
// Installs aHooks (not owned) for the windows and for the core; nullptr restores the real dialogs.
void SetGuiHooks(TGuiHooks* aHooks);

// The application's title, the caption of ShowMsg's boxes: the translated product name, set by
// the main window whenever the language changes.
QString AppTitle();
void SetAppTitle(const QString& aTitle);
