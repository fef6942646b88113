/*
 * Draws one channel of a recorded document as a curve around a polar chart, where one revolution
 * is a time span and the radius is the value. UpdateView fills the channel list, and ShowChannel
 * picks the span, start row, axes and colour; DataToCurve then rebuilds the series from the file's
 * rows, and WriteRow appends one new row live. Rows go through AddRowPoint, which skips repeats of
 * the last pixel and merges the rows that fall into one pixel of arc into a column of first, low,
 * high and last points. FlushColumn rewrites that column into the series, and TrimToRevolution
 * drops points older than one revolution. The cursor hint, the context menu and the time-span
 * items read or change the same channel, span and start-row state.
 */
#include "frmPolarView.h"

#include "frmChanSet.h"
#include "uChart.h"
#include "uChartPreview.h"
#include "uGuiText.h"
#include "uKroEvents.h"
#include "uPolarChart.h"
#include "uPolarCursor.h"
#include "uRecFile.h"

#include <QAction>
#include <QActionGroup>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

namespace {

// Message numbers passed to LogMsg for the curve-building time, a missing printer and rows whose
// times cannot be converted.
constexpr int cLogDataToCurve = 37;
constexpr int cLogNoPrinter = 38;
constexpr int cLogBadTimes = 39;
// Starting width in pixels of the channel-list pane on the splitter's left.
constexpr int cPanelWidth = 225;
// Rows below this are added whatever pixel they land on.
constexpr int cAlwaysAddedRows = 12;
// The hours of the time-axis items.
constexpr int cSpanHours[] = {1, 4, 8, 12, 24};
// Marked with N_ and translated by Retranslate through Tr; the index matches cSpanHours, so both
// arrays must keep the same order and length.
constexpr const char* cSpanTexts[] = {N_("1 Hour"), N_("4 Hours"), N_("8 Hours"), N_("12 Hours"),
                                      N_("24 Hours")};
// The item data of the channel list: the channel's index and its line colour.
constexpr int cChannelRole = Qt::UserRole;
constexpr int cColorRole = Qt::UserRole + 1;
// A pixel no point lands on: the first row is never taken for a repeat of the last point.
constexpr int cNoPixel = INT_MIN;

// An item of the channel list: a square in the channel's colour before its name, on the list's
// own background (the selection's when selected).
class TChannelItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The inner rect is inset 2 pixels on each side and 4 more on the left. The square's side
    // equals that rect's height, and the text starts 4 pixels past the square, with its width
    // clamped at 0 for very narrow rows.
    void paint(QPainter* aPainter, const QStyleOptionViewItem& aOption,
               const QModelIndex& aIndex) const override {
        const bool selected = aOption.state & QStyle::State_Selected;
        aPainter->save();
        aPainter->fillRect(aOption.rect, selected ? aOption.palette.highlight() : aOption.palette.base());
        QRect r = aOption.rect.adjusted(2, 2, -2, -2);
        r.setLeft(r.left() + 4);
        const QRect square(r.left(), r.top(), r.height(), r.height());
        aPainter->fillRect(square, aIndex.data(cColorRole).value<QColor>());
        const QColor text = aOption.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        aPainter->setPen(text);
        aPainter->drawRect(square.adjusted(0, 0, -1, -1));
        aPainter->setFont(aOption.font);
        aPainter->drawText(
            QRect(square.right() + 1 + 4, r.top(), std::max(r.right() - square.right() - 4, 0), r.height()),
            Qt::AlignLeft | Qt::AlignTop, aIndex.data(Qt::DisplayRole).toString());
        aPainter->restore();
    }
    // The row is at least one text line tall plus the 2-pixel inset above and below, with room
    // left over.
    QSize sizeHint(const QStyleOptionViewItem& aOption, const QModelIndex& aIndex) const override {
        QSize size = QStyledItemDelegate::sizeHint(aOption, aIndex);
        size.setHeight(std::max(size.height(), aOption.fontMetrics.height() + 6));
        return size;
    }
};

} // namespace

