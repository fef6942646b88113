/*
 * A table view of one record document in which no cell is stored. TGridModel keeps only the line
 * count and the headers, and asks the view for each cell. The view maps each line to a file row
 * through FRowLo and FInterval, and formats the cell from the record file when it is drawn. Every
 * change to the range, the interval or the file's length ends in SetLineCount, which clamps
 * against MaxLines. That is followed by Redraw when the rows behind the existing lines have moved.
 * Copy, filtering and report printing read the same mapping, so they show the rows the table
 * shows.
 */
#include "frmGridView.h"

#include "frmFilterSet.h"
#include "frmRangeSet.h"
#include "uGridReport.h"
#include "uGuiText.h"
#include "uPrintSetup.h"
#include "uRecFile.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

// The log code under which DataToGrid reports how long it took.
constexpr int cLogDataToGrid = 50;
// Initial pixel widths for the Index, Time and channel columns. DataToGrid reapplies them on every
// rebuild.
constexpr int cIndexWidth = 60, cTimeWidth = 140, cChannelWidth = 70;

// The busy cursor for the life of the object, restored also when the work fails.
struct TBusyCursor {
    // The override cursors stack, so each object pushes exactly one and its destructor pops that
    // one, even during exception unwinding.
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
};

// The selected lines as sorted, disjoint [first, last] spans: the selection in table order
// without visiting every selected line.
std::vector<std::pair<int, int>> SelectedSpans(const QItemSelection& aSelection) {
    // Example: ranges [5,8], [2,3] and [4,4] sort to [2,3], [4,4], [5,8]. Each span starts at most
    // one past the previous end, so all three merge into [2,8].
    std::vector<std::pair<int, int>> spans;
    for (const QItemSelectionRange& range : aSelection)
        spans.emplace_back(range.top(), range.bottom());
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto& span : spans) {
        if (!merged.empty() && span.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, span.second);
        else
            merged.push_back(span);
    }
    return merged;
}

std::string FormatText(const std::string& aFormat, const std::string& a1, const std::string& a2,
                       const std::string& a3) {
    // The result is cut to 511 characters by snprintf. The format receives exactly three string
    // arguments, in order.
    char text[512];
    std::snprintf(text, sizeof text, aFormat.c_str(), a1.c_str(), a2.c_str(), a3.c_str());
    return text;
}

// The report template: the application folder first, then the shipped one (beside the
// executable, or in an installation's share folder). A catalogue may name a template of its own
// per language.
QString ReportTemplatePath() {
    // The file name passes through translation, so a catalogue can point at a language's own
    // template. When neither file exists, the application-folder path is returned, so the load
    // error names that path.
    const QString name = Tr("RptTemplate.krt");
    const QString home = QStr(GetAppDir()) + name;
    if (QFileInfo::exists(home))
        return home;
    const QString shipped = QStr(GetShareDir()) + name;
    return QFileInfo::exists(shipped) ? shipped : home;
}

} // namespace

// The table's model: the line count and the column headers are all it holds.
class TGridModel : public QAbstractTableModel {
public:
    explicit TGridModel(TGridView* aView) : QAbstractTableModel(aView), FView(aView) {}

    // A flat table: any valid parent has no children.
    int rowCount(const QModelIndex& aParent = {}) const override { return aParent.isValid() ? 0 : FLines; }
    int columnCount(const QModelIndex& aParent = {}) const override {
        return aParent.isValid() ? 0 : static_cast<int>(FHeaders.size());
    }
    const QStringList& Headers() const { return FHeaders; }

    QVariant headerData(int aSection, Qt::Orientation aOrientation, int aRole) const override {
        if (aOrientation == Qt::Horizontal && aRole == Qt::DisplayRole && aSection < FHeaders.size())
            return FHeaders[aSection];
        return QAbstractTableModel::headerData(aSection, aOrientation, aRole);
    }

