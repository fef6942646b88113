// Printing the grid: the 1350-line rule with the range dialog, the report's objects, and its pages.
#include "ViewTestKit.h"
#include "frmRangeSet.h"
#include "uGridReport.h"
#include "uPickers.h"

#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPdfWriter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimeEdit>
#include <QtTest>

#include <set>

namespace {

// Finds the button by object name among the dialog's children. QVERIFY returns only from this
// helper on failure, so the caller's test goes on after it.
void Click(QWidget* aDialog, const char* aButton) {
    QPushButton* button = aDialog->findChild<QPushButton*>(aButton);
    QVERIFY(button != nullptr);
    button->click();
}

// Range dialog handlers: keep its range, or end it at a row, or set an interval; then OK.
TModalScript::THandler RangeOk(TRecDocMgr* aDoc, int aEndRow = -1, const char* aInterval = nullptr) {
    // The returned handler captures its arguments by value. An aEndRow of -1 or a null aInterval
    // leaves that field of the dialog as it is.
    return [=](QWidget* aDialog) {
        // The end row becomes a time through RowToTime, and that time is written into the EndDate
        // and EndTime pickers.
        if (aEndRow >= 0)
            SetPickerDateTime(aDialog->findChild<QDateEdit*>("EndDate"),
                              aDialog->findChild<QTimeEdit*>("EndTime"), aDoc->Data().RowToTime(aEndRow));
        if (aInterval != nullptr)
            aDialog->findChild<QLineEdit*>("Interval")->setText(aInterval);
        // OK is pressed after the fields are set, so the dialog reads the new values.
        Click(aDialog, "OkButton");
        // A dialog that stays open after its message is closed here.
        if (aDialog->isVisible())
            Click(aDialog, "CloseButton");
    };
}
// Closes whatever dialog it is given. The tests use it to shut the report preview.
void CloseIt(QWidget* aDialog) {
    aDialog->close();
}

} // namespace

class TestGridPrint : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void LongRangesAskForAShorterOneFirst();
    void ReportCarriesTitleTimeAndTheRowsOfTheRange();
    void EveryCellOfTheCrossTableIsOnExactlyOnePage();
};

void TestGridPrint::LongRangesAskForAShorterOneFirst() {
    struct TCase {
        const char* Name;
        int LastRow;      // the grid's range: rows 0 ... LastRow
        // Cases 3 and 4 change the dialog's fields before OK. Case 2 leaves them as they are,
        // which keeps all 1400 lines.
        int DialogAction; // 0 no range dialog expected, 1 cancel, 2 OK unchanged, 3 OK ending at row 999, 4
                          // OK interval 2
        QStringList Seen;
        QString Message;
        // The grid's LineCount after Print returns, so it shows whether the dialog's range or
        // interval was applied.
        int LinesAfter;
    } cases[] = {
        {"exactly 1350 lines", 1349, 0, {"ReportPreview"}, "", 1350},
        {"1351 lines, cancelled", 1350, 1, {"RangeSet"}, "", 1351},
        {"still too long", 1399, 2, {"RangeSet"}, "Pages is too more!", 1400},
        {"shortened range", 1399, 3, {"RangeSet", "ReportPreview"}, "", 1000},
        {"larger interval", 1399, 4, {"RangeSet", "ReportPreview"}, "", 700},
    };
    // Each case gets a fresh environment of 1400 rows. Rows 0..1349 make 1350 lines and go
    // straight to the preview, while 1351 lines already bring up the range dialog.
    for (const TCase& c : cases) {
        TViewTestEnv env;
        TRecDocMgr* doc = env.NewDoc(1400, 3);
        TGridView* grid = TViewTestEnv::Grid(doc);
        grid->SetTimeRange(doc->Data().RowToTime(0), doc->Data().RowToTime(c.LastRow));
        std::vector<TModalScript::THandler> handlers;
        switch (c.DialogAction) {
        case 1:
            handlers.push_back([](QWidget* d) { Click(d, "CloseButton"); });
            break;
        case 2:
            handlers.push_back(RangeOk(doc));
            break;
        case 3:
            handlers.push_back(RangeOk(doc, 999));
            break;
        case 4:
            // An interval of 2 over rows 0..1399 gives 1400 / 2 = 700 lines. Ending at row 999 in
            // case 3 gives 1000 lines.
            handlers.push_back(RangeOk(doc, -1, "2"));
            break;
        }
        // The preview's handler is queued after any range-dialog handler, matching the order of
        // the expected Seen lists.
        handlers.push_back(CloseIt); // the preview
        TModalScript script(handlers);
        grid->Print(true);
        // On failure the message names the case and the dialogs actually seen.
        QVERIFY2(script.Seen == c.Seen, qPrintable(QString(c.Name) + ": " + script.Seen.join(",")));
        // Only case 2 must show the "too many pages" message. In that case OK kept 1400 lines, and
        // no preview follows.
        QCOMPARE(env.Hooks.Texts(), c.Message.isEmpty() ? QStringList() : QStringList{c.Message});
        QCOMPARE(grid->LineCount(), c.LinesAfter);
    }
}

