// The channel boxes: where a digit box and a bar box draw, the bar on its scale, the texts from the
// channel, alarm in red, repaints only on a change, the digit box letting go of its channel, and
// the grid rule of the box views.
#include "uChanBox.h"
#include "uGuiText.h"
#include "uRecChan.h"

#include <QImage>
#include <QLine>
#include <QtTest>

namespace {

// A channel on the scale aLow … aRange (in hundredths), alarm below 10.00 and above 90.00, values
// with one decimal.
TChanInfo ChanInfo(int aLow = 0, int aRange = 10000, uint8_t aLowPoint = 2, uint8_t aRangePoint = 2) {
    TChanInfo info{};
    StrToFixed("Flow", info.ChanName);
    StrToFixed("m3/h", info.UnitName);
    info.Point = 1;
    info.Low = aLow;
    info.Range = aRange;
    info.Low_point = aLowPoint;
    info.Range_point = aRangePoint;
    info.AlmL = 1000;
    info.AlmH = 9000;
    info.AlmL_point = info.AlmH_point = 2;
    return info;
}

// Counts the paint events of a widget.
class TPaintCounter : public QObject {
public:
    explicit TPaintCounter(QWidget* aWidget) { aWidget->installEventFilter(this); }
    int Paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* aEvent) override {
        if (aEvent->type() == QEvent::Paint)
            ++Paints;
        return false;
    }
};

// Whether aImage has a pure red pixel inside aRect.
bool HasRed(const QImage& aImage, const QRect& aRect) {
    for (int y = aRect.top(); y <= aRect.bottom(); ++y)
        for (int x = aRect.left(); x <= aRect.right(); ++x)
            if (aImage.pixelColor(x, y) == QColor(Qt::red))
                return true;
    return false;
}

// The bar box of a test: shown, painted, and counting its paints.
struct TShownBox {
    TChanBoxStyle Style;
    TRecChan Chan{ChanInfo(), nullptr};
    TChanBarBox Box;
    TPaintCounter Counter{&Box};
    TShownBox() {
        Box.SetStyle(&Style);
        Box.SetBackColor(0x000000);
        Box.SetChan(&Chan);
        Box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Box));
        QCoreApplication::processEvents();
    }
    // The paints caused by aChange.
    int PaintsOf(const std::function<void()>& aChange) {
        QCoreApplication::processEvents();
        const int before = Counter.Paints;
        aChange();
        QCoreApplication::processEvents();
        return Counter.Paints - before;
    }
};

} // namespace

class TestChanBox : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void DigitBoxPlacesItsTexts();
    void DigitBoxFollowsItsChannelAndTurnsRedInAlarm();
    void DigitBoxLetsGoOfItsChannel();
    void BarBoxTakesScaleAndTextsFromItsChannel();
    void BarStandsOnItsScale();
    void BarBoxRepaintsOnlyOnAChange();
    void BarBoxShowsAlarmInItsValueOnly();
    void GridRule();
};

void TestChanBox::DigitBoxPlacesItsTexts() {
    TChanValBox box;
    QCOMPARE(box.size(), QSize(296, 153));
    // Inside the frame 294 × 151: the value in the band 37 … 114 px below the inner top.
    const auto r = DigitBoxTextRects(box.rect());
    QCOMPARE(r[cbiValue], QRect(1, 1 + 37, 294, 77));
    QCOMPARE(r[cbiName], QRect(1, 1, 147, 37));
    QCOMPARE(r[cbiDevice], QRect(148, 1, 147, 37));
    QCOMPARE(r[cbiUnit], QRect(148, 152 - 37, 147, 37));
    QCOMPARE(r[cbiSum], QRect(1, 152 - 37, 147, 37));
}

