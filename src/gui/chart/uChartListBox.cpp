/*
 * Keeps a check-box list in step with a chart's series in both directions. FillSeries builds one
 * item per series in series order, so an item's row is its series index. ItemChanged turns a
 * user's check into SetActive on that series and emits ChangeActive. SeriesActiveChanged copies a
 * change made on the chart back to the item. FFilling is the shared guard: it is set while the
 * list itself changes items or series, so neither handler reacts to the other's work.
 */
#include "uChartListBox.h"

#include "uChart.h"

TChartListBox::TChartListBox(QWidget* aParent) : QListWidget(aParent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::itemChanged, this, &TChartListBox::ItemChanged);
}

void TChartListBox::SetChart(TChart* aChart) {
    if (FChart != nullptr)
        disconnect(FChart, nullptr, this, nullptr);
    FChart = aChart;
    if (FChart != nullptr) {
        connect(FChart, &TChart::SeriesListChanged, this, &TChartListBox::FillSeries);
        connect(FChart, &TChart::SeriesActiveChanged, this, &TChartListBox::SeriesActiveChanged);
        // Clears the pointer when the chart dies, so later handlers see no chart.
        connect(FChart, &QObject::destroyed, this, [this] { FChart = nullptr; });
    }
    FillSeries();
}

void TChartListBox::FillSeries() {
    // clear() and setCheckState emit itemChanged; the flag makes ItemChanged ignore them.
    FFilling = true;
    clear();
    if (FChart != nullptr)
        for (int i = 0; i < FChart->SeriesCount(); ++i) {
            const TChartSeries* series = FChart->Series(i);
            auto* item = new QListWidgetItem(series->Title, this);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(series->Active() ? Qt::Checked : Qt::Unchecked);
            item->setForeground(QColor(0, 0, 0));
            item->setSizeHint(QSize(0, 24));
        }
    FFilling = false;
}

void TChartListBox::ItemChanged(QListWidgetItem* aItem) {
    if (FFilling || FChart == nullptr)
        return;
    const int index = row(aItem);
    if (index < 0 || index >= FChart->SeriesCount())
        return;
    const bool shown = aItem->checkState() == Qt::Checked;
    TChartSeries* series = FChart->Series(index);
    if (series->Active() == shown)
        return;
    FFilling = true; // the chart's notice of the change must not come back into this handler
    series->SetActive(shown);
    FFilling = false;
    Q_EMIT ChangeActive(index);
}

void TChartListBox::SeriesActiveChanged(int aIndex) {
    if (FFilling || FChart == nullptr || aIndex < 0 || aIndex >= count())
        return;
    FFilling = true;
    item(aIndex)->setCheckState(FChart->Series(aIndex)->Active() ? Qt::Checked : Qt::Unchecked);
    FFilling = false;
}
