#include "frmTrendView.h"

#include "uChart.h"
#include "uChartListBox.h"
#include "uChartPreview.h"
#include "uGuiText.h"
#include "uKroConfig.h"
#include "uKroEvents.h"
#include "uRangeBar.h"
#include "uRecFile.h"
#include "uRulerLine.h"
#include "uTimeZoom.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

const char* const cSect = "ViewSet";
constexpr int cLogRangeToCurve = 34;
constexpr int cLogNoPrinter = 35;
constexpr int cLogBadTimes = 36;
constexpr int cValueBoxWidth = 195;
constexpr int cValueBoxHeight = 181;
constexpr int cLineHeight = 16;
// The room the left axis' labels are counted with when ruler axes are placed beside it.
constexpr int cLeftLabelRoom = 45;
// From this many rows per pixel column on, a load reads each column's envelope instead of its rows.
constexpr int cDenseRows = 4;
// One notch of the mouse wheel narrows the time window to this part (or widens it by its inverse),
// and with Shift moves it by this part of its width.
constexpr double cWheelZoom = 0.8;
constexpr double cWheelPan = 0.1;
constexpr double cWheelNotch = 120;

double Ms(TDateTime aTime) {
    return double(aTime.MSecs());
}

TDateTime FromMs(double aMs) {
    return TDateTime::FromMSecs(std::isfinite(aMs) ? std::llround(aMs) : 0);
}

QFont TahomaFont() {
    QFont font;
    font.setFamilies({"Tahoma", "DejaVu Sans", "WenQuanYi Micro Hei"});
    font.setPixelSize(11);
    return font;
}

// Grid and minor grid of small dots four pixels apart, both shown.
void SmallDots(TChartAxis& aAxis) {
    for (TAxisGrid* grid : {&aAxis.Grid, &aAxis.MinorGrid}) {
        grid->Visible = true;
        grid->SmallDots = true;
        grid->SmallSpace = 4;
    }
}

// The paint box of the value box: shows the view's value bitmap.
class TValuePaintBox : public QWidget {
public:
    TValuePaintBox(const QPixmap* aBitmap, QWidget* aParent) : QWidget(aParent), FBitmap(aBitmap) {
        setObjectName("PaintBox1");
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawPixmap(0, 0, *FBitmap);
    }

private:
    const QPixmap* FBitmap;
};

} // namespace

