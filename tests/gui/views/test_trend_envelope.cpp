// A window of many rows per pixel column is loaded from the envelopes of its columns. Its picture
// must be the one that drawing every row gives, pixel by pixel: on a file with spikes, breaks, a
// reversed scale, a channel on a ruler axis and noise over the whole scale, for the whole file,
// windows whose ends lie between rows, and in percent. The reference drawing holds every row of the
// window (breaks on raw zero) after the step from the last point plotted that every load starts with.
#include "DataToolFiles.h"
#include "TrendTestKit.h"
#include "uChart.h"
#include "uRangeBar.h"

#include <QtTest>

#include <random>

namespace {

double Ms(TDateTime aTime) {
    return double(aTime.MSecs());
}

constexpr int cRows = 200000;

// Channel 0 a slow wave with one-row spikes up and down, channel 1 a wave with single breaks and
// runs of them, channel 2 on a reversed scale with spikes, channel 3 noise over the whole scale.
uint16_t Code(int aRow, int aChan) {
    const uint32_t h = uint32_t(aRow) * 2654435761u ^ uint32_t(aChan) * 40503u;
    const uint16_t wave = uint16_t(30000 + 20000 * std::sin(aRow * 0.0003 + aChan));
    switch (aChan) {
    case 0:
    case 2:
        return h % 3001 == 0 ? uint16_t(h % 2 ? 65000 : 100) : wave;
    case 1:
        return h % 1999 == 0 || (aRow % 50000 >= 20000 && aRow % 50000 < 20300) ? 0xFFFF : wave;
    default:
        return uint16_t(h % 65535);
    }
}

// Draws the chart with every row of the visible window as the points of the curves, after the
// step from the last points plotted before the load (aLastX, aLastY), and returns the picture.
QImage EveryRow(TTrendView& aView, const TRecFile& aFile, const std::vector<double>& aLastX,
                const std::vector<double>& aLastY) {
    int lo = aFile.TimeToRow(TDateTime::FromMSecs(std::llround(aView.BarX()->PosLo())));
    int hi = aFile.TimeToRow(TDateTime::FromMSecs(std::llround(aView.BarX()->PosHi())));
    if (hi < lo)
        std::swap(lo, hi);
    const TTrendPoints& points = aView.Points();
    for (int i = 0; i < aView.CurveCount(); ++i)
        aView.Curve(i)->Clear();
    bool first = true;
    aFile.IterateData(
        [&](int aRow, int aLen, TDateTime aX, const double* aYs) {
            for (int i = 0; i < aLen; ++i) {
                const bool percent = !aView.YInEU() && aFile.GetRecChan(i)->Axis() == 0;
                double zero = aFile.RawToEU(i, 0);
                if (percent)
                    zero = aFile.EUToPCT(i, zero);
                const bool isBreak = aFile.Version() == 1 && aFile.GetCode(aRow, i) == 0xFFFF;
                if (first && (std::fabs(aLastY[size_t(i)] - aYs[i]) > 3 * points.TolY ||
                              std::fabs(aLastX[size_t(i)] - Ms(aX)) > 3 * points.TolX))
                    aView.Curve(i)->AddXY(Ms(aX), aLastY[size_t(i)]);
                aView.Curve(i)->AddXY(Ms(aX), isBreak ? zero : aYs[i]);
            }
            first = false;
        },
        lo, hi, 1, aView.YInEU());
    return aView.Chart()->ToImage();
}

// The picture of the view's own load against the picture of every row.
void ComparePictures(TTrendView& aView, const TRecFile& aFile, const std::vector<double>& aLastX,
                     const std::vector<double>& aLastY, const QString& aWhat) {
    const QImage loaded = aView.Chart()->ToImage();
    int points = 0;
    for (int i = 0; i < aView.CurveCount(); ++i)
        points += aView.Curve(i)->Count();
    // The load holds a few points per pixel column, not the window's rows.
    const int columns = aView.Chart()->BottomAxis().IEndPos() - aView.Chart()->BottomAxis().IStartPos() + 1;
    QVERIFY2(points <= aView.CurveCount() * (5 * columns + 12), qPrintable(aWhat));
    const QImage every = EveryRow(aView, aFile, aLastX, aLastY);
    QCOMPARE(loaded.size(), every.size());
    int differ = 0;
    for (int y = 0; y < loaded.height(); ++y)
        for (int x = 0; x < loaded.width(); ++x)
            differ += loaded.pixel(x, y) != every.pixel(x, y);
    if (differ > 0) {
        const QString dir = QString::fromStdString(std::filesystem::temp_directory_path().string());
        loaded.save(dir + "/trend-envelope-loaded.png");
        every.save(dir + "/trend-envelope-every.png");
    }
    QVERIFY2(differ == 0, qPrintable(aWhat + QString(": %1 pixels differ").arg(differ)));
}

std::vector<double> LastXs(const TTrendView& aView) {
    std::vector<double> v;
    for (int i = 0; i < aView.CurveCount(); ++i)
        v.push_back(aView.Points().LastX(i));
    return v;
}

std::vector<double> LastYs(const TTrendView& aView) {
    std::vector<double> v;
    for (int i = 0; i < aView.CurveCount(); ++i)
        v.push_back(aView.Points().LastY(i));
    return v;
}

} // namespace

class TestTrendEnvelope : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ColumnsDrawAsEveryRow();
};

void TestTrendEnvelope::ColumnsDrawAsEveryRow() {
    TTrendTestEnv env;
    const std::string path = env.Path("spikes.NHD");
    TTestFileLayout layout;
    layout.Chans = 4;
    layout.Interval = 1;
    layout.Version = 1;
    layout.Rows = cRows;
    layout.Low = {0, -500, 1000, 0};
    layout.Range = {1000, 500, 0, 100};
    WriteTestFile(path, layout, Code);
    auto* doc = new TRecDocMgr(path);
    TRecFile& file = doc->Data();
    file.LoadFileInfo(true);
    TChanInfo ruler = file.GetRecChan(2)->Info();
    ruler.Axis = 1;
    file.SetChanInfo(2, ruler);

    for (const bool eu : {true, false}) {
        AppIni().WriteBool("ViewSet", "Y_EU", eu);
        const QString unit = eu ? "" : " in percent";
        auto* view = static_cast<TTrendView*>(doc->GetTrendView());
        view->UpdateView(); // the whole file, from points at zero
        RunPosted();
        QCOMPARE(view->YInEU(), eu);
        ComparePictures(*view, file, std::vector<double>(4, 0.0), std::vector<double>(4, 0.0),
                        "whole file" + unit);

        // Windows of 10 % and 3 %, their ends between rows, one of them ending at the last row.
        const struct {
            double From, To;
        } windows[] = {{100000.4, 120000.6}, {3333.7, 9333.2}, {cRows - 6001.5, cRows - 1}};
        for (const auto& w : windows) {
            const std::vector<double> lastX = LastXs(*view), lastY = LastYs(*view);
            const TDateTime t0 = file.GetStartTime();
            view->SetTimeRange(t0.AddMSecs(std::llround(w.From * 1000)),
                               t0.AddMSecs(std::llround(w.To * 1000)));
            RunPosted();
            ComparePictures(*view, file, lastX, lastY,
                            QString("rows %1 ... %2").arg(w.From, 0, 'f', 1).arg(w.To, 0, 'f', 1) + unit);
        }
    }
}

QTEST_MAIN(TestTrendEnvelope)
#include "test_trend_envelope.moc"