void TestChanBox::DigitBoxFollowsItsChannelAndTurnsRedInAlarm() {
    TChanBoxStyle style;
    TRecChan chan(ChanInfo(), nullptr);
    TChanValBox box;
    TPaintCounter counter(&box);
    box.SetStyle(&style);
    box.SetBackColor(0x000000);
    box.SetChan(&chan);
    QCOMPARE(box.Texts(cbiName), QString("Flow"));
    QCOMPARE(box.Texts(cbiUnit), QString("m3/h"));
    QCOMPARE(box.Texts(cbiSum), QString());
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));

    chan.SetValue(50);
    QCOMPARE(box.Texts(cbiValue), QString("50.0"));
    QVERIFY(!box.Alarming());
    QImage image = box.grab().toImage();
    QCOMPARE(image.pixelColor(1, 76), QColor(Qt::white)); // the frame in the style's pen
    QVERIFY(!HasRed(image, DigitBoxTextRects(box.rect())[cbiValue]));

    chan.SetValue(95);
    QCOMPARE(box.Texts(cbiValue), QString("95.0"));
    QVERIFY(box.Alarming());
    image = box.grab().toImage();
    QCOMPARE(image.pixelColor(1, 76), QColor(Qt::red));
    QCOMPARE(image.pixelColor(294, 151), QColor(Qt::red));
    QVERIFY(HasRed(image, DigitBoxTextRects(box.rect())[cbiValue]));

    // The same text and alarm again: nothing to repaint.
    QCoreApplication::processEvents();
    const int paints = counter.Paints;
    chan.SetValue(95.01);
    QCoreApplication::processEvents();
    QCOMPARE(counter.Paints, paints);
    chan.SetValue(50);
    QCoreApplication::processEvents();
    QCOMPARE(counter.Paints, paints + 1);
    QCOMPARE(box.grab().toImage().pixelColor(1, 76), QColor(Qt::white));
}

void TestChanBox::DigitBoxLetsGoOfItsChannel() {
    TRecChan chan(ChanInfo(), nullptr);
    {
        TChanValBox box;
        box.SetChan(&chan);
        QVERIFY(bool(chan.OnValChanged));
        TRecChan other(ChanInfo(), nullptr);
        box.SetChan(&other); // a box shows one channel
        QVERIFY(!chan.OnValChanged);
        box.SetChan(&chan);
    }
    QVERIFY(!chan.OnValChanged);
    chan.SetValue(20); // nobody to tell
}

void TestChanBox::BarBoxTakesScaleAndTextsFromItsChannel() {
    TChanBarBox box;
    QCOMPARE(box.size(), QSize(194, 293));
    // Scale 0 … 100 with one decimal at the low end and two at the top.
    TRecChan chan(ChanInfo(0, 10000, 1, 2), nullptr);
    box.SetChan(&chan);
    QCOMPARE(box.Min(), 0.0);
    QCOMPARE(box.Max(), 100.0);
    QCOMPARE(box.Texts(cbiDevice), QString("0.0"));
    QCOMPARE(box.Texts(cbiSum), QString("100.00"));
    QCOMPARE(box.Texts(cbiName), QString("Flow"));
    QCOMPARE(box.Texts(cbiUnit), QString("m3/h"));
    QCOMPARE(box.Texts(cbiValue), QString());
    QVERIFY(!chan.OnValChanged); // the view hands the values over
    box.SetValue(42.26);
    QCOMPARE(box.Texts(cbiValue), QString("42.3"));
}

void TestChanBox::BarStandsOnItsScale() {
    const QRect client(0, 0, 194, 293);
    const std::array<int, cChanBoxItems> heights = {40, 20, 20, 20, 20};
    const TBarBoxLayout half = BarBoxLayout(client, heights, 0, 100, 50);
    const QRect frame = half.Frame;
    // Inside the outline (2 px in): a third of the width, below the upper end's text, above the
    // value and the lower end.
    QCOMPARE(half.Outline, QRect(2, 2, 190, 289));
    QCOMPARE(frame, QRect(2 + 63, 2 + 20 + 6, 63, 291 - 40 - 20 - 4 - 28));
    const QRect inside = frame.adjusted(1, 1, -1, -1);
    QCOMPARE(half.Bar.bottom(), inside.bottom());
    QVERIFY(std::abs(half.Bar.height() - frame.height() / 2) <= 2);

    QVERIFY(BarBoxLayout(client, heights, 0, 100, 0).Bar.isEmpty());
    QVERIFY(BarBoxLayout(client, heights, 0, 100, -5).Bar.isEmpty());
    QCOMPARE(BarBoxLayout(client, heights, 0, 100, 100).Bar, inside);
    // Not clamped: above the scale the bar rises out of its frame.
    QVERIFY(BarBoxLayout(client, heights, 0, 100, 150).Bar.top() < frame.top());
    // A scale without width is widened: the bar is empty at its low end and full above it.
    QVERIFY(BarBoxLayout(client, heights, 7, 7, 7).Bar.isEmpty());
    QVERIFY(BarBoxLayout(client, heights, 7, 7, 8).Bar.top() < frame.top());
    QVERIFY(BarBoxLayout(client, heights, 0, 100, std::nan("")).Bar.isEmpty());

    // Nine ticks on the inner right edge, the middle one twice as long.
    const int step = frame.height() / 10;
    for (int k = 1; k <= 9; ++k) {
        const QLine tick = half.Ticks[size_t(k - 1)];
        QCOMPARE(tick.y1(), frame.top() + k * step);
        QCOMPARE(tick.y2(), tick.y1());
        QCOMPARE(tick.x2(), frame.right());
        QCOMPARE(tick.x2() - tick.x1() + 1, k == 5 ? 20 : 10);
    }
    // The texts: upper end over the bar, lower end and value across the box at the bottom.
    QCOMPARE(half.TextRects[cbiSum], QRect(frame.left(), 6, 63, 20 - 1));
    QCOMPARE(half.TextRects[cbiValue], QRect(2, 291 - 40, 190, 40));
    QCOMPARE(half.TextRects[cbiDevice], QRect(2, 291 - 40 - 1 - 20, 190, 20));
    QCOMPARE(half.TextRects[cbiName], QRect(6, 6, 59, 20));
    QCOMPARE(half.TextRects[cbiUnit], QRect(6, 26, 59, 20));
}

