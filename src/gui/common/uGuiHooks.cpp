/*
 * Provides the real dialogs behind TGuiHooks and the switch that picks which hooks are in force.
 * The core-facing overrides turn std::string into QString and pick an owner widget. They then
 * forward to the virtual Qt-facing methods: ShowMsg to MessageBox, SelectSaveFile to SaveFileName.
 * A subclass that overrides only those virtuals therefore also answers the core's calls. GuiHooks
 * falls back to a file-local default instance while none is installed. SetGuiHooks hands the
 * result to the core as well, so windows and core share the same hooks. The application title is
 * kept here as plain state for ShowMsg's captions.
 */
#include "uGuiHooks.h"

#include "frmInputText.h"
#include "uGuiText.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStandardPaths>

#include <vector>

namespace {

// Used whenever gHooks is null; it lives for the whole program, so GuiHooks can return a reference
// to it.
TGuiHooks gDefaultHooks;
TGuiHooks* gHooks = nullptr;
// Empty until SetAppTitle is called, so early ShowMsg boxes have an empty caption.
QString gAppTitle;

// Treats the core's untyped owner as a QWidget; a null owner stays null and the dialog then has no
// parent.
QWidget* OwnerWidget(void* aOwner) {
    return static_cast<QWidget*>(aOwner);
}

} // namespace

int TGuiHooks::ShowMsg(void* aOwner, const std::string& aText, unsigned aFlags) {
    return MessageBox(OwnerWidget(aOwner), AppTitle(), QStr(aText), aFlags);
}

bool TGuiHooks::SelectFolder(void* aOwner, const std::string& aTitle, const std::string& aRoot,
                             std::string& aFolder) {
    // Cleared first, so a cancelled browse hands back an empty folder rather than the caller's old
    // text.
    aFolder.clear();
    QString root = QStr(aRoot);
    // With no root given, the browser starts on the desktop.
    if (root.isEmpty())
        root = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const QString dir =
        QFileDialog::getExistingDirectory(OwnerWidget(aOwner), QStr(aTitle), root, QFileDialog::ShowDirsOnly);
    if (dir.isEmpty())
        return false;
    aFolder = StdStr(dir);
    return true;
}

bool TGuiHooks::InputText(const std::string& aCaption, const std::string& aPrompt, std::string& aValue) {
    TInputTextDlg dlg(QStr(aCaption), QStr(aPrompt), QStr(aValue));
    if (dlg.exec() != QDialog::Accepted)
        return false;
    aValue = StdStr(dlg.Value());
    return true;
}

bool TGuiHooks::PrintDialog(QWidget* aOwner, QPrinter& aPrinter) {
    QPrintDialog dlg(&aPrinter, aOwner);
    return dlg.exec() == QDialog::Accepted;
}

bool TGuiHooks::SelectSaveFile(void* aOwner, const std::string& aFilter, std::string& aFileName) {
    // Falls back to the active window, which itself is null when no window of the application is
    // active.
    QWidget* owner = aOwner != nullptr ? OwnerWidget(aOwner) : QApplication::activeWindow();
    QString name = QStr(aFileName);
    // The core's "Desc|*.EXT" filter is converted to Qt's form first. The start folder is
    // GetAppDir() with "Data" appended directly, with no separator added. aFileName's current text
    // is the suggested name.
    if (!SaveFileName(owner, QtFileFilter(QStr(aFilter)), QStr(GetAppDir()) + "Data", name))
        return false;
    aFileName = StdStr(name);
    return true;
}

