// The grid view's report: a template file of the station's own format (XML, "RptTemplate.krt"
// beside the executable) with named objects, filled by the grid before printing and rendered with
// Qt PrintSupport, page by page, onto a printer or the print preview.
//
// Template:
//   <report fileid="kro.report">
//     <page size="A4" orientation="landscape" left="12" top="12" right="12" bottom="12"/>  (mm)
//     <text name="ReportTitle" band="title" height="11" font-size="16" bold="1" align="center"/>
//     <text name="PrintTime" band="title" height="7" font-size="9" align="right"/>
//     <text name="PageNumber" band="footer" height="6" font-size="8" align="center">[Page]/[Pages]</text>
//     <cross name="CrossChannel" font-size="8" row-height="5" header-height="6" fixed-columns="2"
//            header-back="#E6E6E6" grid-color="#808080">
//       <column width="16"/> <column width="38"/> <column width="22"/>   (the last one repeats)
//     </cross>
//   </report>
// A "title" band prints on the first page, "header" and "footer" bands on every page; "[Page]" and
// "[Pages]" in a text are the page number and the page count. A cross table lays its rows down the
// pages and, when its columns are wider than the page, its columns across pages; the fixed columns
// repeat on every page.
#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QPageLayout>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <vector>

class QPagedPaintDevice;
class QPainter;

// The rows a cross table receives: one per row key, in key order, with cells by column name;
// columns in the order they first appear.
class TCrossTable {
public:
    void Clear();
    void AddValue(int aRowKey, const QString& aColumn, const QString& aValue);

    int RowCount() const { return static_cast<int>(FRows.size()); }
    int ColCount() const { return FColumns.size(); }
    const QStringList& Columns() const { return FColumns; }
    QString Cell(int aRow, int aCol) const; // by position in key order
    int RowKey(int aRow) const;

private:
    void Index() const;

    QStringList FColumns;
    QHash<QString, int> FColumnIndex;
    std::map<int, std::vector<QString>> FRows;
    mutable std::vector<std::map<int, std::vector<QString>>::const_iterator> FOrder;
    mutable bool FIndexed = false;
};

struct TReportObject {
    enum TKind { rkText, rkCross };
    TKind Kind = rkText;
    QString Name;
    QString Band; // text objects: "title", "header" or "footer"
    QString Text;
    QFont Font;
    Qt::Alignment Align = Qt::AlignLeft | Qt::AlignVCenter;
    double Height = 6; // mm

    // Cross tables.
    TCrossTable Cross;
    QFont HeaderFont;
    double RowHeight = 5, HeaderHeight = 6; // mm
    std::vector<double> ColumnWidths;       // mm; the last one repeats
    int FixedColumns = 2;
    QColor HeaderBack = QColor(230, 230, 230);
    QColor GridColor = QColor(128, 128, 128);

    double ColumnWidth(int aCol) const;
};

// One page of the report: which rows and columns of the cross table it shows.
struct TReportPage {
    int FirstRow = 0, RowCount = 0;
    int FirstCol = 0, ColCount = 0; // columns after the fixed ones
    bool First = false;             // carries the title band
};

class TGridReport {
public:
    // Reads a template; false with a message when the file is missing or not a report template.
    bool LoadFromFile(const QString& aFileName, QString& aError);

    // Called for every object before the report is laid out (the report engine's before-print).
    std::function<void(TReportObject&)> OnBeforePrint;
    // Runs OnBeforePrint over the objects in template order.
    void Prepare();

    TReportObject* Find(const QString& aName); // exact, case-sensitive
    QPageLayout PageLayout() const { return FPageLayout; }

    // The pages for a printable area of aPaintSizeMm.
    std::vector<TReportPage> Paginate(const QSizeF& aPaintSizeMm) const;
    // Renders every page onto aDevice (a printer of the preview, a PDF writer).
    void Paint(QPagedPaintDevice* aDevice) const;
    // Renders page aIndex of aPages (from Paginate) with aPainter, whose origin is the top left of
    // the printable area.
    void PaintPage(QPainter& aPainter, const QSizeF& aPaintSizeMm, double aPixelsPerMm,
                   const std::vector<TReportPage>& aPages, int aIndex) const;

private:
    const TReportObject* CrossObject() const;
    double BandHeight(const QString& aBand) const;

    std::vector<TReportObject> FObjects;
    QPageLayout FPageLayout;
};
