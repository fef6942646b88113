// The grid view: which rows its lines show under ranges, intervals and new rows, jumping to rows,
// selections, alarm colours, copying.
#include "ViewTestKit.h"

#include "uGridReport.h"
#include <QClipboard>
#include <QColor>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMdiArea>
#include <QPainter>
#include <QTableView>
#include <QtTest>

namespace {

// A shorthand for the recorded time of a data row.
TDateTime RowTime(TRecDocMgr* aDoc, int aRow) {
    return aDoc->Data().RowToTime(aRow);
}

// Records aCount more rows as a recorder does: into the file, then to the document.
void AppendRows(TRecDocMgr* aDoc, int aCount) {
    // Each new row goes in at the current RowCount, so rows are always added at the end. Every
    // column holds 50.0.
    for (int i = 0; i < aCount; ++i) {
        const int row = aDoc->Data().RowCount();
        TDataRow values(static_cast<size_t>(aDoc->Data().ColCount()), 50.0);
        // The file gets the row before the document is told of it, so the views find the row
        // already there.
        aDoc->Data().WriteRow(row, values);
        aDoc->WriteRow(row, values);
    }
}

// aLine is a grid line, not a data row. With a range or interval set, the two differ.
QString Cell(TGridView* aGrid, int aLine, int aCol, int aRole = Qt::DisplayRole) {
    return aGrid->Grid()->model()->index(aLine, aCol).data(aRole).toString();
}

} // namespace

class TestGridView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void LinesNeverMapPastTheRangeOrTheFile_data();
    void LinesNeverMapPastTheRangeOrTheFile();
    void JumpsToRowsInsideTheRangeOnly();
    void ForgetsTheLastSelectionWhenItsLineGoes();
    void SelectedRangeIsTheFirstToTheLastSelectedLine();
    void RollModeFollowsNewRows();
    void AlarmCellsAreRed();
    void CopiesTheHeaderAndTheSelectedLines();
    void AnEmptyFileShowsTheHeaderOnly();
    void Pictures();
};

using TSteps = std::function<void(TGridView*, TRecDocMgr*)>;
// Lets std::function values be stored in a QTest data column.
Q_DECLARE_METATYPE(TSteps)