TPolarView::TPolarView(TRecDocMgr* aDocMgr, QWidget* aParent)
    : TChildViewForm(aDocMgr, "Polar View", aParent) {
    FKind = cvkPolar;
    SetViewNames("TPolarView", "PolarView");
    setObjectName("PolarView");
    resize(1034, 532);

    FChart = new TChart(this);
    FChart->setObjectName("Chart1");
    setFont(FChart->ChartFont());
    // The series draws its own scale on the circle: no axis is drawn beside the plot.
    for (TChartAxis* axis :
         {&FChart->LeftAxis(), &FChart->TopAxis(), &FChart->BottomAxis(), &FChart->RightAxis()})
        axis->Visible = false;
    FChart->Title.Visible = false;
    FChart->Legend.Visible = false;
    FChart->PrintPanelBackground = false;
    // The series uses the right axis as its value axis; ShowChannel sets its range and sets the
    // axis again on each channel change.
    auto series = std::make_unique<TPolarSeries>();
    series->SetVertAxis(&FChart->RightAxis());
    FSeries = static_cast<TPolarSeries*>(FChart->AddSeries(std::move(series)));
    // Radial cursor that stays where it is placed rather than following the mouse; each change
    // rewrites the hint text through CursorChange.
    auto cursor = std::make_unique<TPolarCursorTool>();
    cursor->SetSeries(FSeries);
    cursor->Pen = ChartPen(QColor(0, 255, 255)); // aqua
    cursor->SetStyle(pcsRadial);
    cursor->SetFollowMouse(false);
    cursor->OnChange = [this](TPolarCursorTool* aSender, int aX, int aY, TChartSeries* aSeries, int aIndex) {
        CursorChange(aSender, aX, aY, aSeries, aIndex);
    };
    FCursor = static_cast<TPolarCursorTool*>(FChart->AddTool(std::move(cursor)));
    // Annotation that shows the cursor's time and value; CursorChange fills it.
    FCursorHint = static_cast<TChartAnnotation*>(FChart->AddTool(std::make_unique<TChartAnnotation>()));
    // The span is taken from FSpanSetting before any channel is shown; ShowChannel replaces it.
    FSeries->SetSpan(FSpanSetting);
    FSeries->Clear();
    FSeries->SetMaxRadius(FChart->rect());

    auto* panel = new QWidget(this);
    panel->setObjectName("Panel1");
    FListBox = new QListWidget(panel);
    FListBox->setObjectName("ListBox1");
    FListBox->setItemDelegate(new TChannelItemDelegate(FListBox));
    FListBox->setUniformItemSizes(true);
    auto* fill = new QVBoxLayout(panel);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(FListBox);
    FSplitter = new QSplitter(Qt::Horizontal, this);
    FSplitter->setObjectName("Splitter1");
    FSplitter->addWidget(panel);
    FSplitter->addWidget(FChart);
    FSplitter->setStretchFactor(1, 1);
    // The chart pane gets the rest of the starting width, and stretch factor 1 lets it take any
    // later growth.
    FSplitter->setSizes({cPanelWidth, width() - cPanelWidth});
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(FSplitter);
    // Picking a row in the list redraws the curve for that item's channel, unless the list is
    // being refilled.
    connect(FListBox, &QListWidget::currentRowChanged, this, &TPolarView::ListRowChanged);

    FPopup = new QMenu(this);
    FPopup->setObjectName("PopupMenu1");
    FCopy = FPopup->addAction(QString());
    FCopy->setObjectName("Copy1");
    FCopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    connect(FCopy, &QAction::triggered, this, [this] { Copy(); });
    FHideChannel = FPopup->addAction(QString());
    FHideChannel->setObjectName("HideChannel");
    connect(FHideChannel, &QAction::triggered, this, &TPolarView::HideChannel);
    FTimeAxis = FPopup->addMenu(QString());
    FTimeAxis->setObjectName("TimeAxis");
    FTimeGroup = new QActionGroup(this);
    // One checkable item per span, all in one action group so that only one stays checked; hours
    // are captured by value so each item sets its own span.
    for (size_t i = 0; i < FTimeItems.size(); ++i) {
        QAction* item = FTimeAxis->addAction(QString());
        item->setObjectName(QString("Hour%1").arg(cSpanHours[i]));
        item->setCheckable(true);
        FTimeGroup->addAction(item);
        const int hours = cSpanHours[i];
        connect(item, &QAction::triggered, this, [this, hours] { SetSpanHours(hours); });
        FTimeItems[i] = item;
    }
    FTimeItems[0]->setChecked(true);
    connect(FPopup, &QMenu::aboutToShow, this, &TPolarView::UpdateMenu);
    // The actions were created with empty texts; this gives them their translated texts.
    Retranslate();

    FChart->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FChart, &QWidget::customContextMenuRequested, this, &TPolarView::ShowContextMenu);
    // The filter watches the chart's resizes to recompute the circle's radius.
    FChart->installEventFilter(this);
}

