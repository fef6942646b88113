// The chart's axes: value↔pixel conversions both ways, date-time label formats, labels that never
// overlap, and the placement of custom axes beside the plot.
#include "uChart.h"
#include "uChartFormat.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

class TestChartAxis : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ValuesAndPixelsConvertBothWays();
    void DateTimeLabelsFollowTheFormat();
    void LabelsOfARangeOfDaysCarryTheDateAtEachNewDay();
    void LabelsKeepApart();
    void CustomAxesStandInTheMargins();
    void DrawsToABitmapAndBack();
};

void TestChartAxis::ValuesAndPixelsConvertBothWays() {
    struct TCase {
        bool Horizontal, Inverted;
        double Value;
        int Pixel; // axis from 0 to 100 placed over pixels 10 … 210
    } cases[] = {
        {true, false, 0, 10},  {true, false, 100, 210}, {true, false, 25, 60},   {true, true, 0, 210},
        {true, true, 25, 160}, {false, false, 0, 210},  {false, false, 100, 10}, {false, false, 75, 60},
        {false, true, 0, 10},  {false, true, 75, 160},
    };
    for (const TCase& c : cases) {
        TChartAxis axis(c.Horizontal, false);
        axis.SetMinMax(0, 100);
        axis.Inverted = c.Inverted;
        axis.Place(10, 210, 0);
        QCOMPARE(axis.CalcPos(c.Value), c.Pixel);
        QCOMPARE(axis.CalcPosPoint(c.Pixel), c.Value);
    }
    // An axis without extent keeps every value in its middle instead of dividing by zero.
    TChartAxis flat(false, false);
    flat.SetMinMax(5, 5);
    flat.Place(0, 100, 0);
    QCOMPARE(flat.CalcPos(5), 50);
    QCOMPARE(flat.CalcPos(1e300), 50);
}

void TestChartAxis::DateTimeLabelsFollowTheFormat() {
    const TDateTime t = TDateTime::Encode(2021, 3, 4, 13, 5, 9, 7);
    const struct {
        const char* Format;
        const char* Text;
    } cases[] = {
        {"hh:mm", "13:05"},
        {"hh:mm:ss", "13:05:09"},
        {"yy-MM-dd", "21-03-04"},
        {"hh:mm yy-MM-dd", "13:05 21-03-04"},
        {"hh:mm:ss yy-MM-dd", "13:05:09 21-03-04"},
        {"dd/MM/yy", "04/03/21"},
        {"hh:mm dd/MM/yy", "13:05 04/03/21"},
        {"hh:mm:ss dd/MM/yy", "13:05:09 04/03/21"},
        {"yyyy-mm-dd hh:nn:ss.zzz", "2021-03-04 13:05:09.007"},
        {"h:m 'at' d.m", "13:5 at 4.3"},
    };
    for (const auto& c : cases)
        QCOMPARE(FormatDateTimeText(c.Format, t), QString(c.Text));

    TChartAxis axis(true, false);
    axis.DateTime = true;
    axis.DateTimeFormat = "hh:mm yy-MM-dd";
    axis.LabelsMultiLine = true;
    QCOMPARE(axis.LabelLines(double(t.MSecs())), (QStringList{"13:05", "21-03-04"}));
}

void TestChartAxis::LabelsOfARangeOfDaysCarryTheDateAtEachNewDay() {
    const QFontMetrics metrics(QFont("DejaVu Sans", 8));
    const TDateTime from = TDateTime::Encode(2021, 3, 4, 18, 0, 0);
    const struct {
        const char* Name;
        QString Format;
        double Hours;      // the axis' span
        QString DayFormat; // "" keeps the default
        bool Dated;
    } cases[] = {
        {"two days", "hh:mm:ss", 48, "", true},
        {"a day and a minute", "hh:mm", 24 + 1 / 60.0, "", true},
        {"in Chinese", "hh:mm", 30, QString::fromUtf8("yyyy年m月d日"), true},
        {"one day at most", "hh:mm:ss", 24, "", false},
        {"a format that dates every label", "hh:mm yy-MM-dd", 48, "", false},
    };
    for (const auto& c : cases) {
        TChartAxis axis(true, false);
        axis.DateTime = true;
        axis.LabelsMultiLine = true;
        axis.DateOnDayChange = true;
        axis.DateTimeFormat = c.Format;
        if (!c.DayFormat.isEmpty())
            axis.DayFormat = c.DayFormat;
        axis.SetMinMax(double(from.MSecs()), double(from.MSecs()) + std::round(c.Hours * 3600e3));
        axis.Place(0, 1000, 0);
        axis.CalcLabels(metrics);
        const std::vector<double>& labels = axis.LabelValues();
        QVERIFY2(labels.size() > 3, c.Name);
        int dated = 0;
        for (size_t i = 0; i < labels.size(); ++i) {
            const TDateTime t = TDateTime::FromMSecs(std::llround(labels[i]));
            const bool newDay =
                i == 0 || t.Decode().Day != TDateTime::FromMSecs(std::llround(labels[i - 1])).Decode().Day;
            const QStringList lines = axis.LabelLines(labels[i]);
            const bool hasDate = lines.size() == 2 && !c.Format.contains(' ');
            QVERIFY2(hasDate == (c.Dated && newDay), c.Name);
            if (hasDate) {
                ++dated;
                QCOMPARE(lines[1], FormatDateTimeText(axis.DayFormat, t));
            }
        }
        QVERIFY2((dated >= 2) == c.Dated, c.Name); // the first label and at least one new day
    }
    // The Chinese date as it reads.
    QCOMPARE(FormatDateTimeText(QString::fromUtf8("yyyy年m月d日"), from), QString::fromUtf8("2021年3月4日"));
}

