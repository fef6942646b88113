// The main window and the files it opens: each opened file's view comes to the front maximised and
// names its file; a failed open leaves the active document as it was; files that this station may
// not write open read-only with their writing commands disabled; damaged files are told; Replace
// sits beside Find; Ctrl+C copies in the event view; Print without a printer offers a PDF file;
// the command line takes "-s" and the file in any order.
#include "AppTestKit.h"
#include "MainWindowKit.h"
#include "frmFileInfo.h"
#include "uCmdLine.h"
#include "uPrintSetup.h"
#include "uRecFileCheck.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>
#include <QToolBar>

#include <filesystem>
#include <fstream>

namespace {

// Answers the print dialog: the printer as the dialog got it, then printing into aPdf.
class TPrintHooks : public TScriptedHooks {
public:
    QString Pdf;
    int Dialogs = 0;
    QPrinter::OutputFormat Format = QPrinter::NativeFormat;
    QString OfferedFile;
    bool PrintDialog(QWidget*, QPrinter& aPrinter) override {
        ++Dialogs;
        Format = aPrinter.outputFormat();
        OfferedFile = aPrinter.outputFileName();
        aPrinter.setOutputFormat(QPrinter::PdfFormat);
        aPrinter.setOutputFileName(Pdf);
        return true;
    }
};

QStringList WindowMenuTexts(TRecMgrMain& aMain) {
    QMenu* menu = aMain.menuBar()->findChild<QMenu*>("Window");
    Q_EMIT menu->aboutToShow();
    QStringList texts;
    for (QAction* a : menu->actions())
        if (a->isCheckable())
            texts << a->text();
    return texts;
}

// Every message of the event view.
QStringList EventTexts() {
    QCoreApplication::sendPostedEvents();
    QStringList texts;
    const TSysEventModel* model = TSysEvent::Instance()->Model();
    for (int r = 0; r < model->rowCount(); ++r)
        texts << model->data(model->index(r, 2), Qt::DisplayRole).toString();
    return texts;
}

// The state of the window that a failed open must leave alone.
QStringList VisibleState(TShownMain& aW) {
    QStringList state{aW.Main.windowTitle()};
    for (int i = 0; i < TRecMgrMain::cStatusPanels; ++i)
        state << aW.Main.StatusPanel(i)->text();
    aW.Main.Update_Actions();
    for (int i = 0; i < TRecMgrMain::cmCount; ++i)
        state << QString::number(aW.Enabled(TCmd(i)));
    return state;
}

} // namespace

class TestMainWindowFiles : public QObject {
    Q_OBJECT
public:
    explicit TestMainWindowFiles(const TAppTestHome& aHome) : FHome(aHome) {}

private Q_SLOTS:
    void init() { SetLanguage("en"); }
    void EachOpenedFileComesToTheFrontMaximisedUnderItsName();
    void AFailedOpenLeavesTheActiveDocumentAsItWas();
    void AFileHeldByAWriterOpensReadOnly();
    void DamagedFilesAreToldWhenOpened();
    void ReplaceSitsBesideFind();
    void CtrlCCopiesInTheEventView();
    void PrintWithoutAPrinterOffersAPdfFile();
    void TheCommandLineTakesItsArgumentsInAnyOrder();

private:
    const TAppTestHome& FHome;
};