TPolarView::~TPolarView() = default;

QSize TPolarView::sizeHint() const {
    return QSize(1034, 532);
}

void TPolarView::Retranslate() {
    FCopy->setText(Tr("Copy"));
    FHideChannel->setText(Tr("&Hide Channel"));
    FTimeAxis->setTitle(Tr("&Time Axis"));
    for (size_t i = 0; i < FTimeItems.size(); ++i)
        FTimeItems[i]->setText(Tr(cSpanTexts[i]));
}

bool TPolarView::event(QEvent* aEvent) {
    // A language change retranslates the menu texts; the event is still passed on to the base
    // class.
    if (aEvent->type() == WM_LANG_CHANGED)
        Retranslate();
    return TChildViewForm::event(aEvent);
}

bool TPolarView::eventFilter(QObject* aWatched, QEvent* aEvent) {
    if (aWatched == FChart && aEvent->type() == QEvent::Resize) {
        FSeries->SetMaxRadius(FChart->rect());
        // A curve thinned for a smaller circle is built again for the new one (once the resizes
        // of this turn of the event loop are over).
        if (FShown && !FRebuildPosted && FSeries->MaxRadius() * 20 > FThinRadius * 21) {
            FRebuildPosted = true;
            QTimer::singleShot(0, this, [this] {
                FRebuildPosted = false;
                // The condition is checked again because later resizes, or a hidden channel, may
                // have changed it before the timer ran.
                if (FShown && DocMgr() != nullptr && FSeries->MaxRadius() * 20 > FThinRadius * 21)
                    DataToCurve(DocMgr()->Data());
            });
        }
    }
    return TChildViewForm::eventFilter(aWatched, aEvent);
}

void TPolarView::showEvent(QShowEvent* aEvent) {
    TChildViewForm::showEvent(aEvent);
    // The view is filled once only; later fills come from ExecEvt and channel changes.
    if (FFilled)
        return;
    // A recorder's document is drawn once the recorder samples (its event 68 fills the view).
    TRecDocMgr* doc = DocMgr();
    if (doc == nullptr || (doc->Device() != nullptr && doc->Device()->State() != dsSample))
        return;
    UpdateView();
}

// ---- the child-view contract ----

void TPolarView::UpdateView() {
    TRecDocMgr* doc = DocMgr();
    if (doc == nullptr)
        return;
    // Set before the fill so that a later show does not refill.
    FFilled = true;
    const TRecFile& file = doc->Data();
    // Shows the first visible channel, or -1 (an empty circle) when the list is empty.
    FChIdx = FillChannelList(file);
    ShowChannel(file, FChIdx);
}

void TPolarView::ExecEvt(int aEvt) {
    if (aEvt == cEvtSampleStarted)
        UpdateView();
}