TTrendView::TTrendView(TRecDocMgr* aDocMgr, QWidget* aParent)
    : TChildViewForm(aDocMgr, "Trend View", aParent) {
    FKind = cvkTrend;
    SetViewNames("TTrendView", "TrendView");
    setObjectName("TrendView");
    setFont(TahomaFont());
    resize(1034, 532);

    FChart = new TChart(this);
    FChart->setObjectName("DataCurve");
    FChart->MarginTop = 6;
    FChart->MarginBottom = 15;
    FChart->PrintMargin = 5;
    FChart->Legend.ColorFromSeries = true;
    FChart->Legend.SymbolWidth = 10;
    const QColor silver(192, 192, 192);
    TChartAxis& bottom = FChart->BottomAxis();
    bottom.DateTime = true;
    bottom.LabelsMultiLine = true;
    SmallDots(bottom);
    bottom.Grid.Visible = false;
    bottom.MinorTickCount = 0;
    bottom.TickColor = silver;
    bottom.DateOnDayChange = true;
    TChartAxis& left = FChart->LeftAxis();
    left.Automatic = false;
    left.LabelsMultiLine = true;
    left.LabelsSeparation = 5;
    SmallDots(left);
    left.MinorTickCount = 1;
    left.MinorTickLength = 3;
    left.TickLength = 5;
    left.TickColor = silver;
    FChart->RightAxis().Visible = false;
    FChart->TopAxis().Visible = false;
    FVertAxes[0] = &left;

    auto cursor = std::make_unique<TCursorTool>();
    cursor->Pen = ChartPen(QColor(255, 255, 255), 0);
    FCursor = static_cast<TCursorTool*>(FChart->AddTool(std::move(cursor)));
    auto ruler = std::make_unique<TRulerLineTool>();
    ruler->SetAxis(&left);
    ruler->AllowDrag = false;
    ruler->SetLineCount(8);
    FRulerLine = static_cast<TRulerLineTool*>(FChart->AddTool(std::move(ruler)));

    FScrollBox = new QScrollArea(FChart);
    FScrollBox->setObjectName("ScrollBox1");
    FScrollBox->setWidgetResizable(false);
    FScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FScrollBox->setGeometry(0, 0, cValueBoxWidth, cValueBoxHeight);
    FPaintBox = new TValuePaintBox(&FBmpPanel, FScrollBox);
    FScrollBox->setWidget(FPaintBox);
    FScrollBox->hide();

    FPanel1 = new QWidget(this);
    FPanel1->setObjectName("Panel1");
    FPanel1->setFixedHeight(12);
    FBarX = new TRangeBar(FPanel1);
    FBarX->setObjectName("BarX");
    FPanel2 = new QWidget(this);
    FPanel2->setObjectName("Panel2");
    FPanel2->setFixedWidth(12);
    FBarY = new TRangeBar(FPanel2);
    FBarY->setObjectName("BarY");
    FBarY->SetOptions(rboVertical | rboReverse);
    for (auto [panel, bar] : {std::pair{FPanel1, FBarX}, std::pair{FPanel2, FBarY}}) {
        auto* fill = new QVBoxLayout(panel);
        fill->setContentsMargins(0, 0, 0, 0);
        fill->addWidget(bar);
    }
    FBarX->OnChange = [this](TRangeBar*) { BarXChange(); };
    FBarY->OnChange = [this](TRangeBar*) { BarYChange(); };

    FCurveList = new TChartListBox(this);
    FCurveList->setObjectName("ChartListBox1");
    FCurveList->setFixedWidth(158);
    FCurveList->hide();
    connect(FCurveList, &TChartListBox::ChangeActive, this, &TTrendView::SyncCurveVisible);

    FCurveSetting = new QAction(Tr("&Curve Setting"), this);
    FCurveSetting->setObjectName("CurveSetting");
    FCurveSetting->setCheckable(true);
    connect(FCurveSetting, &QAction::toggled, FCurveList, &QWidget::setVisible);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(FChart, 1);
    row->addWidget(FPanel2);
    row->addWidget(FCurveList);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    layout->addWidget(FPanel1);
    layout->addLayout(row, 1);

    FChart->OnAfterDraw = [this] {
        Post(WM_TREND_LAYOUT);
        Post(WM_TREND_CURSOR);
    };
    FChart->OnBeforeDrawAxes = [this](QPainter& aPainter) {
        aPainter.fillRect(FChart->PlotRect(), ToQColor(FBackColor));
    };
    FChart->OnMouseDown = [this](Qt::MouseButton aButton, int aX, int aY) {
        ChartMouseDown(aButton, aX, aY);
    };
    FChart->OnMouseMove = [this](Qt::MouseButtons, int aX, int) { ChartMouseMove(aX); };
    FChart->OnMouseUp = [this](Qt::MouseButton, int, int) { FTracing = false; };
    FChart->OnDrawLegendSymbol = [this](QPainter& aPainter, int aSeries, const QRect& aRect) {
        DrawLegendSymbol(aPainter, aSeries, aRect);
    };
    FChart->installEventFilter(this);
    FChart->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FChart, &QWidget::customContextMenuRequested, this, &TTrendView::ShowContextMenu);
}

TTrendView::~TTrendView() = default;

QSize TTrendView::sizeHint() const {
    return QSize(1034, 532);
}

bool TTrendView::eventFilter(QObject* aWatched, QEvent* aEvent) {
    if (aWatched == FChart && aEvent->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(aEvent);
        // Shift+wheel pans; a horizontal wheel (or a system that turns Shift+wheel into one) too.
        const QPoint delta = wheel->angleDelta();
        const bool pan = (wheel->modifiers() & Qt::ShiftModifier) || (delta.y() == 0 && delta.x() != 0);
        const int notches = delta.y() != 0 ? delta.y() : delta.x();
        WheelTimeRange(int(wheel->position().x()), notches / cWheelNotch, pan);
        return true;
    }
    // The tolerances belong to the chart's size: when it changes by 5 % or more (the window is
    // maximised, say) the visible window is loaded again for the new pixels.
    if (aWatched == FChart && aEvent->type() == QEvent::Resize && !FCurves.empty()) {
        const QSize size = FChart->size();
        const auto changed = [](int aOld, int aNew) {
            return std::abs(aNew - aOld) * 20 >= std::max(aOld, 1);
        };
        if (size.width() > 0 && size.height() > 0 &&
            (changed(FTolSize.width(), size.width()) || changed(FTolSize.height(), size.height()))) {
            FTolSize = size;
            FPoints.TolY = FSpanY / size.height();
            FZoomX = 0;
            Post(WM_TREND_RANGE);
        }
    }
    return TChildViewForm::eventFilter(aWatched, aEvent);
}

