/*
 * Draws per-channel readout boxes and arranges them in a scrolling grid. A TChanBoxStyle holds one
 * font and colour per text item plus a frame pen, and TChanBox keeps the item texts and background
 * and draws each text into a rectangle. TChanValBox shows a channel's value as digits through the
 * OnValChanged callback it installs on the channel, and it removes that callback when it is
 * rebound or destroyed while the channel still exists. TChanBarBox shows a value as a bar against
 * the channel's range, with geometry from BarBoxLayout. TChanBoxArea places boxes in rows and
 * columns from CalcGrid and calls its resize hook so the owner can lay them out again.
 */
#include "uChanBox.h"

#include "uAppUtils.h"
#include "uChartTypes.h"
#include "uGuiText.h"
#include "uRecChan.h"
#include "uRecFile.h"
#include "uRecView.h"

#include <QFontMetrics>
#include <QLine>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace {

const QColor cCream(255, 251, 240);
const QColor cBarColor(102, 68, 136);
constexpr int cDefaultFontSize = 16;
constexpr int cValueFontSize = 48;
// Value changes this small do not repaint a bar box; a scale narrower than this is widened.
constexpr double cMinChange = 0.00001;

// The rectangle from (aLeft, aTop) to (aRight, aBottom), right and bottom excluded.
QRect Span(int aLeft, int aTop, int aRight, int aBottom) {
    return QRect(aLeft, aTop, aRight - aLeft, aBottom - aTop);
}

// The outline of aRect on its own border pixels.
void FrameRect(QPainter& aPainter, const QRect& aRect) {
    aPainter.setBrush(Qt::NoBrush);
    aPainter.drawRect(aRect.adjusted(0, 0, -1, -1));
}

QFont BoxFont(int aPointSize) {
    QFont font;
    // The recorders' own face where the system has it, else a face with the Chinese characters.
    font.setFamilies(
        {"微软雅黑", "Microsoft YaHei", "WenQuanYi Micro Hei", "Noto Sans CJK SC", "DejaVu Sans"});
    font.setPointSize(aPointSize);
    return font;
}

} // namespace

// ---- style ----

TChanBoxStyle::TChanBoxStyle() : FPen(Qt::white) {
    // Every item starts in the default face and cream; only the value is then made white and
    // larger.
    Init(cDefaultFontSize);
    FFonts[cbiValue].Color = Qt::white;
    FFonts[cbiValue].Font.setPointSize(cValueFontSize);
}

// Overwrites every item, the value included, with the same face, size and cream colour.
void TChanBoxStyle::Init(int aFontSize) {
    for (TBoxFont& font : FFonts)
        font = TBoxFont{BoxFont(aFontSize), cCream};
}

// ---- box ----