void TestGridView::LinesNeverMapPastTheRangeOrTheFile_data() {
    QTest::addColumn<TSteps>("steps");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("firstRow");
    QTest::addColumn<int>("lastRow");
    // On a file of 200 rows.
    QTest::newRow("whole file") << TSteps([](TGridView*, TRecDocMgr*) {}) << 200 << 0 << 199;
    // Rows 0, 3, …, 198 give 67 lines.
    QTest::newRow("filter 3: every third row that exists")
        << TSteps([](TGridView* g, TRecDocMgr*) { g->ApplyFilter(3); }) << 67 << 0 << 198;
    // After the refresh only whole steps of 3 remain: 0..195, which is 66 lines.
    QTest::newRow("filter 3, then refresh: whole steps only") << TSteps([](TGridView* g, TRecDocMgr*) {
        g->ApplyFilter(3);
        g->UpdateView();
    }) << 66 << 0 << 195;
    QTest::newRow("filter 3, then filter 1") << TSteps([](TGridView* g, TRecDocMgr*) {
        g->ApplyFilter(3);
        g->ApplyFilter(1);
    }) << 200 << 0 << 199;
    // Rows 100..149 give 50 lines.
    QTest::newRow("range from row 100")
        << TSteps([](TGridView* g, TRecDocMgr* d) { g->SetTimeRange(RowTime(d, 100), RowTime(d, 149)); })
        << 50 << 100 << 149;
    // Rows 100, 105, …, 145 give 10 lines. The case below expects the same lines when the interval
    // comes first.
    QTest::newRow("range, then interval") << TSteps([](TGridView* g, TRecDocMgr* d) {
        g->SetTimeRange(RowTime(d, 100), RowTime(d, 149));
        g->SetInterval(5);
    }) << 10 << 100 << 145;
    QTest::newRow("interval, then range") << TSteps([](TGridView* g, TRecDocMgr* d) {
        g->SetInterval(5);
        g->SetTimeRange(RowTime(d, 100), RowTime(d, 149));
    }) << 10 << 100 << 145;
    // A filter of 7 from row 100 gives 100, 107, …, 149, which is 8 lines.
    QTest::newRow("range, then filter") << TSteps([](TGridView* g, TRecDocMgr* d) {
        g->SetTimeRange(RowTime(d, 100), RowTime(d, 149));
        g->ApplyFilter(7);
    }) << 8 << 100 << 149;
    // The range end lies past the file, so lines stop at the last row, 199.
    QTest::newRow("range past the last row") << TSteps([](TGridView* g, TRecDocMgr* d) {
        g->SetTimeRange(RowTime(d, 150), RowTime(d, 150).AddSeconds(1000));
    }) << 50 << 150 << 199;
    // Rows 100..101 with interval 5 leave only row 100.
    QTest::newRow("interval longer than the range: its first row") << TSteps([](TGridView* g, TRecDocMgr* d) {
        g->SetTimeRange(RowTime(d, 100), RowTime(d, 101));
        g->SetInterval(5);
    }) << 1 << 100 << 100;
    // (120 − 96) / 2 = 12 steps, so row 120 itself is the 13th line.
    QTest::newRow("range ending on the interval's grid shows its last row")
        << TSteps([](TGridView* g, TRecDocMgr* d) {
               g->SetInterval(2);
               g->SetTimeRange(RowTime(d, 96), RowTime(d, 120));
           })
        << 13 << 96 << 120;
    QTest::newRow("range, then an interval whose grid meets its end")
        << TSteps([](TGridView* g, TRecDocMgr* d) {
               g->SetTimeRange(RowTime(d, 96), RowTime(d, 120));
               g->SetInterval(2);
           })
        << 13 << 96 << 120;
    // A range that ends before the file's end ignores rows 200..209.
    QTest::newRow("narrowed range, then new rows") << TSteps([](TGridView* g, TRecDocMgr* d) {
        g->SetTimeRange(RowTime(d, 100), RowTime(d, 149));
        AppendRows(d, 10);
    }) << 50 << 100 << 149;
    // A range that reaches the last row grows with new rows: 100..209 gives 110 lines.
    QTest::newRow("range to the end, then new rows") << TSteps([](TGridView* g, TRecDocMgr* d) {
        g->SetTimeRange(RowTime(d, 100), RowTime(d, 199));
        AppendRows(d, 10);
    }) << 110 << 100 << 209;
    // Filter 3 from row 100 up to row 209 ends at 208: (208 − 100) / 3 + 1 = 37 lines.
    QTest::newRow("range to the end, filter, then new rows") << TSteps([](TGridView* g, TRecDocMgr* d) {
        g->SetTimeRange(RowTime(d, 100), RowTime(d, 199));
        g->ApplyFilter(3);
        AppendRows(d, 10);
    }) << 37 << 100 << 208;
    QTest::newRow("whole file, then new rows")
        << TSteps([](TGridView*, TRecDocMgr* d) { AppendRows(d, 5); }) << 205 << 0 << 204;
}