void TestGridPrint::ReportCarriesTitleTimeAndTheRowsOfTheRange() {
    TViewTestEnv env;
    TRecDocMgr* doc = env.NewDoc(200, 2);
    TGridView* grid = TViewTestEnv::Grid(doc);
    grid->SetTimeRange(doc->Data().RowToTime(100), doc->Data().RowToTime(130));
    // Rows 100..130 in steps of 3 give 11 lines: 100, 103, …, 130.
    grid->SetInterval(3); // lines: rows 100, 103, ... 130

    TGridReport report;
    QString error;
    const TDateTime before = TDateTime::Now();
    // On failure, BuildReport's error text becomes the failure message.
    QVERIFY2(grid->BuildReport(report, error), qPrintable(error));
    QCOMPARE(report.Find("ReportTitle")->Text, QString("Vantel-S10 Data Report"));
    const QString printTime = report.Find("PrintTime")->Text;
    QVERIFY(printTime.startsWith("Print Time:"));
    // The text after the 11-character "Print Time:" prefix is compared, as a string, with the time
    // one second before the build began.
    QVERIFY(printTime.mid(11) >= QStr(DateTimeToText(before.AddSeconds(-1))));
    QVERIFY(report.Find("printtime") == nullptr); // names are exact

    const TCrossTable& cross = report.Find("CrossChannel")->Cross;
    QCOMPARE(cross.Columns(),
             (QStringList{"Index", "Time", QString::fromUtf8("通道1(mV)"), QString::fromUtf8("通道2(mV)")}));
    QCOMPARE(cross.RowCount(), grid->LineCount());
    for (int i = 0; i < cross.RowCount(); ++i) {
        const int row = 100 + 3 * i;
        QCOMPARE(cross.RowKey(i), row);
        // The Index cell is the row divided by the interval: row 103 gives 34, not its line number
        // 1.
        QCOMPARE(cross.Cell(i, 0), QString::number(row / 3)); // the row's own step, not the line
        QCOMPARE(cross.Cell(i, 1), QStr(DateTimeToText(doc->Data().RowToTime(row))));
        // Column 3 holds channel index 1, because columns 0 and 1 are Index and Time.
        QCOMPARE(cross.Cell(i, 3), QStr(doc->Data().GetCellz(row, 1)));
    }
}

void TestGridPrint::EveryCellOfTheCrossTableIsOnExactlyOnePage() {
    TViewTestEnv env;
    // 16 channels give 18 report columns, Index and Time included.
    TRecDocMgr* doc = env.NewDoc(1350, 16);
    TGridView* grid = TViewTestEnv::Grid(doc);
    TGridReport report;
    QString error;
    QVERIFY2(grid->BuildReport(report, error), qPrintable(error));
    const TCrossTable& cross = report.Find("CrossChannel")->Cross;
    QCOMPARE(cross.ColCount(), 18);

    // Paginate splits the table to fit the printable area in millimetres.
    const QSizeF area = report.PageLayout().paintRect(QPageLayout::Millimeter).size();
    const std::vector<TReportPage> pages = report.Paginate(area);
    std::set<std::pair<int, int>> cells;
    for (const TReportPage& page : pages) {
        QVERIFY(page.RowCount > 0);
        // Every cell of each page's block goes into a set. A failed insert would mean two pages
        // share a cell.
        for (int r = page.FirstRow; r < page.FirstRow + page.RowCount; ++r)
            for (int c = page.FirstCol; c < page.FirstCol + page.ColCount; ++c)
                QVERIFY(cells.insert({r, c}).second);
    }
    // The expected total is 1350 × 16 = 21600 cells.
    QCOMPARE(cells.size(), size_t(1350) * 16);
    QVERIFY(pages.front().First);
    QVERIFY(pages.size() > 1);

    // Rendered, the PDF has as many pages as the layout.
    const QString pdf = QString::fromStdString(env.Path("report.pdf"));
    {
        // The writer lives in its own scope, so it is destroyed and the file finished before it is
        // read back.
        QPdfWriter writer(pdf);
        writer.setPageLayout(report.PageLayout());
        report.Paint(&writer);
    }
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The (?!s) keeps the page-tree objects, "/Type /Pages", out of the count.
    const auto count = QString::fromLatin1(bytes).count(QRegularExpression("/Type /Page\\b(?!s)"));
    QCOMPARE(count, static_cast<int>(pages.size()));
}

QTEST_MAIN(TestGridPrint)
#include "test_gridprint.moc"