void TestMainWindowFiles::EachOpenedFileComesToTheFrontMaximisedUnderItsName() {
    TScriptedHooks hooks;
    TShownMain w;
    QMdiArea* area = w.Main.MdiArea();
    const QString names[] = {"a.NHD", "b.NHD", "c.NHD", "d.NHD"};
    for (int i = 0; i < 4; ++i) {
        if (i == 2) {
            // Another kind of view of the document in front, maximised, and then windows side by
            // side: the next file comes to the front maximised all the same.
            w.Main.Action(TRecMgrMain::cmViewDataGrid)->trigger();
            QCoreApplication::processEvents();
        }
        if (i == 3) {
            w.Main.Action(TRecMgrMain::cmWindowTileVertical)->trigger();
            QCoreApplication::processEvents();
            QVERIFY(!area->currentSubWindow()->isMaximized());
        }
        const QString path = QStr(MakeRecording(FHome, StdStr(names[i]), 50, 2));
        w.Main.OpenDoc(path);
        QCoreApplication::processEvents();
        QMdiSubWindow* front = area->currentSubWindow();
        QVERIFY(front);
        const QString title = "Trend View - " + names[i];
        QCOMPARE(front->windowTitle(), title);
        QVERIFY2(front->isMaximized(), qPrintable(names[i]));
        QVERIFY(w.Main.ActiveDoc() == FileDocs().back());
        QVERIFY(w.Main.ActiveChildView() == w.Main.ActiveDoc()->FindView(cvkTrend));
        QVERIFY2(w.Main.windowTitle().contains(path) && w.Main.windowTitle().endsWith("[" + title + "]"),
                 qPrintable(w.Main.windowTitle()));
    }
    QStringList menu = WindowMenuTexts(w.Main);
    QVERIFY2(menu.contains("&1 Trend View - a.NHD") && menu.contains("&2 Trend View - b.NHD") &&
                 menu.contains("&3 Grid View - b.NHD"),
             qPrintable(menu.join(", ")));

    // The titles follow the language; the file's name stays.
    SetLanguage("zh_CN");
    QCoreApplication::processEvents();
    QCOMPARE(area->currentSubWindow()->windowTitle(), Tr("Trend View") + " - d.NHD");
    QVERIFY(Tr("Trend View") != "Trend View");
}