void TestGridView::LinesNeverMapPastTheRangeOrTheFile() {
    QFETCH(TSteps, steps);
    QFETCH(int, lines);
    QFETCH(int, firstRow);
    QFETCH(int, lastRow);
    TViewTestEnv env;
    TRecDocMgr* doc = env.NewDoc(200, 2);
    TGridView* grid = TViewTestEnv::Grid(doc);
    steps(grid, doc);

    // The view's line count and its model's row count must agree.
    QCOMPARE(grid->LineCount(), lines);
    QCOMPARE(grid->Grid()->model()->rowCount(), lines);
    // Stops before LineToRow(lines − 1) when there are no lines.
    if (lines == 0)
        return;
    QCOMPARE(grid->LineToRow(0), firstRow);
    QCOMPARE(grid->LineToRow(lines - 1), lastRow);
    // The last line maps to a row inside both the grid's range and the file.
    QVERIFY(lastRow <= grid->RowHi());
    QVERIFY(lastRow < doc->Data().RowCount());
    // The last line shows its row: time and values are there.
    QCOMPARE(Cell(grid, lines - 1, 1), QStr(DateTimeToText(RowTime(doc, lastRow))));
    QCOMPARE(Cell(grid, lines - 1, 2), QStr(doc->Data().GetCellz(lastRow, 0)));
}

void TestGridView::JumpsToRowsInsideTheRangeOnly() {
    TViewTestEnv env;
    TRecDocMgr* doc = env.NewDoc(200, 2);
    TGridView* grid = TViewTestEnv::Grid(doc);
    // With no line focused, GetRow gives the range's first row: 0 for the whole file, and 100 once
    // the range is set.
    QCOMPARE(grid->GetRow(), 0); // nothing focused: the first row of the range
    grid->SetTimeRange(RowTime(doc, 100), RowTime(doc, 149));
    // Index counts lines within the range, so the line showing row 100 reads 0.
    QCOMPARE(Cell(grid, 0, 0), QString("0"));
    QCOMPARE(Cell(grid, 0, 1), QStr(DateTimeToText(RowTime(doc, 100))));
    QCOMPARE(grid->GetRow(), 100);

    struct TCase {
        int Row, Line; // Line -1: no line
    } cases[] = {{105, 5}, {100, 0}, {149, 49}, {99, -1}, {150, -1}, {10, -1}};
    for (const TCase& c : cases) {
        grid->SetRow(c.Row);
        const QModelIndex current = grid->Grid()->currentIndex();
        const QModelIndexList selected = grid->Grid()->selectionModel()->selectedRows();
        if (c.Line < 0) {
            QVERIFY2(!current.isValid(), qPrintable(QString::number(c.Row)));
            QCOMPARE(grid->GetRow(), 100);
        } else {
            QCOMPARE(current.row(), c.Line);
            QCOMPARE(selected.size(), 1);
            QCOMPARE(selected.first().row(), c.Line);
            QCOMPARE(grid->GetRow(), c.Row);
        }
    }
}

void TestGridView::ForgetsTheLastSelectionWhenItsLineGoes() {
    TViewTestEnv env;
    TRecDocMgr* doc = env.NewDoc(200, 2);
    TGridView* grid = TViewTestEnv::Grid(doc);
    QItemSelectionModel* selection = grid->Grid()->selectionModel();

    // Each way of losing lines: a larger interval, a shorter range, a refresh.
    const std::vector<std::function<void()>> shrinks = {
        [&] { grid->SetInterval(2); },
        [&] { grid->SetTimeRange(RowTime(doc, 0), RowTime(doc, 99)); },
        [&] { grid->UpdateView(); },
    };
    for (const auto& shrink : shrinks) {
        grid->ApplyFilter(1);
        grid->SetTimeRange(RowTime(doc, 0), RowTime(doc, 199));
        grid->SetRow(190);
        QCOMPARE(grid->LastSel(), 190);
        shrink();
        QVERIFY(grid->LastSel() < 0);
        // The next jump selects its line and remembers it.
        grid->SetRow(grid->LineToRow(7));
        QCOMPARE(grid->LastSel(), 7);
        QCOMPARE(selection->selectedRows().size(), 1);
        // The selection is cleared so the next round starts without one.
        selection->clear();
    }
}