TLineSeries* TTrendView::Curve(int aIndex) const {
    return FCurves[size_t(aIndex)];
}

void TTrendView::Post(QEvent::Type aType) {
    QCoreApplication::postEvent(this, new QEvent(aType));
}

bool TTrendView::event(QEvent* aEvent) {
    switch (int(aEvent->type())) {
    case WM_TREND_LAYOUT:
        LayoutValueBox();
        return true;
    case WM_TREND_CURSOR:
        MoveCursor(FX);
        return true;
    case WM_TREND_UPDATED:
        if (!FTracing)
            LayoutValueBox();
        MoveCursor(FX);
        return true;
    case WM_TREND_RANGE:
        // A burst of range changes costs one reload: the ones still waiting are dropped.
        QCoreApplication::removePostedEvents(this, WM_TREND_RANGE);
        if (DocMgr() != nullptr)
            RangeToCurve(DocMgr()->Data());
        return true;
    default:
        if (aEvent->type() == WM_LANG_CHANGED)
            FCurveSetting->setText(Tr("&Curve Setting"));
        return TChildViewForm::event(aEvent);
    }
}

// ---- the child-view contract ----

int TTrendView::GetRow() {
    return DocMgr() != nullptr ? DocMgr()->Data().TimeToRow(FX) : 0;
}

void TTrendView::SetRow(int aValue) {
    if (DocMgr() == nullptr)
        return;
    const TDateTime t = DocMgr()->Data().RowToTime(aValue);
    FX = t;
    const double w = FBarX->PosHi() - FBarX->PosLo();
    const double e = w * 0.1;
    const double x = Ms(t);
    if (x < FBarX->PosLo())
        SetTimeRange(FromMs(x - e), FromMs(x - e + w));
    else if (x > FBarX->PosHi())
        SetTimeRange(FromMs(x + e - w), FromMs(x + e));
    else
        Post(WM_TREND_CURSOR);
}

void TTrendView::SetTimeRange(TDateTime aX1, TDateTime aX2) {
    FBarX->SetPosLo(Ms(aX1));
    FBarX->SetPosHi(Ms(aX2));
    FBarX->update();
    BarXChange();
}

bool TTrendView::GetSelectRange(TDateTime& aX1, TDateTime& aX2) {
    TChildViewForm::GetSelectRange(aX1, aX2);
    aX1 = FromMs(FChart->BottomAxis().Minimum());
    aX2 = FromMs(FChart->BottomAxis().Maximum());
    return true;
}

void TTrendView::UpdateView() {
    TChildViewForm::UpdateView();
    TRecDocMgr* doc = DocMgr();
    if (doc == nullptr)
        return;
    // The window of a recording can be moved along, not resized.
    if (doc->IsReal())
        FBarX->SetOptions(FBarX->Options() | rboLoLock | rboHiLock);
    LoadChartSet();
    DataToCurve(doc->Data());
    Post(WM_TREND_UPDATED);
}

void TTrendView::WriteRow(int aRow, const TDataRow& aData) {
    // The first rows come before the recorder's refresh of the whole view.
    if (aRow <= 2)
        return;
    TRecDocMgr* doc = DocMgr();
    if (doc == nullptr)
        return;
    if (FCurves.empty()) {
        UpdateView();
        return;
    }
    const TRecFile& file = doc->Data();
    const TDateTime t = file.RowToTime(aRow);
    std::vector<double> values(aData.begin(), aData.end());
    for (size_t i = 0; i < values.size(); ++i)
        if (CurveInPercent(file, int(i)))
            values[i] = file.EUToPCT(int(i), values[i]);
    FPoints.AddRowPoints(aRow, int(values.size()), Ms(t), values.data());
    if (doc->IsRoll()) {
        // The newest 61 rows; moving the window this way keeps the points of the last load.
        const double lo = aRow > 60 ? Ms(file.RowToTime(aRow - 60)) : FChart->BottomAxis().Minimum();
        FChart->BottomAxis().SetMinMax(lo, Ms(t));
        FBarX->SetMax(Ms(t));
        FBarX->SetPosLo(lo);
        FBarX->SetPosHi(Ms(t));
        FBarX->update();
        FX = t;
        MoveCursor(t);
    }
    FChart->Invalidate();
}

void TTrendView::Copy() {
    FChart->CopyToClipboard();
}

QString TTrendView::PreviewCaption() const {
    QString caption = Tr("Trend print preview");
    const TRecDevice* device = DocMgr() != nullptr ? DocMgr()->Device() : nullptr;
    if (device != nullptr) {
        const QString port = device->Parent() != nullptr ? QStr(device->Parent()->Name()) : QString();
        caption = FormatText(Tr("%s %s "), {port, QStr(device->Name())}) + caption;
    }
    return caption;
}