void TPolarView::WriteRow(int aRow, const TDataRow& aData) {
    TRecDocMgr* doc = DocMgr();
    if (!FShown || doc == nullptr)
        return;
    try {
        // The file stamps its start time again when row 0 is written: angle 0 follows it.
        FSeries->StartTime = doc->Data().RowToTime(FStartRow);
    } catch (const EConvertError&) {
        return;
    }
    // The position helper is built again for each row because ShowChannel may have changed
    // FDegreesPerRow in the meantime.
    FRowPos.emplace(*FSeries, FDegreesPerRow);
    AddRowPoint(aRow, int(aData.size()), FSeries->StartTime, aData.data());
    // The open column is written at once so the new row is visible; if the next row falls into the
    // same column, FlushColumn deletes the stored points and writes them again.
    FlushColumn();
    TrimToRevolution();
    FChart->Invalidate();
}

void TPolarView::Copy() {
    FChart->CopyToClipboard();
}

QString TPolarView::PreviewCaption() const {
    QString caption = Tr("Polar print preview");
    const TRecDevice* device = DocMgr() != nullptr ? DocMgr()->Device() : nullptr;
    if (device != nullptr) {
        const TRecNode* port = device->Parent();
        // The port's and the device's names go before the caption; a device without a parent gives
        // an empty port name.
        caption.prepend(FormatText(Tr("%s %s "),
                                   {port != nullptr ? QStr(port->Name()) : QString(), QStr(device->Name())}));
    }
    return caption;
}

void TPolarView::Print(bool aPreview) {
    TRecDocMgr* doc = DocMgr();
    if (doc == nullptr)
        return;
    const TRecFile& file = doc->Data();
    const TRecChan* chan = FShown ? file.GetRecChan(FChIdx) : nullptr;
    const TDateTime start = FSeries->StartTime;
    // The printed title is device, channel, and the start and end times of the revolution; the
    // channel part is empty when no channel is shown.
    FChart->Title.Text = {
        QStr(file.GetDeviceName()) + " " + (chan != nullptr ? QStr(chan->ChName()) : QString()) + " " +
        QStr(DateTimeToText(start)) + " -- " + QStr(DateTimeToText(start.AddSeconds(FSeries->Span())))};
    FChart->Title.Visible = true;
    FChart->Invalidate();
    if (aPreview) {
        // White paper around the circle while the preview is open; the panel is not printed.
        const QColor back = FChart->PanelColor;
        FChart->PanelColor = QColor(255, 255, 255);
        FChart->PrintPanelBackground = false;
        FChart->Invalidate();
        {
            TChartPreview preview(FChart, PreviewCaption(), this);
            preview.exec();
        }
        FChart->PanelColor = back;
    } else if (!PrintChart(*FChart)) {
        LogMsg(cLogNoPrinter, "no printer to print the polar chart on", lkWarn);
    }
    // The title exists only for printing and is hidden again afterwards.
    FChart->Title.Visible = false;
    FChart->Invalidate();
}

void TPolarView::SetTimeRange(TDateTime aX1, TDateTime aX2) {
    // The order of the two times does not matter; the absolute difference is rounded to whole
    // seconds and kept between 1 and INT_MAX. For example, 400 ms gives 0, which becomes 1 second.
    // The new span is used at the next ShowChannel.
    const int64_t ms = aX2.MSecsSince(aX1);
    const double secs = std::nearbyint(double(ms < 0 ? -ms : ms) / 1000.0);
    FSpanSetting = int(std::clamp(secs, 1.0, double(INT_MAX)));
}

// ---- channels ----

int TPolarView::FillChannelList(const TRecFile& aFile) {
    // FFilling stops ListRowChanged from reacting to the clear and to setCurrentRow; the caller
    // shows the channel itself.
    FFilling = true;
    FListBox->clear();
    for (int i = 0; i < aFile.ChanCount(); ++i) {
        const TRecChan* chan = aFile.GetRecChan(i);
        if (chan == nullptr || !chan->Visible())
            continue;
        auto* item = new QListWidgetItem(QStr(chan->ChName()), FListBox);
        // The item keeps the file's channel index, because skipped hidden channels make list rows
        // and channel indexes differ.
        item->setData(cChannelRole, i);
        item->setData(cColorRole, ToQColor(chan->Info().LineColor));
    }
    int first = -1;
    if (FListBox->count() > 0) {
        FListBox->setCurrentRow(0);
        first = FListBox->item(0)->data(cChannelRole).toInt();
    }
    FFilling = false;
    return first;
}