TChanBox::TChanBox(QWidget* aParent) : QWidget(aParent) {
    // The box paints all of itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// An equal text returns before update(), so repeated identical texts cost no repaint.
void TChanBox::SetTexts(TChanBoxItem aItem, const QString& aText) {
    if (FTexts[aItem] == aText)
        return;
    FTexts[aItem] = aText;
    update();
}

void TChanBox::SetBackColor(TColor aColor) {
    if (FBackColor == aColor)
        return;
    FBackColor = aColor;
    update();
}

// aAlign picks the horizontal placement: 0 left, 1 centred, any other value right. Nothing is
// drawn for an empty text or without a style, the value turns red while alarming, and the
// rectangle is inset 2 px on every side.
void TChanBox::DrawItemText(QPainter& aPainter, const QRect& aRect, TChanBoxItem aItem, int aAlign) const {
    const QString& text = FTexts[aItem];
    if (text.isEmpty() || FStyle == nullptr)
        return;
    const TBoxFont& font = FStyle->Fonts(aItem);
    aPainter.setFont(font.Font);
    aPainter.setPen(aItem == cbiValue && FAlarming ? QColor(Qt::red) : font.Color);
    QRect r = aRect.adjusted(2, 2, -2, -2);
    const QFontMetrics metrics(font.Font);
    // Centred by hand: the text's height first, then the top moves down by half the rest (a text
    // taller than its place keeps its top where the halving puts it).
    r.setTop(r.top() + (r.height() - metrics.height()) / 2);
    const Qt::Alignment horizontal = aAlign == 0   ? Qt::AlignLeft
                                     : aAlign == 1 ? Qt::AlignHCenter
                                                   : Qt::AlignRight;
    // One line, "&" and tabs as they are; the box's own texts are short, a long one is elided.
    aPainter.drawText(r, int(horizontal | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip),
                      metrics.elidedText(text, Qt::ElideRight, std::max(r.width(), 0)));
}

// ---- digit box ----

TChanValBox::TChanValBox(QWidget* aParent) : TChanBox(aParent) {
    resize(296, 153);
}

// Unhooks the channel's callback so it no longer calls into this destroyed box, but only when
// ChanAlive finds the channel still held by an open document.
TChanValBox::~TChanValBox() {
    if (FChan != nullptr && ChanAlive())
        FChan->OnValChanged = nullptr;
}

// Without a document the channel is taken as alive; otherwise the document must still be in
// RecDocs() and hold FChan among its channels, so a channel gone with its document is never
// touched.
bool TChanValBox::ChanAlive() const {
    if (FDoc == nullptr)
        return true;
    const std::vector<TRecDocMgr*>& docs = RecDocs();
    if (std::find(docs.begin(), docs.end(), FDoc) == docs.end())
        return false;
    const TRecFile& file = FDoc->Data();
    for (int i = 0; i < file.ChanCount(); ++i)
        if (file.GetRecChan(i) == FChan)
            return true;
    return false;
}

// The old channel's callback is released before rebinding, and the new callback captures this box,
// which is why the destructor must clear it. Name and unit are set here; the value arrives later
// through ValueChanged.
void TChanValBox::SetChan(TRecChan* aChan) {
    if (FChan != nullptr && FChan != aChan && ChanAlive())
        FChan->OnValChanged = nullptr;
    FChan = aChan;
    if (aChan == nullptr)
        return;
    aChan->OnValChanged = [this](const std::string& aVal, bool aAlarm) { ValueChanged(QStr(aVal), aAlarm); };
    SetTexts(cbiName, QStr(aChan->ChName()));
    SetTexts(cbiUnit, QStr(aChan->ChUnit()));
}

// Repaints only when the text or the alarm state changed; FTexts is written directly because
// SetTexts does not track the alarm.
void TChanValBox::ValueChanged(const QString& aText, bool aAlarm) {
    if (FTexts[cbiValue] == aText && FAlarming == aAlarm)
        return;
    FTexts[cbiValue] = aText;
    FAlarming = aAlarm;
    update();
}

// The client, inset 1 px, is cut into quarters of its height: the value fills the middle half,
// name and device share the top quarter left and right of the midline, sum and unit the bottom
// one. For a 296 by 153 box the inner height 151 gives quarter 37, so the value covers rows 38 to
// 114.
std::array<QRect, cChanBoxItems> DigitBoxTextRects(const QRect& aClient) {
    const QRect r = aClient.adjusted(1, 1, -1, -1);
    const int left = r.x(), top = r.y(), right = r.x() + r.width(), bottom = r.y() + r.height();
    const int midX = left + r.width() / 2;
    const int quarter = r.height() / 4;
    std::array<QRect, cChanBoxItems> rects;
    rects[cbiValue] = Span(left, top + quarter, right, bottom - quarter);
    rects[cbiName] = Span(left, top, midX, top + quarter);
    rects[cbiDevice] = Span(midX, top, right, top + quarter);
    rects[cbiUnit] = Span(midX, bottom - quarter, right, bottom);
    rects[cbiSum] = Span(left, bottom - quarter, midX, bottom);
    return rects;
}

void TChanValBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), ToQColor(FBackColor));
    QPen pen = FStyle != nullptr ? FStyle->Pen() : QPen(Qt::white);
    if (FAlarming)
        pen.setColor(Qt::red);
    p.setPen(pen);
    FrameRect(p, rect().adjusted(1, 1, -1, -1));
    const std::array<QRect, cChanBoxItems> rects = DigitBoxTextRects(rect());
    DrawItemText(p, rects[cbiValue], cbiValue, 1);
    DrawItemText(p, rects[cbiName], cbiName, 0);
    DrawItemText(p, rects[cbiDevice], cbiDevice, 2);
    DrawItemText(p, rects[cbiUnit], cbiUnit, 2);
    DrawItemText(p, rects[cbiSum], cbiSum, 0);
}

// ---- bar box ----

TChanBarBox::TChanBarBox(QWidget* aParent) : TChanBox(aParent) {
    resize(194, 293);
}