void TTrendView::Print(bool aPreview) {
    TRecDocMgr* doc = DocMgr();
    if (doc == nullptr)
        return;
    const TRecFile& file = doc->Data();
    FChart->Title.Text = {QStr(file.GetDeviceName()) + " " + QString::number(file.UnitInfo().ChanNum) +
                          Tr(" Channels") + " " + QStr(DateTimeToText(FromMs(FBarX->PosLo()))) + " -- " +
                          QStr(DateTimeToText(FromMs(FBarX->PosHi())))};
    FChart->Title.Visible = true;
    FChart->Legend.Visible = true;
    if (aPreview) {
        // White paper behind the curves while the preview is open.
        const TColor back = FBackColor;
        FBackColor = RgbColor(255, 255, 255);
        FChart->Invalidate();
        {
            TChartPreview preview(FChart, PreviewCaption(), this);
            preview.exec();
        }
        FBackColor = back;
    } else if (!PrintChart(*FChart)) {
        LogMsg(cLogNoPrinter, "no printer to print the trend on", lkWarn);
    }
    FChart->Title.Visible = false;
    FChart->Legend.Visible = false;
    FChart->Invalidate();
}

// ---- loading ----

void TTrendView::LoadChartSet() {
    TIniFile& ini = AppIni();
    TChartAxis& bottom = FChart->BottomAxis();
    TChartAxis& left = FChart->LeftAxis();
    // A format stored empty (no list item chosen) labels the time the way the default does.
    const std::string format = ini.ReadString(cSect, "X_Axis", "hh:mm:ss");
    bottom.DateTimeFormat = QStr(format.empty() ? std::string("hh:mm:ss") : format);
    bottom.DayFormat = Tr("yyyy-mm-dd");
    bottom.Grid.DrawEvery = ini.ReadInteger(cSect, "X_Grid_Every", 1);
    bottom.MinorTickCount = std::max(ini.ReadInteger(cSect, "X_Grid_Minor", 0), 0);
    const QColor grid = ToQColor(TColor(ini.ReadInteger(cSect, "GridColor", 0x8000)));
    const bool gridVisible = ini.ReadBool(cSect, "GridVisible", true);
    bottom.Grid.Color = bottom.MinorGrid.Color = grid;
    bottom.Grid.Visible = bottom.MinorGrid.Visible = gridVisible;
    left.Grid.DrawEvery = ini.ReadInteger(cSect, "Y_Grid_Every", 1);
    left.MinorTickCount = std::max(ini.ReadInteger(cSect, "Y_Grid_Minor", 0), 0);
    left.Grid.Color = left.MinorGrid.Color = grid;
    left.Grid.Visible = left.MinorGrid.Visible = gridVisible;

    FChart->MarginLeft = 3;
    FChart->MarginRight = 3;
    FChart->RemoveAllCustomAxes();
    for (int i = 0; i < TKroCfg::cRulerCount; ++i) {
        const TCfgRuler& ruler = DisplayCfg().Ruler(i);
        TChartAxis* axis = FChart->AddCustomAxis();
        FVertAxes[size_t(i) + 1] = axis;
        axis->Visible = ruler.Enable;
        axis->SetOtherSide(ruler.LocRight);
        axis->Inverted = ruler.Invert;
        axis->Automatic = false;
        axis->SetMinMax(ruler.Min, ruler.Max);
        axis->Grid.Visible = false;
        axis->MinorTickCount = 0;
        axis->Title = QString("[%1]").arg(i + 1);
        axis->Increment = ruler.Increment();
        if (!ruler.Enable)
            continue;
        // The first enabled ruler on a side stands next to the plot, each further one outside it.
        if (ruler.LocRight) {
            axis->PositionPx = -FChart->MarginRight;
            FChart->MarginRight += ruler.Width;
        } else {
            axis->PositionPx = -FChart->MarginLeft - cLeftLabelRoom;
            FChart->MarginLeft += ruler.Width;
        }
    }
    for (int i = 0; i < TKroCfg::cLineCount; ++i) {
        const TCfgLine& line = DisplayCfg().Line(i);
        const TPenStyle style =
            line.Style >= psSolid && line.Style <= psAlternate ? TPenStyle(line.Style) : psSolid;
        FRulerLine->SetLine(i, line.Visible, line.Value, style, line.Color);
    }
    FBackColor = TColor(ini.ReadInteger(cSect, "BackColor", 0));
    FChart->Invalidate();
}

