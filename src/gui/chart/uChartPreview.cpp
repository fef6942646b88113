/*
 * Builds the print preview dialog and the direct print path, both on a high-resolution landscape
 * printer. The preview widget asks for its page through paintRequested, and the dialog answers by
 * letting the chart paint itself onto the given printer. The tool bar only drives the widget
 * (print, zoom, fit) or closes the dialog.
 */
#include "uChartPreview.h"

#include "uChart.h"
#include "uGuiHooks.h"
#include "uGuiText.h"
#include "uPrintSetup.h"

#include <QAction>
#include <QPageLayout>
#include <QPrintPreviewWidget>
#include <QToolBar>
#include <QVBoxLayout>

TChartPreview::TChartPreview(TChart* aChart, const QString& aCaption, QWidget* aOwner)
    : QDialog(aOwner), FChart(aChart), FPrinter(QPrinter::HighResolution) {
    setObjectName("ChartPreview");
    setWindowTitle(aCaption);
    FPrinter.setPageOrientation(QPageLayout::Landscape);
    FPreview = new QPrintPreviewWidget(&FPrinter, this);
    FPreview->setObjectName("PreviewWidget");
    connect(FPreview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* aPrinter) {
        // With no chart, nothing is painted on the requested page.
        if (FChart != nullptr)
            FChart->PrintTo(*aPrinter);
    });

    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(bar->addAction(Tr("&Print")), &QAction::triggered, this, [this] { FPreview->print(); });
    bar->addSeparator();
    connect(bar->addAction(Tr("Zoom In")), &QAction::triggered, FPreview, [this] { FPreview->zoomIn(); });
    connect(bar->addAction(Tr("Zoom Out")), &QAction::triggered, FPreview, [this] { FPreview->zoomOut(); });
    connect(bar->addAction(Tr("Whole Page")), &QAction::triggered, FPreview, &QPrintPreviewWidget::fitInView);
    bar->addSeparator();
    connect(bar->addAction(Tr("&Close")), &QAction::triggered, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(FPreview, 1);
    resize(900, 680);
    // Fits after the layout and size are set, so the page opens whole in the dialog.
    FPreview->fitInView();
}

TChartPreview::~TChartPreview() = default;

bool PrintChart(TChart& aChart) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    // A false from ChoosePrinter counts as a cancel and returns true, so callers see an error only
    // when PrintTo fails.
    if (!ChoosePrinter(printer, aChart.window()))
        return true; // the user chose not to print
    if (aChart.PrintTo(printer))
        return true;
    // The message is owned by the chart's top-level window.
    GuiHooks().ShowMsg(aChart.window(), TranslateText("The page could not be printed."), mbOK | mbIconError);
    return false;
}