void TestChartAxis::LabelsKeepApart() {
    const QFontMetrics fm(TChart().ChartFont());
    // A day of time labels across 1000 pixels: neighbours never touch.
    TChartAxis time(true, false);
    time.DateTime = true;
    time.DateTimeFormat = "hh:mm:ss";
    const double start = double(TDateTime::Encode(2021, 3, 4).MSecs());
    time.SetMinMax(start, start + 86400000.0);
    time.Place(0, 999, 0);
    time.CalcLabels(fm);
    const auto& labels = time.LabelValues();
    QVERIFY(labels.size() >= 4);
    for (size_t i = 1; i < labels.size(); ++i)
        QVERIFY(time.CalcPos(labels[i]) - time.CalcPos(labels[i - 1]) > fm.horizontalAdvance("00:00:00"));
    // A ruler's step of a tenth: eleven labels from 0 to 100 when they fit, thinned when they do not.
    TChartAxis ruler(false, false);
    ruler.SetMinMax(0, 100);
    ruler.Increment = 10;
    ruler.Place(0, 400, 0);
    ruler.CalcLabels(fm);
    QCOMPARE(ruler.LabelValues().size(), size_t(11));
    QCOMPARE(ruler.LabelText(ruler.LabelValues()[3]), QString("30"));
    ruler.Place(0, 60, 0);
    ruler.CalcLabels(fm);
    QVERIFY(ruler.LabelValues().size() < 11);
    // A step of a quarter shows its decimals.
    TChartAxis fine(false, false);
    fine.SetMinMax(0, 1);
    fine.Increment = 0.25;
    fine.Place(0, 400, 0);
    fine.CalcLabels(fm);
    QCOMPARE(fine.LabelText(fine.LabelValues()[1]), QString("0.25"));
}

void TestChartAxis::CustomAxesStandInTheMargins() {
    TChart chart;
    chart.resize(1000, 500);
    chart.MarginLeft = 3 + 50;
    chart.MarginRight = 3 + 50;
    TChartAxis* left = chart.AddCustomAxis();
    left->PositionPx = -3 - 45;
    TChartAxis* right = chart.AddCustomAxis();
    right->SetOtherSide(true);
    right->PositionPx = -3;
    for (double span : {100.0, 123456789.0}) { // narrow and wide labels of the left axis
        chart.LeftAxis().SetMinMax(0, span);
        chart.UpdateLayout();
        const QRect plot = chart.PlotRect();
        // The first ruler on each side takes the 50 pixels its margin grew by, next to the plot.
        QCOMPARE(left->LinePos(), 50);
        QCOMPARE(right->LinePos(), plot.right() + 3);
        QCOMPARE(plot.right(), 1000 - 1 - 53);
        QVERIFY(plot.left() > 53);
        QCOMPARE(left->IStartPos(), plot.top());
        QCOMPARE(left->IEndPos(), plot.bottom());
    }
}

void TestChartAxis::DrawsToABitmapAndBack() {
    TChart chart;
    chart.resize(600, 300);
    chart.LeftAxis().SetMinMax(0, 100);
    chart.BottomAxis().SetMinMax(0, 10);
    auto line = std::make_unique<TLineSeries>();
    line->Color = QColor(255, 0, 0);
    line->AddXY(0, 50);
    line->AddXY(10, 50);
    chart.AddSeries(std::move(line));
    chart.OnBeforeDrawAxes = [&](QPainter& aPainter) {
        aPainter.fillRect(chart.PlotRect(), QColor(0, 0, 0));
    };
    const QImage image = chart.ToImage();
    const QRect plot = chart.PlotRect();
    const int y = chart.LeftAxis().CalcPos(50);
    QCOMPARE(QColor(image.pixel(plot.center().x(), y)), QColor(255, 0, 0));
    QCOMPARE(QColor(image.pixel(plot.center().x(), y + 10)), QColor(0, 0, 0));
    // The bitmap is laid out like the screen, so the conversions still fit the screen after it.
    chart.UpdateLayout();
    QCOMPARE(chart.PlotRect(), plot);
}

QTEST_MAIN(TestChartAxis)
#include "test_chartaxis.moc"