bool TTrendView::CurveInPercent(const TRecFile& aFile, int aIdx) const {
    if (FY_EU)
        return false;
    const TRecChan* chan = aFile.GetRecChan(aIdx);
    return chan != nullptr && chan->Axis() == 0;
}

void TTrendView::DataToCurve(const TRecFile& aFile) {
    FChart->RemoveAllSeries();
    FCurves.clear();
    const int n = aFile.ChanCount();
    if (n == 0 || aFile.RowCount() == 0)
        return;
    // The chart's size gives the tolerances, also before the window is shown.
    for (QWidget* w : {static_cast<QWidget*>(this), FPanel1, FPanel2})
        if (QLayout* l = w->layout())
            l->activate();

    TDateTime start, end;
    try {
        start = aFile.GetStartTime();
        end = aFile.GetEndTime();
        // A header whose end is not after its start would give the time axis no extent and the
        // decimation no pixel: the last row's time (at least a second) ends the axis instead.
        if (end <= start)
            end = std::max(aFile.RowToTime(aFile.RowCount() - 1), start.AddSeconds(1));
    } catch (const EConvertError& e) {
        // Rows without valid times cannot be placed on a time axis: the chart stays empty.
        LogMsg(cLogBadTimes, e.what(), lkWarn);
        return;
    }
    for (int i = 0; i < n; ++i) {
        const TRecChan& chan = *aFile.GetRecChan(i);
        const TChanInfo& info = chan.Info();
        auto curve = std::make_unique<TLineSeries>();
        const QString name = QStr(chan.ChName());
        curve->Title = name;
        const TColor colour =
            info.LineColor == FBackColor ? CurveColors()[size_t(i % cCurveColorCount)] : info.LineColor;
        curve->Color = ToQColor(colour);
        curve->PenWidth = info.LineX;
        curve->SetActive(info.Display == 1);
        curve->XValuesDateTime = true;
        curve->Clickable = false;
        // A channel of a ruler axis is drawn against it; any other axis number means the main axis.
        if (info.Axis >= 1 && info.Axis <= TKroCfg::cRulerCount) {
            TChartAxis* axis = FVertAxes[info.Axis];
            curve->SetVertAxis(axis);
            axis->Title += " " + name;
        }
        FCurves.push_back(static_cast<TLineSeries*>(FChart->AddSeries(std::move(curve))));
    }

    const int width = std::max(FChart->width(), 1), height = std::max(FChart->height(), 1);
    FBarX->InitRange(Ms(end), Ms(start), Ms(end), Ms(start));
    // Zooming in stops at a window of three rows, however long the file.
    FBarX->SetMinSpan(std::min(2.0 * std::max(aFile.RecInterval(), 1) * 1000, Ms(end) - Ms(start)));
    FChart->BottomAxis().SetMinMax(Ms(start), Ms(end));
    FPoints.TolX = (Ms(end) - Ms(start)) / width;

    double lo = 0, hi = 100;
    aFile.CalcChansRange(lo, hi);
    FChart->LeftAxis().SetMinMax(lo, hi);
    // A fixed range without extent (Y_Min equal to Y_Max) draws every value on one pixel row:
    // the points then only need to keep one per pixel column.
    FSpanY = hi != lo ? std::fabs(hi - lo) : std::numeric_limits<double>::infinity();
    FPoints.TolY = FSpanY / height;
    FTolSize = QSize(width, height);
    FBarY->InitRange(hi, lo, hi, lo);
    FChart->UpdateLayout();

    FX = start;
    SyncCurveVisible();

    FY_EU = AppIni().ReadBool(cSect, "Y_EU", true);
    // Break samples are recognised and drawn in the unit of their curve (percent on the main axis
    // in percent mode), so they land at the raw-zero level whatever the unit.
    std::vector<double> breaks(static_cast<size_t>(n)), zeros(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        double brk = aFile.RawToEU(i, 0xFFFF);
        if (aFile.Version() != 1)
            brk += 1; // no sample of a file without break code matches
        double zero = aFile.RawToEU(i, 0);
        if (CurveInPercent(aFile, i)) {
            brk = aFile.EUToPCT(i, brk);
            zero = aFile.EUToPCT(i, zero);
        }
        breaks[size_t(i)] = brk;
        zeros[size_t(i)] = zero;
    }
    FPoints.Reset(FCurves, std::move(breaks), std::move(zeros));

    FCurveList->SetChart(FChart);
    FZoomX = 0;
    // A view on the screen may still be taking its place (a new view is shown maximised right after
    // it is filled): its load waits for the event loop and so happens once, for its final size.
    // A hidden view loads at once.
    if (isVisible())
        Post(WM_TREND_RANGE);
    else
        RangeToCurve(aFile);
}

