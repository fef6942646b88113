// The chart's print preview window and its direct print. The preview shows one landscape page with
// the chart inside the print margins; its tool bar prints, zooms and closes. Page options are not
// offered: the chart always fills the page the same way. Its texts pass through the catalogue, so
// it speaks the station's current language.
#pragma once

#include <QDialog>
#include <QPrinter>

class QPrintPreviewWidget;
class TChart;

class TChartPreview : public QDialog {
    Q_OBJECT
public:
    TChartPreview(TChart* aChart, const QString& aCaption, QWidget* aOwner);
    ~TChartPreview() override;

    QPrintPreviewWidget* Preview() const { return FPreview; }
    QPrinter& Printer() { return FPrinter; }

private:
    TChart* FChart;
    QPrinter FPrinter;
    QPrintPreviewWidget* FPreview;
};

// Prints the chart on one landscape page, on the printer or PDF file chosen in the print dialog
// (ChoosePrinter). False, after telling the user, when the page could not be printed; a cancelled
// dialog prints nothing and is no failure.
bool PrintChart(TChart& aChart);