void TPolarView::ListRowChanged(int aRow) {
    QListWidgetItem* item = aRow >= 0 ? FListBox->item(aRow) : nullptr;
    if (FFilling || item == nullptr || DocMgr() == nullptr)
        return;
    ShowChannel(DocMgr()->Data(), item->data(cChannelRole).toInt());
}

void TPolarView::ShowChannel(const TRecFile& aFile, int aIdx) {
    // Without a channel to show (a file without channels, every channel hidden) the circle stays
    // empty.
    const TRecChan* chan = aFile.GetRecChan(aIdx);
    if (chan == nullptr) {
        FShown = false;
        ClearCurve();
        CursorChange(FCursor, 0, 0, FSeries, -1);
        FChart->Invalidate();
        return;
    }
    FChIdx = aIdx;
    FStartRow = 0;
    // For a real document the span is FSpanSetting and the start row is moved so that only the
    // last span is drawn; otherwise the whole file makes one revolution. For example, with n =
    // 5000, i = 1 and a span of 3600, the start row is 4999 - 3600 = 1399, giving FMaxRows 3600
    // and 0.1 degrees per row.
    const int n = aFile.RowCount();
    const int i = aFile.RecInterval();
    const bool real = DocMgr() != nullptr && DocMgr()->IsReal();
    // A revolution is at least one record interval, so that angles never divide by zero.
    const int64_t span = std::max<int64_t>(real ? FSpanSetting : int64_t(n) * i, i);
    if (real && int64_t(n) * i > span)
        FStartRow = int((n - 1) - span / i);
    try {
        FSeries->StartTime = aFile.RowToTime(FStartRow);
    } catch (const EConvertError& e) {
        // Rows without valid times cannot be placed around the circle.
        LogMsg(cLogBadTimes, e.what(), lkWarn);
        FShown = false;
        ClearCurve();
        FChart->Invalidate();
        return;
    }
    FSeries->SetSpan(int(std::min<int64_t>(span, INT_MAX)));
    FMaxRows = int(FSeries->Span() / i);
    FDegreesPerRow = 360.0 * i / FSeries->Span();

    const TChanInfo& info = chan->Info();
    FSeries->SetVertAxis(&FChart->RightAxis());
    FSeries->Title = QStr(chan->ChName());
    QColor color = ToQColor(info.LineColor);
    // A line colour equal to the circle's background would be invisible, so the fallback curve
    // colour chosen by the channel index is used instead.
    if (color == FSeries->CircleBackColor)
        color = ToQColor(CurveColors()[size_t(aIdx % cCurveColorCount)]);
    FSeries->Color = color;
    FSeries->SetActive(chan->Visible());
    FSeries->PenWidth = info.LineX;

    double lo = 0, hi = 0;
    chan->GetRange(lo, hi);
    // For lo = 0 and hi = 250, the margin is nearbyint(12.5) = 12, the axes span -12 to 262, and
    // the right axis steps by 25.
    const double margin = std::nearbyint((hi - lo) * 0.05); // halves to even
    TChartAxis& bottom = FChart->BottomAxis();
    TChartAxis& right = FChart->RightAxis();
    for (TChartAxis* axis : {&bottom, &right}) {
        axis->Automatic = false;
        axis->SetMinMax(lo - margin, hi + margin);
    }
    bottom.Grid.Color = QColor(160, 160, 160);
    right.Increment = (hi - lo) / 10;

    // Values that the channel's break test flags are drawn at the channel's raw zero converted to
    // engineering units.
    FBreak = TBreakTest(chan);
    FBreakValue = chan->RawToEU(0);
    FShown = true;
    DataToCurve(aFile);
}

// ---- the curve ----