void TTrendView::RangeToCurve(const TRecFile& aFile) {
    const int rows = aFile.RowCount();
    if (rows < 2 || FCurves.empty())
        return;
    int lo = aFile.TimeToRow(FromMs(FBarX->PosLo()));
    int hi = aFile.TimeToRow(FromMs(FBarX->PosHi()));
    if (hi < lo)
        std::swap(lo, hi);
    const double zoom = double(rows) / (double(hi) - lo + 1);
    const double ratio = FZoomX / zoom;
    if (ratio > 0.95 && ratio < 1.05)
        return;
    QElapsedTimer elapsed;
    elapsed.start();
    FZoomX = zoom;
    for (TLineSeries* curve : FCurves)
        curve->Clear();
    FPoints.TolX = (FBarX->PosHi() - FBarX->PosLo()) / std::max(width(), 1);
    // The pixel columns of the plot as the chart lays itself out for the new window.
    FChart->UpdateLayout();
    const TChartAxis& bottom = FChart->BottomAxis();
    const int columns = std::abs(bottom.IEndPos() - bottom.IStartPos()) + 1;
    if (double(hi) - lo + 1 > double(cDenseRows) * columns)
        LoadColumns(aFile, lo, hi);
    else
        aFile.IterateData([this](int aRow, int aLen, TDateTime aX,
                                 const double* aYs) { FPoints.AddRowPoints(aRow, aLen, Ms(aX), aYs); },
                          lo, hi, 1, FY_EU);
    ++FLoadCount;
    FChart->Invalidate();
    LogMsg(cLogRangeToCurve, "DataToCruve elapsed " + std::to_string(elapsed.elapsed()), lkInfo);
}

void TTrendView::LoadColumns(const TRecFile& aFile, int aLo, int aHi) {
    const TChartAxis& bottom = FChart->BottomAxis();
    const int64_t ms0 = aFile.RowToTime(aLo).MSecs(), stepMs = int64_t(aFile.RecInterval()) * 1000;
    const auto x = [&](int aRow) { return double(ms0 + (aRow - aLo) * stepMs); };
    const auto column = [&](int aRow) { return TLineSeries::ColumnOf(bottom, x(aRow)); };
    const auto rows = [&](int aFirst, int aLast) {
        aFile.IterateData(
            [this](int, int aLen, TDateTime aX, const double* aYs) { FPoints.AddRow(aLen, Ms(aX), aYs); },
            aFirst, aLast, 1, FY_EU);
    };
    TRowEnvelope env;
    if (!aFile.RowEnvelope(aLo, aLo, FY_EU, env))
        return;
    const int len = int(env.FirstYs.size());
    // The load begins as a walk over its rows begins: with the step from the last point plotted.
    FPoints.StepIn(len, x(aLo), env.FirstYs.data());

    // A row beyond an end of the time window (its ends lie between rows) is drawn on its own, as the
    // chart draws the one point beyond each end of the window.
    int first = aLo, last = aHi;
    if (x(first) < bottom.Minimum()) {
        rows(first, first);
        ++first;
    }
    const bool beyond = last >= first && x(last) > bottom.Maximum();
    if (beyond)
        --last;
    for (int a = first; a <= last;) {
        // The last row of a's column: the columns of the rows never go back.
        const long long c = column(a);
        int e = a;
        for (int hi = last; e < hi;) {
            const int mid = e + (hi - e + 1) / 2;
            if (column(mid) == c)
                e = mid;
            else
                hi = mid - 1;
        }
        if (e - a + 1 <= 4) {
            rows(a, e); // the chart draws a column of so few points point by point
        } else if (aFile.RowEnvelope(a, e, FY_EU, env, e + 1 + (e - a))) {
            FPoints.AddColumn(len, x(a), env.FirstYs.data(), env.MinYs.data(), env.MaxYs.data(), x(e),
                              env.LastYs.data());
        }
        a = e + 1;
    }
    if (beyond)
        rows(aHi, aHi);
}

// ---- range bars ----

void TTrendView::BarXChange() {
    FChart->BottomAxis().SetMinMax(FBarX->PosLo(), FBarX->PosHi());
    FChart->Invalidate();
    TRecDocMgr* doc = DocMgr();
    // Roll mode follows the window: on while it touches the newest row, off when moved away.
    if (doc != nullptr && doc->IsReal())
        doc->SetIsRoll(FBarX->Max() - FBarX->PosHi() < 1.5);
    if (!FBarX->Moving())
        FZoomX = 0;
    Post(WM_TREND_RANGE);
}

