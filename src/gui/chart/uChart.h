// TChart: the station's own chart, drawn with QPainter. It holds the four standard axes, custom
// vertical axes beside the plot, series, tools, a title and a legend, and draws all of them with
// one paint routine (Draw) onto any painter: the screen, a bitmap for the clipboard, a printer
// page. Mouse actions reach the tools first and then the owner's events, with pixel coordinates
// that the axes convert to values.
//
// On the screen the chart keeps the drawn picture and draws only its overlay tools (the cursor
// line) over it, so moving the cursor never redraws the curves. Anything else that changes the
// picture calls Invalidate.
#pragma once

#include "uChartAxis.h"
#include "uChartSeries.h"
#include "uChartTools.h"

#include <QPixmap>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QPrinter;

struct TChartTitle {
    QStringList Text;
    bool Visible = false;
    QColor Color = QColor(0, 0, 128);
};

struct TChartLegend {
    bool Visible = false;
    bool ColorFromSeries = true; // each entry's text in its series' colour
    int SymbolWidth = 10;
};

class TChart : public QWidget {
    Q_OBJECT
public:
    explicit TChart(QWidget* aParent = nullptr);
    ~TChart() override;

    // Axes.
    TChartAxis& LeftAxis() { return FLeft; }
    TChartAxis& RightAxis() { return FRight; }
    TChartAxis& TopAxis() { return FTop; }
    TChartAxis& BottomAxis() { return FBottom; }
    const TChartAxis& LeftAxis() const { return FLeft; }
    const TChartAxis& BottomAxis() const { return FBottom; }
    // A new vertical axis beside the plot, owned by the chart.
    TChartAxis* AddCustomAxis();
    // Frees the custom axes; series drawn against one fall back to the left axis.
    void RemoveAllCustomAxes();

    // Series, owned by the chart, in the order added.
    TChartSeries* AddSeries(std::unique_ptr<TChartSeries> aSeries);
    void RemoveAllSeries();
    int SeriesCount() const { return int(FSeries.size()); }
    TChartSeries* Series(int aIndex) const { return FSeries[size_t(aIndex)].get(); }
    int IndexOfSeries(const TChartSeries* aSeries) const;

    // Tools, owned by the chart, called in the order added.
    TChartTool* AddTool(std::unique_ptr<TChartTool> aTool);
    TChartTool* Tool(int aIndex) const { return FTools[size_t(aIndex)].get(); }

    // Margins in pixels between the chart's edge and its contents; print margins in percent of
    // the page on every side.
    int MarginLeft = 3, MarginRight = 3, MarginTop = 6, MarginBottom = 15;
    int PrintMargin = 5;
    QColor PanelColor;                 // the chart's background outside the plot
    bool PrintPanelBackground = false; // pages get white paper around the plot unless set
    TChartTitle Title;
    TChartLegend Legend;

    // The plot rectangle of the last layout.
    QRect PlotRect() const { return FPlot; }
    // Places the axes for the chart's own size now (the conversions then fit the screen).
    void UpdateLayout();

    // The one paint routine: lays the chart out in aRect and draws it. aScreen leaves out the
    // overlay tools (drawn over the stored picture instead).
    void Draw(QPainter& aPainter, const QRect& aRect, bool aScreen = false);
    // The picture drops and the chart draws itself again.
    void Invalidate();
    // The chart as a bitmap of its current size.
    QImage ToImage();
    void CopyToClipboard();
    // One page: the chart within the print margins. False when the printer cannot be opened.
    bool PrintTo(QPrinter& aPrinter);
    QFont ChartFont() const;

    // Events. Mouse coordinates are the chart's pixels.
    std::function<void()> OnAfterDraw; // after the chart is drawn on the screen
    std::function<void(QPainter&)> OnBeforeDrawAxes;
    std::function<void(Qt::MouseButton, int, int)> OnMouseDown;
    std::function<void(Qt::MouseButtons, int, int)> OnMouseMove;
    std::function<void(Qt::MouseButton, int, int)> OnMouseUp;
    std::function<void(QPainter&, int aSeriesIndex, const QRect& aSymbol)> OnDrawLegendSymbol;

    // Called by a series whose shown state changed.
    void NotifyActiveChanged(TChartSeries* aSeries);

Q_SIGNALS:
    void SeriesListChanged();
    void SeriesActiveChanged(int aIndex);

protected:
    void paintEvent(QPaintEvent* aEvent) override;
    void resizeEvent(QResizeEvent* aEvent) override;
    void mousePressEvent(QMouseEvent* aEvent) override;
    void mouseMoveEvent(QMouseEvent* aEvent) override;
    void mouseReleaseEvent(QMouseEvent* aEvent) override;

private:
    struct TLegendItem {
        int Series;
        QRect Box;
    };
    void Layout(const QRect& aRect);
    std::vector<TChartAxis*> VisibleVertAxes();
    void AutoScaleAxes();
    void DrawGrid(QPainter& aPainter, TChartAxis& aAxis);
    void DrawAxis(QPainter& aPainter, TChartAxis& aAxis);
    void DrawTitle(QPainter& aPainter);
    void DrawLegend(QPainter& aPainter);
    std::vector<TLegendItem> LegendItems(int aLeft, int aTop, int aWidth, int& aHeight) const;
    // The room beside the plot that an axis takes: ticks, labels and title.
    int AxisRoom(const TChartAxis& aAxis) const;
    bool ToolsTakeMouse(TChartMouseAction aAction, Qt::MouseButton aButton, const QPoint& aPos);

    TChartAxis FLeft{false, false};
    TChartAxis FRight{false, true};
    TChartAxis FTop{true, true};
    TChartAxis FBottom{true, false};
    std::vector<std::unique_ptr<TChartAxis>> FCustomAxes;
    std::vector<std::unique_ptr<TChartSeries>> FSeries;
    std::vector<std::unique_ptr<TChartTool>> FTools;
    QRect FPlot;
    QRect FTitleRect, FLegendRect;
    int FLeftRoom = 0, FRightRoom = 0;
    QPixmap FPicture;
    bool FDirty = true;
};
