// TChartListBox: the list of a chart's series with a check box each. Checking or unchecking an
// entry shows or hides its series and then raises ChangeActive; the list follows the chart when
// series are added, removed, shown or hidden elsewhere.
#pragma once

#include <QListWidget>

class TChart;

class TChartListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TChartListBox(QWidget* aParent = nullptr);

    TChart* Chart() const { return FChart; }
    // Attaches the list to aChart (null: empty) and fills it.
    void SetChart(TChart* aChart);
    // Fills the list from the chart's series again.
    void FillSeries();

Q_SIGNALS:
    // The user changed the shown state of series aIndex.
    void ChangeActive(int aIndex);

private:
    void ItemChanged(QListWidgetItem* aItem);
    void SeriesActiveChanged(int aIndex);

    TChart* FChart = nullptr;
    bool FFilling = false;
};