void TestMainWindowFiles::AFailedOpenLeavesTheActiveDocumentAsItWas() {
    TScriptedHooks hooks;
    TShownMain w;
    w.Main.OpenDoc(QStr(MakeRecording(FHome, "good.NHD", 20, 2)));
    QCoreApplication::processEvents();
    w.Main.Notify("before");
    TRecDocMgr* const good = w.Main.ActiveDoc();
    QVERIFY(good);
    const QStringList before = VisibleState(w);

    // A header that claims more channels than the file holds; a start time that is no date; no
    // channels at all.
    const std::string cutChannels = FHome.Path("channels.NHD");
    {
        std::string bytes(1000, '\0');
        bytes[34] = char(200);
        std::ofstream(cutChannels, std::ios::binary) << bytes;
    }
    const std::string badStart = MakeRecording(FHome, "badstart.NHD", 20, 2);
    const std::string noChannels = MakeRecording(FHome, "nochannels.NHD", 20, 2);
    {
        std::fstream f(badStart, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(129);
        f.put(char(13)); // month 13
        std::fstream g(noChannels, std::ios::in | std::ios::out | std::ios::binary);
        g.seekp(34);
        g.put('\0');
    }
    const struct {
        std::string Path;
        const char* Says;
    } cases[] = {{cutChannels, "channel records"}, {badStart, "start time"}, {noChannels, "no channels"}};
    for (const auto& c : cases) {
        hooks.Messages.clear();
        w.Main.OpenDoc(QStr(c.Path));
        QCoreApplication::processEvents();
        QCOMPARE(int(hooks.Messages.size()), 1);
        const QString text = hooks.Messages[0].Text;
        QVERIFY2(text.contains(QStr(c.Path)) && text.contains(c.Says), qPrintable(text));
        QCOMPARE(int(FileDocs().size()), 1);
        QVERIFY(w.Main.ActiveDoc() == good);
        QCOMPARE(VisibleState(w), before);
    }
}

void TestMainWindowFiles::AFileHeldByAWriterOpensReadOnly() {
    TScriptedHooks hooks;
    TShownMain w;
    const std::string path = MakeRecording(FHome, "held.NHD", 30, 2);
    // The station's own writer lock: what a recording into the file holds, and what keeps a
    // second writer out whoever runs the station (file rights do not stop root).
    TRecFile recording(path);
    w.Main.OpenDoc(QStr(path));
    QCoreApplication::processEvents();
    TRecDocMgr* doc = w.Main.ActiveDoc();
    QVERIFY(doc);
    QVERIFY(doc->Data().ReadOnly());
    QCOMPARE(doc->Data().RowCount(), 30);
    QVERIFY(hooks.Messages.empty());

    // Everything that reads stays; what writes goes.
    QCOMPARE(w.DisabledOf({TRecMgrMain::cmEditReplace}), QStringList{"EditReplace"});
    QCOMPARE(w.EnabledOf({TRecMgrMain::cmEditFind, TRecMgrMain::cmEditGoto, TRecMgrMain::cmFileExport,
                          TRecMgrMain::cmToolStatData, TRecMgrMain::cmViewDataGrid,
                          TRecMgrMain::cmViewFileInfo, TRecMgrMain::cmFilePrint}),
             QStringList({"EditFind", "EditGoto", "FileExport", "ToolStatData", "ViewDataGrid",
                          "ViewFileInfo", "FilePrint"}));
    {
        TFileInfo info(nullptr, doc);
        QVERIFY(!info.findChild<QPushButton*>("OkButton")->isEnabled());
    }
    const QString notice = w.Main.StatusPanel(5)->text();
    QVERIFY2(notice.contains("held.NHD") && notice.contains("read-only"), qPrintable(notice));
    QCOMPARE(EventTexts().filter("read-only").size(), 1);

    // Said once: coming back to the document does not repeat it.
    w.Main.Notify("later");
    w.Main.OpenDoc(QStr(path));
    QCoreApplication::processEvents();
    QCOMPARE(w.Main.StatusPanel(5)->text(), QString("later"));
    QCOMPARE(EventTexts().filter("read-only").size(), 1);

    // A file that no writer holds opens for writing.
    w.Main.OpenDoc(QStr(MakeRecording(FHome, "free.NHD", 30, 2)));
    QCoreApplication::processEvents();
    QVERIFY(!w.Main.ActiveDoc()->Data().ReadOnly());
    QCOMPARE(w.EnabledOf({TRecMgrMain::cmEditReplace}), QStringList{"EditReplace"});
}

void TestMainWindowFiles::DamagedFilesAreToldWhenOpened() {
    TScriptedHooks hooks;
    TShownMain w;
    // 100 rows recorded, the last 60 lost.
    const std::string path = MakeRecording(FHome, "cut.NHD", 100, 2);
    const auto size = std::filesystem::file_size(path);
    std::filesystem::resize_file(path, size - 60 * 2 * 2);
    w.Main.OpenDoc(QStr(path));
    QCoreApplication::processEvents();
    TRecDocMgr* doc = w.Main.ActiveDoc();
    QVERIFY(doc);
    QVERIFY(hooks.Messages.empty());
    const QString notice = "cut.NHD: 40 of 100 rows present";
    QCOMPARE(w.Main.StatusPanel(5)->text(), notice);
    QVERIFY(EventTexts().filter(notice).size() == 1);
    // The range ends with the last row there is, so statistics and export cover the rows.
    const TRecFile& data = doc->Data();
    QCOMPARE(data.GetEndTime(), data.RowToTime(39));
    QVERIFY2(w.Main.StatusPanel(2)->text().endsWith(QStr(MarkToStr(DateTimeToMark(data.RowToTime(39))))),
             qPrintable(w.Main.StatusPanel(2)->text()));
    QCOMPARE(w.Main.StatusPanel(4)->text(), "Total time: 0H0M39S");
}

void TestMainWindowFiles::ReplaceSitsBesideFind() {
    TShownMain w;
    QAction* replace = w.Main.Action(TRecMgrMain::cmEditReplace);
    QCOMPARE(replace->text(), QString("&Replace..."));
    QCOMPARE(replace->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_H));
    const QList<QAction*> edit = w.Main.menuBar()->findChild<QMenu*>("Edit")->actions();
    QCOMPARE(edit.indexOf(replace), edit.indexOf(w.Main.Action(TRecMgrMain::cmEditFindNext)) + 1);
    const QList<QAction*> bar = w.Main.MainToolBar()->actions();
    QCOMPARE(bar.indexOf(replace), bar.indexOf(w.Main.Action(TRecMgrMain::cmEditFindNext)) + 1);
    // Enabled like Find.
    QCOMPARE(w.EnabledOf({TRecMgrMain::cmEditFind, TRecMgrMain::cmEditReplace}), QStringList());
    w.Main.OpenDoc(QStr(MakeRecording(FHome, "replace.NHD", 10, 2)));
    QCoreApplication::processEvents();
    QCOMPARE(w.EnabledOf({TRecMgrMain::cmEditFind, TRecMgrMain::cmEditReplace}),
             QStringList({"EditFind", "EditReplace"}));
}