    QVariant data(const QModelIndex& aIndex, int aRole) const override {
        // Only text, colour and alignment are answered. Every other role gets an empty variant,
        // which leaves the default.
        if (aRole != Qt::DisplayRole && aRole != Qt::ForegroundRole && aRole != Qt::TextAlignmentRole)
            return {};
        const int col = aIndex.column();
        if (aRole == Qt::TextAlignmentRole)
            return col == 1 ? QVariant() : QVariant(Qt::AlignRight | Qt::AlignVCenter);
        const TRecDocMgr* doc = FView->DocMgr();
        if (doc == nullptr)
            return {};
        const TRecFile& file = doc->Data();
        // The view's current FRowLo and FInterval turn the line into a row. A line past the file's
        // end draws empty instead of reaching the file.
        const int row = FView->LineToRow(aIndex.row());
        if (row < 0 || row >= file.RowCount())
            return {};
        try {
            if (aRole == Qt::ForegroundRole)
                return col >= 2 && file.IsAlarm(row, col - 2) ? QVariant(QColor(255, 0, 0)) : QVariant();
            if (col == 0)
                return QString::number(aIndex.row());
            if (col == 1)
                return QStr(DateTimeToText(file.RowToTime(row)));
            return QStr(file.GetCellz(row, col - 2));
        } catch (const std::exception&) {
            // A row the file no longer holds (a recording restarted under the view) shows empty.
            return {};
        }
    }

    // The columns aHeaders and aLines new lines. One reset costs the table far less than an empty
    // table and then a million inserted lines.
    void Rebuild(const QStringList& aHeaders, int aLines) {
        // A reset drops the views' selection and current index. Callers that keep these, such as
        // ApplyFilter, use SetLines instead.
        beginResetModel();
        FHeaders = aHeaders;
        FLines = aLines;
        endResetModel();
    }

    void SetLines(int aLines) {
        if (aLines > FLines) {
            beginInsertRows({}, FLines, aLines - 1);
            FLines = aLines;
            endInsertRows();
        } else if (aLines < FLines) {
            beginRemoveRows({}, aLines, FLines - 1);
            FLines = aLines;
            endRemoveRows();
        }
    }

    // Cell text depends on FRowLo and FInterval, so a range or interval change can alter every
    // cell without changing the line count. This signal repaints the whole table.
    void Redraw() {
        if (FLines > 0 && columnCount() > 0)
            Q_EMIT dataChanged(index(0, 0), index(FLines - 1, columnCount() - 1));
    }

private:
    TGridView* FView;
    QStringList FHeaders;
    int FLines = 0;
};

TGridView::TGridView(TRecDocMgr* aDocMgr, QWidget* aParent) : TChildViewForm(aDocMgr, "Grid View", aParent) {
    FKind = cvkGrid;
    SetViewNames("TGridView", "GridView");
    setObjectName("GridView");
    resize(648, 405);

    FGrid = new QTableView(this);
    FModel = new TGridModel(this);
    FGrid->setModel(FModel);
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FGrid->setShowGrid(true);
    FGrid->setWordWrap(false);
    FGrid->setAlternatingRowColors(false);
    FGrid->verticalHeader()->hide();
    FGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A fixed, uniform row height lets the view place a million lines without measuring each one.
    // The 6 px pad above the font height is the cell's room.
    FGrid->verticalHeader()->setDefaultSectionSize(FGrid->fontMetrics().height() + 6);
    FGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    FGrid->horizontalHeader()->setDefaultSectionSize(cChannelWidth);
    FGrid->horizontalHeader()->setHighlightSections(false);
    FGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FGrid);

    connect(FGrid, &QWidget::customContextMenuRequested, this, &TGridView::ShowContextMenu);
    // FLastSel becomes the bottom of the last range the selection added. SetRow later deselects
    // that line.
    connect(FGrid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& aSelected, const QItemSelection&) {
                if (!aSelected.isEmpty())
                    FLastSel = aSelected.last().bottom();
            });
}

TGridView::~TGridView() = default;

int TGridView::LineCount() const {
    return FModel->rowCount();
}

const QStringList& TGridView::Headers() const {
    return FModel->Headers();
}

// Example: FRowLo 96, FRowHi 120, interval 2, 200 rows in the file gives (120 − 96) / 2 + 1 = 13
// lines. If FRowHi were 500, it is first cut to row 199. No document, an interval below 1, or an
// empty range gives 0.
int TGridView::MaxLines() const {
    if (DocMgr() == nullptr || FInterval < 1)
        return 0;
    const int hi = std::min(FRowHi, DocMgr()->Data().RowCount() - 1);
    if (FRowLo < 0 || hi < FRowLo)
        return 0;
    return (hi - FRowLo) / FInterval + 1;
}