void TTrendView::WholeRange() {
    SetTimeRange(FromMs(FBarX->Min()), FromMs(FBarX->Max()));
}

void TTrendView::WheelTimeRange(int aX, double aSteps, bool aPan) {
    if (FCurves.empty() || aSteps == 0)
        return;
    const TTimeSpan window{FBarX->PosLo(), FBarX->PosHi()}, whole{FBarX->Min(), FBarX->Max()};
    const TRangeBarOptions options = FBarX->Options();
    TTimeSpan next;
    if (aPan) {
        if (options & rboPanLock)
            return;
        next = PanTimeSpan(window, whole, -aSteps * cWheelPan * window.Width());
    } else {
        if (options & (rboLoLock | rboHiLock))
            return;
        next = ZoomTimeSpan(window, whole, FChart->BottomAxis().CalcPosPoint(aX),
                            std::pow(cWheelZoom, aSteps), FBarX->MinSpan());
    }
    if (next.Lo == window.Lo && next.Hi == window.Hi)
        return;
    FBarX->SetPosLo(next.Lo);
    FBarX->SetPosHi(next.Hi);
    FBarX->update();
    BarXChange();
}

void TTrendView::BarYChange() {
    FChart->LeftAxis().SetMinMax(FBarY->PosLo(), FBarY->PosHi());
    FChart->Invalidate();
}

// ---- curves ----

void TTrendView::SetAllCurveVisible(bool aValue) {
    FShowIdx = -1;
    for (TLineSeries* curve : FCurves)
        curve->SetActive(aValue);
    SyncCurveVisible();
}

void TTrendView::SetGroupCurveVisible(bool aPrior) {
    const int n = int(FCurves.size());
    if (n == 0)
        return;
    int s;
    if (FShowIdx < 0) {
        s = aPrior ? std::max(n - 4, 0) : 0;
    } else if (aPrior) {
        const int v = FShowIdx + n - 4;
        s = (v > 0 ? v : 0) % n;
    } else {
        s = (FShowIdx + n + 4) % n;
    }
    FShowIdx = s;
    for (TLineSeries* curve : FCurves)
        curve->SetActive(false);
    // The group runs on from curve 0 after the last one.
    for (int k = 0; k < 4; ++k)
        FCurves[size_t((s + k) % n)]->SetActive(true);
    SyncCurveVisible();
}

void TTrendView::ToggleCurveSetting() {
    FCurveSetting->toggle();
}

void TTrendView::SyncCurveVisible() {
    TRecDocMgr* doc = DocMgr();
    int count = 0;
    for (size_t i = 0; i < FCurves.size(); ++i) {
        const bool shown = FCurves[i]->Active();
        // The change stays in memory: the curves and the channels agree until the file reloads.
        if (doc != nullptr)
            if (TRecChan* chan = doc->Data().GetRecChan(int(i)); chan != nullptr && chan->Visible() != shown)
                chan->SetVisible(shown);
        if (shown)
            ++count;
    }
    FVisibleCount = count;
    LayoutValueBox();
    Post(WM_TREND_CURSOR);
}

// ---- cursor and value box ----

void TTrendView::ChartMouseDown(Qt::MouseButton aButton, int aX, int) {
    if (aButton != Qt::LeftButton)
        return;
    FX = FromMs(FChart->BottomAxis().CalcPosPoint(aX));
    FTracing = true;
    Post(WM_TREND_CURSOR);
}

void TTrendView::ChartMouseMove(int aX) {
    if (!FTracing)
        return;
    FX = FromMs(FChart->BottomAxis().CalcPosPoint(aX));
    Post(WM_TREND_CURSOR);
}

void TTrendView::MoveCursor(TDateTime aX) {
    FX = aX;
    const TChartAxis& bottom = FChart->BottomAxis();
    const double x = Ms(aX);
    FScrollBox->setVisible(!FCurves.empty() && x >= bottom.Minimum() && x <= bottom.Maximum());
    // The box keeps to the half of the plot away from the cursor.
    const int left = x >= (bottom.Minimum() + bottom.Maximum()) / 2 ? bottom.IStartPos()
                                                                    : bottom.IEndPos() - FScrollBox->width();
    if (left != FScrollBox->x())
        FScrollBox->move(left, FScrollBox->y());
    DrawValueBox();
    FCursor->Pen.setColor(QColor(255, 255, 255));
    FCursor->SetXValue(x);
    FPaintBox->update();
}