double TPolarView::RowToAngle(int aRow) const {
    // The start row lies at 0 degrees; with 0.1 degrees per row, FStartRow + 10 lies at 1 degree.
    return (double(aRow) - FStartRow) * FDegreesPerRow;
}

void TPolarView::ClearCurve() {
    FSeries->Clear();
    FColumn = TColumn{};
    // A rebuild never takes its first row for a repeat of the previous build's last point.
    FLastX = FLastY = cNoPixel;
}

void TPolarView::DataToCurve(const TRecFile& aFile) {
    QElapsedTimer elapsed;
    elapsed.start();
    ClearCurve();
    // The chart's size decides the thinning, also before the window is shown (the splitter then
    // places its panes only when asked).
    if (!isVisible()) {
        if (QLayout* l = layout())
            l->activate();
        FSplitter->refresh();
    }
    FSeries->SetMaxRadius(FChart->rect());
    // Kept as the radius this build was thinned for, which the resize filter compares against.
    FThinRadius = FSeries->MaxRadius();
    FChart->UpdateLayout();
    const int n = aFile.RowCount();
    // At least two rows are needed to draw a curve; rows from FStartRow to the last are fed
    // through AddRowPoint.
    if (FShown && n > 1) {
        FRowPos.emplace(*FSeries, FDegreesPerRow);
        aFile.IterateData(
            [this](int aRow, int aLen, TDateTime aX, const double* aYs) { AddRowPoint(aRow, aLen, aX, aYs); },
            FStartRow, n - 1, 1, true);
        FlushColumn();
        TrimToRevolution();
    }
    FCursor->DoChange();
    FChart->Invalidate();
    if (FShown && n > 1)
        LogMsg(cLogDataToCurve, "DataToCruve elapsed " + std::to_string(elapsed.elapsed()), lkInfo);
}

void TPolarView::AddRowPoint(int aRow, int aLen, TDateTime, const double* aYs) {
    // Rows are ignored when no channel is picked, when the row is too short for the channel, or
    // when no position helper exists.
    if (FChIdx < 0 || FChIdx >= aLen || !FRowPos)
        return;
    const double a = RowToAngle(aRow);
    double v = aYs[FChIdx];
    if (FBreak.IsBreak(v))
        v = FBreakValue;
    // CalcPointPos of (v, a), taken row after row.
    const QPoint p = FRowPos->Pos(aRow, a, v);
    // From row cAlwaysAddedRows on, a row that lands on the same pixel as the previous kept row
    // adds nothing.
    if (aRow >= cAlwaysAddedRows && p.x() == FLastX && p.y() == FLastY)
        return;
    FLastX = p.x();
    FLastY = p.y();

    // One pixel of arc on the full-scale circle is a column.
    const double arc = a * (std::numbers::pi / 180) * FSeries->MaxRadius();
    // The cast truncates toward zero, and the step below makes it a floor for negative arcs. For
    // example, an arc of 1.7 gives column 1, while -0.3 gives -1 rather than 0.
    auto column = static_cast<long long>(arc);
    if (arc < double(column))
        --column;
    const TPolarPt pt{a, v};
    TColumn& c = FColumn;
    // Each of the first cAlwaysAddedRows rows, and every row that enters a new column, closes the
    // open column and starts one of its own.
    if (aRow < cAlwaysAddedRows || column != c.Index) {
        FlushColumn();
        c = TColumn{column, 0, pt, pt, pt, pt};
        return;
    }
    c.Last = pt;
    if (v < c.Low.Value)
        c.Low = pt;
    if (v > c.High.Value)
        c.High = pt;
}