// The channel's maximum becomes the sum text above the frame and its minimum the device text below
// it, each formatted with the matching point field of the channel info.
void TChanBarBox::SetChan(TRecChan* aChan) {
    FChan = aChan;
    if (aChan == nullptr)
        return;
    aChan->GetRange(FMin, FMax);
    SetTexts(cbiSum, QStr(FormatDecimals(aChan->Info().Range_point, FMax)));
    SetTexts(cbiDevice, QStr(FormatDecimals(aChan->Info().Low_point, FMin)));
    SetTexts(cbiName, QStr(aChan->ChName()));
    SetTexts(cbiUnit, QStr(aChan->ChUnit()));
}

// Changes of at most cMinChange are skipped only once a value text exists, so the first value
// always shows. The alarm state comes from the channel; without a channel the bare number is
// printed.
void TChanBarBox::SetValue(double aValue) {
    if (std::fabs(FValue - aValue) <= cMinChange && !FTexts[cbiValue].isEmpty())
        return;
    FValue = aValue;
    if (FChan != nullptr) {
        FTexts[cbiValue] = QStr(FChan->PvToStr(aValue));
        FAlarming = FChan->IsAlarm(aValue);
    } else {
        FTexts[cbiValue] = QString::number(aValue);
    }
    update();
}

TBarBoxLayout BarBoxLayout(const QRect& aClient, const std::array<int, cChanBoxItems>& aHeights, double aMin,
                           double aMax, double aValue) {
    TBarBoxLayout out;
    const QRect r = aClient.adjusted(2, 2, -2, -2);
    out.Outline = r;
    const int left = r.x(), top = r.y(), right = r.x() + r.width(), bottom = r.y() + r.height();
    const int third = r.width() / 3;
    const int hValue = aHeights[cbiValue], hName = aHeights[cbiName], hDevice = aHeights[cbiDevice];
    const int hUnit = aHeights[cbiUnit], hSum = aHeights[cbiSum];

    // The frame is the middle third of the width, between the sum text at the top and the device
    // and value texts at the bottom.
    const int frameLeft = left + third, frameRight = frameLeft + third;
    const int frameTop = top + hSum + 6, frameBottom = bottom - hValue - hDevice - 4;
    out.Frame = Span(frameLeft, frameTop, frameRight, frameBottom);
    const int hb = frameBottom - frameTop;

    // A zero or inverted range is widened to cMinChange so the division below stays finite.
    if (aMax - aMin < cMinChange)
        aMax = aMin + cMinChange;
    // Not clamped: below the scale there is no bar, above it the bar rises out of its frame. Halves
    // round to even.
    double level = std::nearbyint(frameBottom - hb * (aValue - aMin) / (aMax - aMin));
    if (!std::isfinite(level))
        level = frameBottom; // no number: no bar
    // The bar starts a pixel below level and ends a pixel above the frame bottom. With frameBottom
    // 200, hb 100, range 0 to 50 and value 25, level is 150 and the bar covers rows 151 to 198. A
    // value under the minimum puts level below the frame, and the clamp then gives an empty bar;
    // the negative bound keeps the int conversion defined.
    const double barTop = std::clamp(level + 1, double(-0x3FFFFFFF), double(frameBottom - 1));
    out.Bar = Span(frameLeft + 1, int(barTop), frameRight - 1, frameBottom - 1);

    const int tickX = frameRight - 1;
    // Nine ticks split the frame into tenths at whole steps of hb/10, drawn leftward from its
    // right inner edge; the middle one is twice as long.
    for (int k = 1; k <= 9; ++k) {
        const int y = frameTop + k * (hb / 10);
        const int length = k == 5 ? 20 : 10;
        out.Ticks[size_t(k - 1)] = QLine(tickX - length + 1, y, tickX, y);
    }

    // Name and unit stack in the left third, the sum sits above the frame, and device and value
    // span the full width at the bottom, with the value lowest.
    out.TextRects[cbiSum] = Span(frameLeft, top + 4, frameRight, top + hSum + 3);
    out.TextRects[cbiDevice] = Span(left, bottom - hValue - 1 - hDevice, right, bottom - hValue - 1);
    out.TextRects[cbiValue] = Span(left, bottom - hValue, right, bottom);
    out.TextRects[cbiName] = Span(left + 4, top + 4, left + third, top + hName + 4);
    out.TextRects[cbiUnit] = Span(left + 4, top + hName + 4, left + third, top + hName + 4 + hUnit);
    return out;
}

void TChanBarBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    std::array<int, cChanBoxItems> heights{};
    for (int i = 0; i < cChanBoxItems; ++i) {
        const QFont font = FStyle != nullptr ? FStyle->Fonts(TChanBoxItem(i)).Font : this->font();
        const QFontMetrics metrics(font);
        // An empty text is measured as one line, so the bar keeps its place until the first value.
        const QString& text = FTexts[size_t(i)];
        // Each height is measured in the item's own font with word wrap over the whole box, so
        // BarBoxLayout leaves room for texts that wrap.
        heights[size_t(i)] =
            text.isEmpty() ? metrics.height() : metrics.boundingRect(rect(), Qt::TextWordWrap, text).height();
    }
    const TBarBoxLayout layout = BarBoxLayout(rect(), heights, FMin, FMax, FValue);
    p.fillRect(rect(), ToQColor(FBackColor));
    p.setPen(FStyle != nullptr ? FStyle->Pen() : QPen(Qt::white));
    FrameRect(p, layout.Outline);
    if (!layout.Bar.isEmpty())
        p.fillRect(layout.Bar, cBarColor);
    FrameRect(p, layout.Frame);
    for (const QLine& tick : layout.Ticks)
        p.drawLine(tick);
    DrawItemText(p, layout.TextRects[cbiSum], cbiSum, 1);
    DrawItemText(p, layout.TextRects[cbiDevice], cbiDevice, 1);
    DrawItemText(p, layout.TextRects[cbiValue], cbiValue, 1);
    DrawItemText(p, layout.TextRects[cbiName], cbiName, 0);
    DrawItemText(p, layout.TextRects[cbiUnit], cbiUnit, 0);
}

// ---- grid ----

TBoxGrid CalcGrid(int aCount, int aPitch, int aDefHeight, int aClientWidth, int aClientHeight,
                  int aScrollBar) {
    TBoxGrid grid;
    const int avail = aClientWidth - aScrollBar - 4;
    // Columns are first what the pitch allows in the width less the scroll bar and 4 px. Rows are
    // then derived and columns recomputed to balance them: 4 boxes with room for 3 columns make 2
    // rows, then 2 columns.
    grid.Cols = aPitch > 0 ? avail / aPitch : 0;
    if (grid.Cols <= 0)
        grid.Cols = 1;
    if (aCount <= 0)
        return grid;
    grid.Rows = (aCount + grid.Cols - 1) / grid.Cols;
    grid.Cols = (aCount + grid.Rows - 1) / grid.Rows;
    grid.Width = avail / grid.Cols - 2;
    grid.Height = aDefHeight;
    // Boxes grow only when each row's share of the height beats the default: 600 px over 2 rows
    // gives 300, so boxes are 296 high; otherwise they keep aDefHeight and the area scrolls.
    if (aDefHeight < aClientHeight / grid.Rows)
        grid.Height = aClientHeight / grid.Rows - 4;
    return grid;
}

TChanBoxArea::TChanBoxArea(int aPitch, int aDefHeight, QWidget* aParent)
    : QScrollArea(aParent), FPitch(aPitch), FDefHeight(aDefHeight) {
    setObjectName("ScrollBox1");
    setFrameShape(QFrame::NoFrame);
    // The container is not resized by the area; Layout sizes it, so only vertical scrolling
    // occurs.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    auto* container = new QWidget;
    container->setObjectName("Boxes");
    setWidget(container);
}

int TChanBoxArea::ScrollBarRoom() const {
    // The vertical scroll bar's width from the style, which CalcGrid reserves whether or not the
    // bar shows.
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

TBoxGrid TChanBoxArea::Layout(const std::vector<TChanBox*>& aBoxes) {
    // An empty list collapses the container and returns a default grid.
    if (aBoxes.empty()) {
        widget()->resize(0, 0);
        return {};
    }
    const int count = int(aBoxes.size());
    const TBoxGrid grid = CalcGrid(count, FPitch, FDefHeight, width(), height(), ScrollBarRoom());
    const int w = std::max(grid.Width, 1), h = std::max(grid.Height, 1);
    // Boxes fill each row left to right with a 1 px gap and at least 1 px of size; the container
    // is then made just large enough for every row.
    for (int i = 0; i < count; ++i)
        aBoxes[size_t(i)]->setGeometry((i % grid.Cols) * (w + 1), (i / grid.Cols) * (h + 1), w, h);
    widget()->resize(grid.Cols * (w + 1), grid.Rows * (h + 1));
    return grid;
}

void TChanBoxArea::resizeEvent(QResizeEvent* aEvent) {
    // The base class handles the resize first, so FOnResized sees the new width and height when it
    // lays out again.
    QScrollArea::resizeEvent(aEvent);
    if (FOnResized)
        FOnResized();
}