void TestChanBox::BarBoxRepaintsOnlyOnAChange() {
    TShownBox b;
    QCOMPARE(b.PaintsOf([&] { b.Box.SetValue(0); }), 1); // the first value shows, whatever it is
    QCOMPARE(b.PaintsOf([&] { b.Box.SetValue(50); }), 1);
    QCOMPARE(b.PaintsOf([&] { b.Box.SetValue(50); }), 0);
    QCOMPARE(b.PaintsOf([&] { b.Box.SetValue(50.000009); }), 0);
    QCOMPARE(b.PaintsOf([&] { b.Box.SetValue(50.00003); }), 1);
    QCOMPARE(b.Box.Value(), 50.00003);
}

void TestChanBox::BarBoxShowsAlarmInItsValueOnly() {
    TShownBox b;
    b.Box.SetValue(95);
    QVERIFY(b.Box.Alarming());
    QImage image = b.Box.grab().toImage();
    QCOMPARE(image.pixelColor(2, 100), QColor(Qt::white)); // the frame keeps the style's pen
    const QRect valueArea(2, image.height() - 60, image.width() - 4, 56);
    QVERIFY(HasRed(image, valueArea));
    b.Box.SetValue(50);
    QVERIFY(!b.Box.Alarming());
    QVERIFY(!HasRed(b.Box.grab().toImage(), valueArea));
}

void TestChanBox::GridRule() {
    struct TCase {
        int Count, Pitch, DefHeight, Width, Height, ScrollBar;
        TBoxGrid Expected;
    } const cases[] = {
        // Bar view, A = 800 − 17 − 4 = 779: three columns of 196 px.
        {10, 196, 294, 800, 600, 17, {3, 4, 257, 294}},
        {4, 196, 294, 800, 600, 17, {2, 2, 387, 296}}, // rebalanced to two columns
        {3, 196, 294, 150, 600, 17, {1, 3, 127, 294}}, // narrower than a pitch: one column
        {6, 196, 294, 800, 900, 17, {3, 2, 257, 446}}, // tall: the rows fill the height
        {6, 196, 294, 800, 500, 17, {3, 2, 257, 294}},
        // Digit view: four columns of 298 px in 1280 px.
        {16, 298, 153, 1280, 700, 17, {4, 4, 312, 171}},
        {5, 298, 153, 1280, 700, 17, {3, 2, 417, 346}},
        {0, 298, 153, 1280, 700, 17, {4, 0, 0, 0}},
    };
    for (const TCase& t : cases) {
        const TBoxGrid g = CalcGrid(t.Count, t.Pitch, t.DefHeight, t.Width, t.Height, t.ScrollBar);
        const QString what = QString("%1 boxes in %2 x %3").arg(t.Count).arg(t.Width).arg(t.Height);
        QVERIFY2(
            g.Cols == t.Expected.Cols && g.Rows == t.Expected.Rows && g.Width == t.Expected.Width &&
                g.Height == t.Expected.Height,
            qPrintable(what + QString(": %1 %2 %3 %4").arg(g.Cols).arg(g.Rows).arg(g.Width).arg(g.Height)));
    }
}

QTEST_MAIN(TestChanBox)
#include "test_chanbox.moc"