void TGridView::SetLineCount(int aCount) {
    // A line count below 0 or above MaxLines is clamped, so no line can map beyond FRowHi or the
    // file's last row.
    FModel->SetLines(std::clamp(aCount, 0, MaxLines()));
    if (FLastSel >= LineCount())
        FLastSel = -1;
}

void TGridView::UpdateView() {
    TChildViewForm::UpdateView();
    DataToGrid();
}

// The range is reset to the whole file and the selection is forgotten. A channel slot with no
// TRecChan gets no column.
void TGridView::DataToGrid() {
    const TBusyCursor busy;
    const auto start = std::chrono::steady_clock::now();

    QStringList headers;
    if (DocMgr() != nullptr) {
        const TRecFile& file = DocMgr()->Data();
        headers << Tr("Index") << Tr("Time");
        for (int i = 0; i < file.ChanCount(); ++i)
            if (const TRecChan* chan = file.GetRecChan(i))
                headers << QStr(chan->ChName() + "(" + chan->ChUnit() + ")");
    }
    const int rows = DocMgr() != nullptr ? DocMgr()->Data().RowCount() : 0;
    FRowLo = 0;
    FRowHi = rows - 1;
    FLastSel = -1;
    // The initial count is rows / FInterval, within MaxLines. Example: 10 rows at interval 3 give
    // 3 lines, while MaxLines would allow 4.
    FModel->Rebuild(headers, std::clamp(rows / FInterval, 0, MaxLines()));
    QHeaderView* header = FGrid->horizontalHeader();
    // The rebuild restores the default widths for all columns, which discards widths the user set.
    for (int c = 0; c < headers.size(); ++c)
        header->resizeSection(c, c == 0 ? cIndexWidth : c == 1 ? cTimeWidth : cChannelWidth);

    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    LogEvent(cLogDataToGrid, "TGridView", lkInfo, "DataToGrid elapsed " + std::to_string(elapsed.count()));
}

int TGridView::GetRow() {
    const QModelIndex current = FGrid->currentIndex();
    return current.isValid() ? LineToRow(current.row()) : FRowLo;
}