void TestMainWindowFiles::CtrlCCopiesInTheEventView() {
    TShownMain w;
    // The main window's Copy has Ctrl+C too; the event view is its tool window.
    w.Main.OpenDoc(QStr(MakeRecording(FHome, "copy.NHD", 10, 2)));
    QCoreApplication::processEvents();
    TSysEvent* events = TSysEvent::Instance();
    AddEvent("first line", lkInfo);
    AddEvent("second line", lkInfo);
    QCoreApplication::sendPostedEvents();
    events->show();
    events->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(events));
    QTableView* view = events->View();
    view->setFocus();
    QApplication::clipboard()->clear();
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(view->selectionModel()->selectedRows().size(), events->Model()->rowCount());
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    const QString copied = QApplication::clipboard()->text();
    QVERIFY2(copied.contains("first line") && copied.endsWith("second line"), qPrintable(copied));
    events->hide();
}

void TestMainWindowFiles::PrintWithoutAPrinterOffersAPdfFile() {
    if (PrinterInstalled())
        QSKIP("a printer is installed");
    TPrintHooks hooks;
    hooks.Pdf = QStr(FHome.Path("trend.pdf"));
    TShownMain w;
    w.Main.OpenDoc(QStr(MakeRecording(FHome, "print.NHD", 100, 2)));
    QCoreApplication::processEvents();
    w.Main.Action(TRecMgrMain::cmFilePrint)->trigger();
    QCOMPARE(int(hooks.Messages.size()), 1);
    QVERIFY2(hooks.Messages[0].Text.contains("No printer was found"), qPrintable(hooks.Messages[0].Text));
    QCOMPARE(hooks.Dialogs, 1);
    QCOMPARE(hooks.Format, QPrinter::PdfFormat);
    QVERIFY(hooks.OfferedFile.endsWith(".pdf"));
    QFile pdf(hooks.Pdf);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QVERIFY(pdf.read(5) == "%PDF-");
}

void TestMainWindowFiles::TheCommandLineTakesItsArgumentsInAnyOrder() {
    const struct {
        QStringList Args;
        bool Skip;
        QString File;
    } cases[] = {
        {{}, false, ""},
        {{"Demo.NHD"}, false, "Demo.NHD"},
        {{"-s"}, true, ""},
        {{"-s", "Demo.NHD"}, true, "Demo.NHD"},
        {{"Demo.NHD", "-s"}, true, "Demo.NHD"},
        {{"a.NHD", "b.NHD"}, false, "a.NHD"},
    };
    for (const auto& c : cases) {
        const TCmdLine line = ParseCmdLine(c.Args);
        QCOMPARE(line.SkipCheck, c.Skip);
        QCOMPARE(line.FileName, c.File);
    }
}

KRO_APP_TEST_MAIN(TestMainWindowFiles)
#include "test_mainwindow_files.moc"