void TTrendView::LayoutValueBox() {
    const TChartAxis& left = FChart->LeftAxis();
    const int top = left.CalcPos(left.Maximum());
    const int paintHeight = (FVisibleCount + 2) * cLineHeight;
    const int boxHeight = std::max(std::min(paintHeight + 4, left.CalcPos(left.Minimum()) - top), 0);
    if (top != FScrollBox->y())
        FScrollBox->move(FScrollBox->x(), top);
    if (boxHeight == FScrollBox->height() && paintHeight == FPaintBox->height())
        return;
    FScrollBox->resize(cValueBoxWidth, boxHeight);
    const int frame = 2 * FScrollBox->frameWidth();
    const int bar = paintHeight + frame > boxHeight ? FScrollBox->verticalScrollBar()->sizeHint().width() : 0;
    FPaintBox->resize(std::max(cValueBoxWidth - frame - bar, 1), std::max(paintHeight, 1));
    FBmpPanel = QPixmap(FPaintBox->size());
    FBmpPanel.fill(palette().color(QPalette::Button));
}

void TTrendView::DrawValueBox() {
    TRecDocMgr* doc = DocMgr();
    if (doc == nullptr || FCurves.empty() || FBmpPanel.isNull())
        return;
    try {
        const TRecFile& file = doc->Data();
        QPainter p(&FBmpPanel);
        p.fillRect(FBmpPanel.rect(), palette().color(QPalette::Button));
        p.setFont(TahomaFont());
        const int w = FBmpPanel.width();
        p.setPen(Qt::black);
        p.drawText(QRect(0, 1, w, cLineHeight), Qt::AlignHCenter | Qt::AlignTop, QStr(file.GetDeviceName()));
        p.drawText(QRect(0, 17, w, cLineHeight), Qt::AlignHCenter | Qt::AlignTop, QStr(DateTimeToText(FX)));
        const int row = file.TimeToRow(FX);
        // A cursor past the last row (a file whose end time lies beyond its rows) has no values.
        const bool hasRow = row >= 0 && row < file.RowCount();
        int y = 16;
        for (size_t i = 0; i < FCurves.size(); ++i) {
            const TLineSeries& curve = *FCurves[i];
            if (!curve.Active())
                continue;
            y += cLineHeight;
            p.setPen(QColor(128, 128, 128));
            p.drawLine(0, y, w, y);
            p.fillRect(QRect(QPoint(2, y + 2), QPoint(14, y + 14)), curve.Color);
            char number[16];
            std::snprintf(number, sizeof number, "%.2d", int(i) + 1);
            p.setPen(curve.Color);
            p.drawText(QRect(16, y + 1, 24, 15), Qt::AlignLeft | Qt::AlignTop, number);
            const TRecChan* chan = file.GetRecChan(int(i));
            const std::string value = hasRow ? file.GetCellz(row, int(i)) : std::string("---");
            const QString text = QStr(chan->ChName()) + ": " + QStr(value) + " " + QStr(chan->ChUnit());
            p.setPen(hasRow && file.IsAlarm(row, int(i)) ? QColor(255, 0, 0) : QColor(0, 0, 0));
            p.drawText(QRect(40, y + 1, w - 40, 15), Qt::AlignLeft | Qt::AlignTop, text);
        }
    } catch (const std::exception& e) {
        ViewHost().Notify(QStr(e.what()));
    }
}

void TTrendView::DrawLegendSymbol(QPainter& aPainter, int aSeries, const QRect& aRect) {
    if (aSeries < 0 || aSeries >= FChart->SeriesCount())
        return;
    const QRect square(aRect.left(), aRect.center().y() - 6, 13, 13);
    aPainter.fillRect(square, FChart->Series(aSeries)->Color);
}

// ---- context menu ----

void TTrendView::ShowContextMenu(const QPoint& aPos) {
    QMenu menu(this);
    const auto command = [&](TViewCmd aCmd) {
        if (QAction* action = ViewHost().Command(aCmd))
            menu.addAction(action);
    };
    for (TViewCmd cmd : {vcViewDataGrid, vcViewSumData, vcViewFileInfo, vcFileExport})
        command(cmd);
    menu.addSeparator();
    command(vcEditRangeSet);
    menu.addSeparator();
    command(vcEditCopy);
    command(vcEditSelectAll);
    menu.addSeparator();
    menu.addAction(FCurveSetting);
    for (TViewCmd cmd : {vcCurveShowAll, vcCurveHideAll, vcCurvePriorX, vcCurveNextX})
        command(cmd);
    menu.exec(FChart->mapToGlobal(aPos));
}