void TPolarView::FlushColumn() {
    TColumn& c = FColumn;
    // An unused column has nothing to write.
    if (c.Index < 0 && c.Stored == 0)
        return;
    // The column's points replace what the series holds of it: first, the extremes in row order,
    // last, each once.
    FSeries->DeleteLast(c.Stored);
    const bool lowFirst = c.Low.Angle <= c.High.Angle;
    // The extremes are put in angle order. For example, First at 1.0, Low at 1.2, High at 1.1 and
    // Last at 1.2 give First, High, Low; Last is skipped because its angle equals Low's, so 3
    // points are stored.
    const TPolarPt keep[] = {c.First, lowFirst ? c.Low : c.High, lowFirst ? c.High : c.Low, c.Last};
    c.Stored = 0;
    for (size_t k = 0; k < std::size(keep); ++k)
        if (k == 0 || keep[k].Angle != keep[k - 1].Angle) {
            FSeries->AddPolar(keep[k].Angle, keep[k].Value);
            ++c.Stored;
        }
}

void TPolarView::TrimToRevolution() {
    // Trimming keeps at most FMaxRows points and only the newest revolution; the oldest points are
    // at the front of the series.
    const int count = FSeries->Count();
    if (count == 0)
        return;
    // For example, with FMaxRows 3600 and 3605 points, the first 5 points go before the angle
    // check.
    int drop = std::max(count - FMaxRows, 0);
    // Points a whole revolution older than the newest lie under the newer rows: they go too.
    const double oldest = FSeries->AngleValue(count - 1) - 360;
    while (drop < count && FSeries->AngleValue(drop) <= oldest)
        ++drop;
    if (drop == 0)
        return;
    FSeries->DeleteFirst(drop);
    // A column whose first points went is not written again from them: the next row starts anew.
    if (FSeries->Count() < FColumn.Stored)
        FColumn = TColumn{};
}

// ---- cursor ----

void TPolarView::CursorChange(TPolarCursorTool*, int aX, int aY, TChartSeries*, int) {
    QString text;
    TRecDocMgr* doc = DocMgr();
    if (FShown && doc != nullptr) {
        const TRecFile& file = doc->Data();
        // Converts the cursor's pixel into an angle in degrees, then into a time and a row; a row
        // outside the file or a time that cannot be converted shows "---".
        const double degrees = FSeries->PointToAngle(aX, aY) * 180 / std::numbers::pi;
        const TDateTime t = FSeries->AngleToTime(degrees);
        QString value = "---";
        try {
            const int row = file.TimeToRow(t);
            if (row >= 0 && row < file.RowCount())
                value = QStr(file.GetRecChan(FChIdx)->ChName()) + ": " + QStr(file.GetCellz(row, FChIdx));
        } catch (const EConvertError&) {
        }
        text = TPolarSeries::TimeLabel(t) + "\n" + value;
    }
    // The chart is repainted only when the hint's text changes; the text is empty when no channel
    // is shown.
    if (text != FCursorHint->Text) {
        FCursorHint->Text = text;
        FChart->Invalidate();
    }
}

// ---- menu ----

void TPolarView::ShowContextMenu(const QPoint& aPos) {
    FPopup->exec(FChart->mapToGlobal(aPos));
}

void TPolarView::UpdateMenu() {
    // Spans can be chosen only for a real document; other documents always show the whole file in
    // one revolution.
    const bool real = DocMgr() != nullptr && DocMgr()->IsReal();
    for (QAction* item : FTimeItems)
        item->setEnabled(real);
}

void TPolarView::SetSpanHours(int aHours) {
    // A non-positive hour count falls back to one hour; the matching item, if any, is checked so
    // that the menu follows calls made without the menu.
    FSpanSetting = aHours > 0 ? aHours * 3600 : 3600;
    for (size_t i = 0; i < FTimeItems.size(); ++i)
        if (cSpanHours[i] == aHours)
            FTimeItems[i]->setChecked(true);
    if (DocMgr() != nullptr)
        ShowChannel(DocMgr()->Data(), FChIdx);
}

void TPolarView::HideChannel() {
    // Opens the modal channel-settings dialog for this document, centred on the main window when
    // one exists.
    TChanSet dialog;
    dialog.SetDocMgr(DocMgr());
    if (QWidget* main = MainWindowWidget()) {
        dialog.adjustSize();
        dialog.move(main->geometry().center() - dialog.rect().center());
    }
    dialog.exec();
}