// Only the line SetRow itself selected last is deselected, so lines the user selected stay.
// Example: aValue 101, FRowLo 96, interval 2 gives line (101 − 96) / 2 = 2, which shows row 100. A
// row below FRowLo or past the last line clears the focus and selects nothing.
void TGridView::SetRow(int aValue) {
    QItemSelectionModel* selection = FGrid->selectionModel();
    if (FLastSel >= 0 && FLastSel < LineCount())
        selection->select(FModel->index(FLastSel, 0),
                          QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    FLastSel = -1;
    const int line = aValue >= FRowLo ? (aValue - FRowLo) / FInterval : -1;
    if (line < 0 || line >= LineCount()) {
        selection->clearCurrentIndex();
        return;
    }
    const QModelIndex index = FModel->index(line, 0);
    // Select with Rows adds the whole line to the selection and makes it current. scrollTo then
    // brings it into view.
    selection->setCurrentIndex(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    FGrid->scrollTo(index);
    FLastSel = line;
}

void TGridView::SetTimeRange(TDateTime aX1, TDateTime aX2) {
    if (DocMgr() == nullptr)
        return;
    const TRecFile& file = DocMgr()->Data();
    // Both ends become file rows through the file's own time lookup. MaxLines yields 0 when the
    // lookup inverts them.
    FRowLo = file.TimeToRow(aX1);
    FRowHi = file.TimeToRow(aX2);
    // Every row of the range on the interval's grid has its line, the last row included when it
    // lies on the grid (rows 96 … 120 at interval 2 are 13 lines), as the export writes them.
    SetLineCount(MaxLines());
    // The lines that remain now show other rows, so they are repainted even when the count is
    // unchanged.
    FModel->Redraw();
}

void TGridView::SetInterval(int aValue) {
    // Intervals below 1 are raised to 1, which keeps LineToRow and the divisions in MaxLines
    // valid.
    FInterval = std::max(1, aValue);
    SetLineCount(MaxLines());
    FModel->Redraw();
}

bool TGridView::GetSelectRange(TDateTime& aX1, TDateTime& aX2) {
    // The base class supplies the default range and decides whether there is one at all. A
    // selection narrows it to the times of its first and last selected lines.
    if (!TChildViewForm::GetSelectRange(aX1, aX2))
        return false;
    const auto spans = SelectedSpans(FGrid->selectionModel()->selection());
    if (!spans.empty()) {
        const TRecFile& file = DocMgr()->Data();
        // The spans are sorted, so front().first is the topmost selected line and back().second is
        // the bottommost.
        aX1 = file.RowToTime(LineToRow(spans.front().first));
        aX2 = file.RowToTime(LineToRow(spans.back().second));
    }
    return true;
}

// Called with aRow as the newly written row. "Reaches the newest row" means FRowHi was at least
// the previous last row, aRow − 1. Example: FRowHi 99 and aRow 100 move FRowHi to RowCount − 1,
// while FRowHi 50 stays.
void TGridView::WriteRow(int aRow, const TDataRow&) {
    if (DocMgr() == nullptr)
        return;
    const int rows = DocMgr()->Data().RowCount();
    // A range that reaches the newest row follows the recording; a range the user narrowed to
    // earlier rows stays where it is.
    if (FRowHi >= aRow - 1)
        FRowHi = std::max(FRowHi, rows - 1);
    // Only appends at the end, clamped by MaxLines, so a range ending before the new rows gains no
    // lines.
    SetLineCount(rows / FInterval);
    if (DocMgr()->IsRoll() && LineCount() > 0) {
        const QModelIndex last = FModel->index(LineCount() - 1, 0);
        // NoUpdate moves the focus to the newest line without touching the user's selection, and
        // scrollTo keeps that line visible while rolling.
        FGrid->selectionModel()->setCurrentIndex(last, QItemSelectionModel::NoUpdate);
        FGrid->scrollTo(last);
    }
}

void TGridView::SelectAll() {
    FGrid->selectAll();
}

void TGridView::FilterData() {
    int interval = FInterval;
    if (FilterExecute(interval))
        ApplyFilter(interval);
}

void TGridView::ApplyFilter(int aInterval) {
    // The same floor of 1 as SetInterval, so a zero from the caller cannot reach the divisions.
    FInterval = std::max(1, aInterval);
    // Lines go and come back, the columns (and the widths the user gave them) stay.
    SetLineCount(0);
    SetLineCount(MaxLines());
}

QString TGridView::CopyText() const {
    // The clipboard text is tab-separated with CRLF line ends. The header row is built even with
    // no document.
    QString text = Tr("Index") + "\t" + Tr("Time");
    for (int c = 2; c < Headers().size(); ++c)
        text += "\t" + Headers()[c];
    text += "\r\n";
    if (DocMgr() == nullptr)
        return text;
    const TRecFile& file = DocMgr()->Data();
    const int cols = file.ColCount();
    // The spans are disjoint and sorted, so each selected line is written once, in table order,
    // without walking all lines.
    for (const auto& [first, last] : SelectedSpans(FGrid->selectionModel()->selection())) {
        for (int line = first; line <= last; ++line) {
            const int row = LineToRow(line);
            // As in the table, the first field is the line number and the time is that of the
            // mapped row.
            text += QString::number(line) + "\t" + QStr(DateTimeToText(file.RowToTime(row)));
            for (int i = 0; i < cols; ++i)
                text += "\t" + QStr(file.GetCellz(row, i));
            text += "\r\n";
        }
    }
    return text;
}

void TGridView::Copy() {
    QGuiApplication::clipboard()->setText(CopyText());
}

void TGridView::ShowContextMenu(const QPoint& aPos) {
    QMenu menu(this);
    // The shared commands come from the view host. A command the host does not provide is left out
    // of the menu instead of adding an empty item.
    const auto addCommand = [&](TViewCmd aCmd) {
        if (QAction* action = ViewHost().Command(aCmd))
            menu.addAction(action);
    };
    addCommand(vcEditCopy);
    addCommand(vcEditSelectAll);
    menu.addSeparator();
    addCommand(vcFileExport);
    // Filtering has no host command, so its item is made here and connected to this view only.
    connect(menu.addAction(Tr("Filter Data(&T)")), &QAction::triggered, this, &TGridView::FilterData);
    addCommand(vcEditRangeSet);
    addCommand(vcViewSumData);
    addCommand(vcViewFileInfo);
    menu.exec(FGrid->viewport()->mapToGlobal(aPos));
}

void TGridView::Print(bool aPreview) {
    if (DocMgr() == nullptr)
        return;
    // The report prints from its preview, whose print dialog offers a PDF file.
    if (!aPreview)
        TellWhenNoPrinter(MainWindowWidget());
    // Over 1350 lines, the range dialog may narrow the range. The count is checked again
    // afterwards, because the user can accept a range that is still too long.
    if (LineCount() > cMaxReportLines) {
        TRangeSet range(nullptr, this);
        if (range.exec() != QDialog::Accepted)
            return;
        if (LineCount() > cMaxReportLines) {
            ShowMsg(MainWindowWidget(), TranslateText("Pages is too more!"), mbOK);
            return;
        }
    }
    ShowReport();
}

bool TGridView::BuildReport(TGridReport& aReport, QString& aError) {
    // Fails before touching the report when there is no document or the template does not load.
    // aError then holds the loader's message.
    if (DocMgr() == nullptr || !aReport.LoadFromFile(ReportTemplatePath(), aError))
        return false;
    const TRecFile& file = DocMgr()->Data();
    // The callback holds this view and the file by reference, so the report must be painted while
    // both live. ShowReport keeps it on its stack for that reason.
    aReport.OnBeforePrint = [this, &file](TReportObject& aObject) {
        if (aObject.Name == "ReportTitle") {
            aObject.Text = QStr(file.GetDeviceName() + TranslateText(" Data Report"));
        } else if (aObject.Name == "PrintTime") {
            aObject.Text = QStr(TranslateText("Print Time:") + DateTimeToText(TDateTime::Now()));
        } else if (aObject.Name == "CrossChannel" && aObject.Kind == TReportObject::rkCross) {
            FillCross(aObject.Cross);
        }
    };
    // Prepare runs after OnBeforePrint is set, so the hook can fill the named objects.
    aReport.Prepare();
    return true;
}

void TGridView::FillCross(TCrossTable& aCross) const {
    aCross.Clear();
    // Column keys come from the table headers, with "Index" and "Time" first.
    const TRecFile& file = DocMgr()->Data();
    const QString index = Tr("Index"), time = Tr("Time");
    // Channels of the same name and unit each keep a column of their own.
    QStringList columns;
    // Example: two channels both shown as "T(C)" at header positions 2 and 3 become "T(C)" and
    // "T(C) #2". A channel whose header equals the Index or Time text is renamed the same way.
    for (int c = 2; c < Headers().size(); ++c) {
        QString name = Headers()[c];
        if (columns.contains(name) || name == index || name == time)
            name += " #" + QString::number(c - 1);
        columns << name;
    }
    // The last row is that of the last line, so the report covers exactly the table's lines. With
    // no lines, FRowLo − 1 gives an empty span.
    const int last = LineCount() > 0 ? LineToRow(LineCount() - 1) : FRowLo - 1;
    file.IterateData(
        [&](int aRow, int, TDateTime aTime, const double*) {
            // The index cell is the row divided by the interval. With FRowLo 0, this equals the
            // line number the table shows.
            aCross.AddValue(aRow, index, QString::number(aRow / FInterval));
            aCross.AddValue(aRow, time, QStr(DateTimeToText(aTime)));
            for (int i = 0; i < columns.size(); ++i)
                aCross.AddValue(aRow, columns[i], QStr(file.GetCellz(aRow, i)));
        },
        FRowLo, last, FInterval, true);
}

void TGridView::ShowReport() {
    TGridReport report;
    QString error;
    if (!BuildReport(report, error)) {
        ShowMsg(MainWindowWidget(), TranslateText("Cannot load the report template:") + " " + StdStr(error),
                mbOK | mbIconError);
        return;
    }
    // The page layout comes from the template. Each paintRequested, fired on every preview refresh
    // and on printing, repaints the report onto that printer.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(report.PageLayout());
    QPrintPreviewDialog preview(&printer, MainWindowWidget());
    preview.setObjectName("ReportPreview");
    preview.setWindowTitle(Tr("Print Preview"));
    if (TRecDevice* device = DocMgr()->Device()) {
        // A device with no parent has an empty port, and the title format still receives three
        // strings.
        const std::string port = device->Parent() != nullptr ? device->Parent()->Name() : std::string();
        preview.setWindowTitle(
            QStr(FormatText(TranslateText("%s %s %s"), port, device->Name(), StdStr(preview.windowTitle()))));
    }
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [&report](QPrinter* aPrinter) { report.Paint(aPrinter); });
    preview.exec();
}