int TGuiHooks::MessageBox(QWidget* aOwner, const QString& aCaption, const QString& aText, unsigned aFlags) {
    QMessageBox box(aOwner);
    box.setWindowTitle(aCaption);
    box.setText(aText);
    // The high nibble of aFlags selects the icon; any value other than the four icon flags shows
    // no icon.
    switch (aFlags & 0xF0) {
    case mbIconError:
        box.setIcon(QMessageBox::Critical);
        break;
    case mbIconQuestion:
        box.setIcon(QMessageBox::Question);
        break;
    case mbIconWarning:
        box.setIcon(QMessageBox::Warning);
        break;
    case mbIconInformation:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    // Our own button texts, so that they follow the station's language rather than Qt's.
    struct TButton {
        int Result;
        const char* Caption;
        QMessageBox::ButtonRole Role;
    };
    std::vector<TButton> buttons;
    // The low nibble selects the button set; any other value gives a single OK button.
    switch (aFlags & 0x0F) {
    case mbOKCancel:
        buttons = {{idOK, N_("&OK"), QMessageBox::AcceptRole},
                   {idCancel, N_("&Cancel"), QMessageBox::RejectRole}};
        break;
    case mbYesNoCancel:
        buttons = {{idYes, N_("&Yes"), QMessageBox::YesRole},
                   {idNo, N_("&No"), QMessageBox::NoRole},
                   {idCancel, N_("&Cancel"), QMessageBox::RejectRole}};
        break;
    case mbYesNo:
        buttons = {{idYes, N_("&Yes"), QMessageBox::YesRole}, {idNo, N_("&No"), QMessageBox::NoRole}};
        break;
    default:
        buttons = {{idOK, N_("&OK"), QMessageBox::AcceptRole}};
        break;
    }
    std::vector<QAbstractButton*> added;
    for (const TButton& b : buttons)
        added.push_back(box.addButton(Tr(b.Caption), b.Role));
    // The first button added is the default and the last the escape button. With Yes/No/Cancel,
    // for example, Enter answers idYes and Esc answers idCancel.
    box.setDefaultButton(static_cast<QPushButton*>(added.front()));
    box.setEscapeButton(added.back());
    box.exec();
    // Maps the clicked button back to its result by position. When none of the added buttons was
    // clicked, the last button's result is returned, the same as Esc.
    for (size_t i = 0; i < added.size(); ++i)
        if (box.clickedButton() == added[i])
            return buttons[i].Result;
    return buttons.back().Result;
}

bool TGuiHooks::OpenFileName(QWidget* aOwner, const QString& aFilter, const QString& aDir,
                             QString& aFileName) {
    const QString name = QFileDialog::getOpenFileName(aOwner, QString(), aDir, aFilter);
    if (name.isEmpty())
        return false;
    aFileName = name;
    return true;
}

bool TGuiHooks::SaveFileName(QWidget* aOwner, const QString& aFilter, const QString& aDir, QString& aFileName,
                             QString* aSelectedFilter) {
    QString selected;
    const QString name = QFileDialog::getSaveFileName(aOwner, QString(), aDir, aFilter, &selected);
    if (name.isEmpty())
        return false;
    aFileName = name;
    if (aSelectedFilter != nullptr)
        *aSelectedFilter = selected;
    return true;
}

// Pairs the '|'-separated parts as description and patterns; an unpaired trailing part is dropped.
// For example, "History (*.NHD)|*.NHD;*.NHC" becomes "History (*.NHD *.nhd *.NHC *.nhc)". The
// description is cut before its first '(', but a '(' at position 0 is kept. Each pattern that is
// not already lower case is followed by its lower-case copy. Several pairs are joined by ";;".
QString QtFileFilter(const QString& aFilter) {
    const QStringList parts = aFilter.split('|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i];
        const qsizetype paren = desc.indexOf('(');
        if (paren > 0)
            desc = desc.left(paren).trimmed();
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
            patterns << p;
            if (p.toLower() != p)
                patterns << p.toLower();
        }
        filters << desc + " (" + patterns.join(' ') + ")";
    }
    return filters.join(";;");
}

TGuiHooks& GuiHooks() {
    return gHooks ? *gHooks : gDefaultHooks;
}

// The core receives the hooks now in force, which is the default instance after nullptr. Its
// message boxes and save dialogs therefore go through the same hooks as the windows.
void SetGuiHooks(TGuiHooks* aHooks) {
    gHooks = aHooks;
    SetWindowHooks(&GuiHooks());
}

QString AppTitle() {
    return gAppTitle;
}
void SetAppTitle(const QString& aTitle) {
    gAppTitle = aTitle;
}