void TestGridView::SelectedRangeIsTheFirstToTheLastSelectedLine() {
    TViewTestEnv env;
    TRecDocMgr* doc = env.NewDoc(200, 2);
    TGridView* grid = TViewTestEnv::Grid(doc);
    TDateTime x1, x2;
    // With nothing selected, the range is the file's start and end times.
    QVERIFY(grid->GetSelectRange(x1, x2));
    QCOMPARE(x1, doc->Data().GetStartTime());
    QCOMPARE(x2, doc->Data().GetEndTime());

    // With interval 2, line n shows row 2n.
    grid->SetInterval(2);
    QItemSelectionModel* selection = grid->Grid()->selectionModel();
    const auto select = [&](int aFirst, int aLast) {
        selection->select(
            QItemSelection(grid->Grid()->model()->index(aFirst, 0), grid->Grid()->model()->index(aLast, 0)),
            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    select(12, 12); // selected first, lies last
    select(3, 7);
    QVERIFY(grid->GetSelectRange(x1, x2));
    QCOMPARE(x1, RowTime(doc, 6));
    QCOMPARE(x2, RowTime(doc, 24));
}

void TestGridView::RollModeFollowsNewRows() {
    TViewTestEnv env;
    TRecDocMgr* doc = env.NewDoc(5, 2);
    TGridView* grid = TViewTestEnv::Grid(doc);
    doc->SetIsRoll(true);
    AppendRows(doc, 3);
    QCOMPARE(grid->LineCount(), 8);
    QCOMPARE(grid->Grid()->currentIndex().row(), 7);

    doc->SetIsRoll(false);
    grid->SetRow(2);
    AppendRows(doc, 2);
    QCOMPARE(grid->LineCount(), 10);
    QCOMPARE(grid->Grid()->currentIndex().row(), 2);
}

void TestGridView::AlarmCellsAreRed() {
    TViewTestEnv env;
    // A one-channel document is built by hand here, so its alarm limits are set explicitly.
    auto* doc = new TRecDocMgr(env.Path("alarm.NHD"));
    TRecFile& file = doc->Data();
    file.WriteRealData();
    TUnitInfo unit = file.UnitInfo();
    unit.ChanNum = 1;
    unit.RecInterval = 1;
    file.SetUnitInfo(unit);
    TChanInfo chan{};
    chan.Low = 0;
    chan.Range = 1000;
    chan.AlmL = 100;
    chan.AlmH = 900;
    chan.Low_point = chan.Range_point = chan.AlmL_point = chan.AlmH_point = 1;
    chan.Point = 1;
    file.SetChanInfo(0, chan);
    const double values[] = {50, 95, 5, 89.9};
    for (int r = 0; r < 4; ++r) {
        TDataRow row{values[r]};
        file.WriteRow(r, row);
    }
    TGridView* grid = TViewTestEnv::Grid(doc);
    const bool red[] = {false, true, true, false};
    for (int line = 0; line < 4; ++line) {
        const QModelIndex cell = grid->Grid()->model()->index(line, 2);
        // Only the channel column is coloured. Index and Time carry no foreground at all.
        QCOMPARE(cell.data(Qt::ForegroundRole).value<QColor>() == QColor(255, 0, 0), red[line]);
        for (int col : {0, 1})
            QVERIFY(!grid->Grid()->model()->index(line, col).data(Qt::ForegroundRole).isValid());
    }
}

void TestGridView::CopiesTheHeaderAndTheSelectedLines() {
    TViewTestEnv env;
    TRecDocMgr* doc = env.NewDoc(20, 2);
    TGridView* grid = TViewTestEnv::Grid(doc);
    grid->SetTimeRange(RowTime(doc, 10), RowTime(doc, 19));
    QItemSelectionModel* selection = grid->Grid()->selectionModel();
    // Lines are selected out of order, but the copy lists them in line order 1, 2, 4, which are
    // rows 11, 12 and 14.
    for (int line : {4, 1, 2})
        selection->select(grid->Grid()->model()->index(line, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);

    grid->Copy();
    const QString text = QGuiApplication::clipboard()->text();
    QCOMPARE(text, grid->CopyText());
    QVERIFY(text.endsWith("\r\n"));
    const QStringList lines = text.split("\r\n");
    // The trailing "\r\n" leaves an empty last element after the split.
    QCOMPARE(lines.size(), 5); // header, three lines, and what follows the last line end
    QCOMPARE(lines[0], QString::fromUtf8("Index\tTime\t通道1(mV)\t通道2(mV)"));
    const int rows[] = {11, 12, 14};
    const int indexes[] = {1, 2, 4};
    for (int i = 0; i < 3; ++i) {
        const QString expected =
            QString::number(indexes[i]) + "\t" + QStr(DateTimeToText(RowTime(doc, rows[i]))) + "\t" +
            QStr(doc->Data().GetCellz(rows[i], 0)) + "\t" + QStr(doc->Data().GetCellz(rows[i], 1));
        QCOMPARE(lines[i + 1], expected);
    }
}

void TestGridView::AnEmptyFileShowsTheHeaderOnly() {
    TViewTestEnv env;
    auto* doc = new TRecDocMgr(env.Path("empty.NHD"));
    // With no channels, the headers are only Index and Time.
    doc->Data().LoadFileInfo(true);
    TGridView* grid = TViewTestEnv::Grid(doc);
    QCOMPARE(grid->Headers(), (QStringList{"Index", "Time"}));
    QCOMPARE(grid->LineCount(), 0);
    grid->SelectAll();
    // Selecting all on an empty grid still copies the header line.
    QCOMPARE(grid->CopyText(), QString("Index\tTime\r\n"));
    QCOMPARE(grid->GetRow(), 0);
    grid->SetRow(0);
    QVERIFY(!grid->Grid()->currentIndex().isValid());
}

// With KRO_SCREENSHOT_DIR set: the grid of the demo recording in a work space, and the first
// report page, as PNG files there for a person to look at.
void TestGridView::Pictures() {
    // Runs only when the directory variable is set, and skips otherwise.
    const QString dir = qEnvironmentVariable("KRO_SCREENSHOT_DIR");
    if (dir.isEmpty())
        QSKIP("KRO_SCREENSHOT_DIR not set");
    TViewTestEnv env;
    QMdiArea area;
    TMdiViewFactory factory(&area);
    // Views go into the MDI area here. The environment's factory is put back before the document
    // is deleted.
    SetViewFactory(&factory);
    area.resize(900, 520);
    area.show();
    auto* doc = new TRecDocMgr(env.Path("Demo.NHD"));
    doc->Data().NewTestData();
    doc->ShowView(cvkGrid);
    auto* grid = static_cast<TGridView*>(doc->FindView(cvkGrid));
    grid->SetRow(3);
    grid->Grid()->selectionModel()->select(grid->Grid()->model()->index(5, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QVERIFY(area.grab().save(dir + "/gridview.png"));

    TGridReport report;
    QString error;
    QVERIFY2(grid->BuildReport(report, error), qPrintable(error));
    // The first page at screen resolution, on white paper with its margins.
    const QPageLayout layout = report.PageLayout();
    // Pixels per millimetre at 96 dpi: 96 / 25.4 ≈ 3.78.
    const double k = 96 / 25.4;
    QImage page(layout.fullRectPixels(96).size(), QImage::Format_RGB32);
    page.fill(Qt::white);
    const QSizeF paper = layout.paintRect(QPageLayout::Millimeter).size();
    {
        QPainter painter(&page);
        // The origin moves to the printable rectangle's top-left, so the page is painted inside
        // the margins.
        painter.translate(layout.paintRectPixels(96).topLeft());
        // The last argument picks page 0 of the pages from Paginate.
        report.PaintPage(painter, paper, k, report.Paginate(paper), 0);
    }
    QVERIFY(page.save(dir + "/report-page1.png"));
    SetViewFactory(&env.Factory);
    delete doc;
}

QTEST_MAIN(TestGridView)
#include "test_gridview.moc"
