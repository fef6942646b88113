/*
 * Reads a report template from XML into a list of report objects (text lines grouped into title,
 * header and footer bands, plus cross tables), lets a callback fill them, then splits the first
 * cross table into pages and paints them in millimetres scaled to device pixels. The calls run in
 * order: LoadFromFile, then Prepare so OnBeforePrint can set texts and cross cells, then Paint,
 * which runs Paginate once and PaintPage for each page. TCrossTable keeps its rows in a map by row
 * key and builds a positional index of them lazily, on the first Cell or RowKey call after a
 * change.
 */
#include "uGridReport.h"

#include <QFontMetricsF>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>

namespace {

// A missing attribute yields aDefault; the value is decoded as UTF-8.
QString Attr(const pugi::xml_node& aNode, const char* aName, const char* aDefault = "") {
    return QString::fromUtf8(aNode.attribute(aName).as_string(aDefault));
}

// The size defaults to 9 points and boldness to false. Cross tables read both their fonts from the
// same size attribute, so header and body fonts differ only in boldness.
QFont ReadFont(const pugi::xml_node& aNode, const char* aSizeAttr, const char* aBoldAttr) {
    QFont font;
    font.setPointSizeF(aNode.attribute(aSizeAttr).as_double(9));
    font.setBold(aNode.attribute(aBoldAttr).as_bool(false));
    return font;
}

// Any value other than "center" or "right", including an empty one, gives left alignment.
Qt::Alignment ReadAlign(const QString& aAlign) {
    const Qt::Alignment vertical = Qt::AlignVCenter;
    if (aAlign == "center")
        return Qt::AlignHCenter | vertical;
    if (aAlign == "right")
        return Qt::AlignRight | vertical;
    return Qt::AlignLeft | vertical;
}

// A missing or unparsable attribute produces an invalid QColor, so the default is kept.
QColor ReadColor(const pugi::xml_node& aNode, const char* aName, const QColor& aDefault) {
    const QColor color(Attr(aNode, aName));
    return color.isValid() ? color : aDefault;
}

// "[Pages]" does not contain "[Page]", so the two replacements cannot disturb each other:
// "[Page]/[Pages]" on page 2 of 5 gives "2/5".
QString ExpandMacros(QString aText, int aPage, int aPages) {
    return aText.replace("[Page]", QString::number(aPage)).replace("[Pages]", QString::number(aPages));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TCrossTable

void TCrossTable::Clear() {
    // Resetting FIndexed makes the next Cell rebuild FOrder; its iterators would otherwise point
    // into the cleared map.
    FColumns.clear();
    FColumnIndex.clear();
    FRows.clear();
    FIndexed = false;
}

// A new column name takes the next free index, and a row's cell vector grows only as far as the
// highest column it has received, so rows can be shorter than ColCount. A repeated row and column
// overwrites the cell. For example, (7,"A","1") then (3,"B","2") gives columns A, B, row 3 as
// ["","2"] and row 7 as ["1"], with row 3 at position 0.
void TCrossTable::AddValue(int aRowKey, const QString& aColumn, const QString& aValue) {
    auto col = FColumnIndex.find(aColumn);
    if (col == FColumnIndex.end()) {
        col = FColumnIndex.insert(aColumn, FColumns.size());
        FColumns.append(aColumn);
    }
    // operator[] creates an empty row the first time a key is seen.
    auto& cells = FRows[aRowKey];
    if (static_cast<int>(cells.size()) <= *col)
        cells.resize(*col + 1);
    cells[*col] = aValue;
    // A new key can shift the positions of later rows in key order, so the positional index must
    // be rebuilt.
    FIndexed = false;
}

// Map iterators stay valid when keys are added, but their positions change, which is why the whole
// vector is rebuilt. The method is const and works on mutable members so that the const accessors
// can call it.
void TCrossTable::Index() const {
    if (FIndexed)
        return;
    FOrder.clear();
    FOrder.reserve(FRows.size());
    for (auto it = FRows.begin(); it != FRows.end(); ++it)
        FOrder.push_back(it);
    FIndexed = true;
}

// A row or column out of range, or a column the row never received, gives an empty string.
QString TCrossTable::Cell(int aRow, int aCol) const {
    Index();
    if (aRow < 0 || aRow >= RowCount())
        return {};
    const auto& cells = FOrder[aRow]->second;
    return aCol >= 0 && aCol < static_cast<int>(cells.size()) ? cells[aCol] : QString();
}

// An out-of-range position answers 0, which a real row key of 0 also answers.
int TCrossTable::RowKey(int aRow) const {
    Index();
    return aRow >= 0 && aRow < RowCount() ? FOrder[aRow]->first : 0;
}

// With no widths every column is 20 mm, and an index past the list takes the last width. With
// widths 16, 38 and 22, column 5 is 22 mm. A negative aCol converts to a large size_t and so also
// takes the last width.
double TReportObject::ColumnWidth(int aCol) const {
    if (ColumnWidths.empty())
        return 20;
    return ColumnWidths[std::min<size_t>(aCol, ColumnWidths.size() - 1)];
}

// ---------------------------------------------------------------------------------------------
// TGridReport

bool TGridReport::LoadFromFile(const QString& aFileName, QString& aError) {
    pugi::xml_document doc;
    // The path is passed in the local 8-bit encoding.
    const pugi::xml_parse_result parsed = doc.load_file(aFileName.toLocal8Bit().constData());
    if (!parsed) {
        aError = aFileName + ": " + QString::fromUtf8(parsed.description());
        return false;
    }
    const pugi::xml_node root = doc.child("report");
    if (!root || Attr(root, "fileid") != "kro.report") {
        aError = aFileName + ": not a report template";
        return false;
    }

    // The objects are replaced only after the root check, so a file that fails to load leaves the
    // previous template in place.
    FObjects.clear();
    const pugi::xml_node page = root.child("page");
    // Any size but "A3" means A4, and any orientation but "portrait" means landscape. Without a
    // <page> element every attribute takes its default, including 12 mm margins.
    const QPageSize size(Attr(page, "size", "A4") == "A3" ? QPageSize::A3 : QPageSize::A4);
    const auto orientation =
        Attr(page, "orientation", "landscape") == "portrait" ? QPageLayout::Portrait : QPageLayout::Landscape;
    const QMarginsF margins(page.attribute("left").as_double(12), page.attribute("top").as_double(12),
                            page.attribute("right").as_double(12), page.attribute("bottom").as_double(12));
    FPageLayout = QPageLayout(size, orientation, margins, QPageLayout::Millimeter);

    // Document order matters: the text objects of a band stack in this order, and only the first
    // cross element is ever printed.
    for (const pugi::xml_node& node : root.children()) {
        const QString tag = QString::fromUtf8(node.name());
        if (tag != "text" && tag != "cross")
            continue;
        TReportObject obj;
        obj.Name = Attr(node, "name");
        if (tag == "text") {
            obj.Kind = TReportObject::rkText;
            obj.Band = Attr(node, "band", "title");
            obj.Text = QString::fromUtf8(node.text().as_string());
            obj.Font = ReadFont(node, "font-size", "bold");
            obj.Align = ReadAlign(Attr(node, "align"));
            obj.Height = node.attribute("height").as_double(6);
        } else {
            obj.Kind = TReportObject::rkCross;
            obj.Font = ReadFont(node, "font-size", "bold");
            obj.HeaderFont = ReadFont(node, "font-size", "header-bold");
            // Row and header heights of at least 1 mm keep the row count in Paginate finite.
            obj.RowHeight = std::max(1.0, node.attribute("row-height").as_double(5));
            obj.HeaderHeight = std::max(1.0, node.attribute("header-height").as_double(6));
            obj.FixedColumns = std::max(0, node.attribute("fixed-columns").as_int(2));
            obj.HeaderBack = ReadColor(node, "header-back", obj.HeaderBack);
            obj.GridColor = ReadColor(node, "grid-color", obj.GridColor);
            for (const pugi::xml_node& col : node.children("column"))
                obj.ColumnWidths.push_back(std::max(2.0, col.attribute("width").as_double(20)));
        }
        FObjects.push_back(std::move(obj));
    }
    return true;
}

// Without a callback nothing happens. The callback edits each object in place.
void TGridReport::Prepare() {
    if (!OnBeforePrint)
        return;
    for (TReportObject& obj : FObjects)
        OnBeforePrint(obj);
}

// The pointer goes into FObjects and is valid until the next LoadFromFile.
TReportObject* TGridReport::Find(const QString& aName) {
    for (TReportObject& obj : FObjects)
        if (obj.Name == aName)
            return &obj;
    return nullptr;
}

const TReportObject* TGridReport::CrossObject() const {
    for (const TReportObject& obj : FObjects)
        if (obj.Kind == TReportObject::rkCross)
            return &obj;
    return nullptr;
}

// The sum of the heights of the band's text objects; 0 for a band that has none.
double TGridReport::BandHeight(const QString& aBand) const {
    double height = 0;
    for (const TReportObject& obj : FObjects)
        if (obj.Kind == TReportObject::rkText && obj.Band == aBand)
            height += obj.Height;
    return height;
}

// Pages are ordered by row block, and within each block by column group. Each group takes at least
// one column (do-while), even when that column alone does not fit beside the fixed ones. For
// example, with widths 16, 38 and 22, two fixed columns (54 mm) and 273 mm of width, a group holds
// 9 columns, since 54 + 22·9 = 252 ≤ 273 but 54 + 22·10 > 273.
std::vector<TReportPage> TGridReport::Paginate(const QSizeF& aPaintSizeMm) const {
    std::vector<TReportPage> pages;
    const TReportObject* cross = CrossObject();
    const int rows = cross != nullptr ? cross->Cross.RowCount() : 0;
    const int cols = cross != nullptr ? cross->Cross.ColCount() : 0;
    const int fixed = cross != nullptr ? std::min(cross->FixedColumns, cols) : 0;

    // Columns after the fixed ones, grouped by what fits beside the fixed ones.
    std::vector<std::pair<int, int>> groups;
    if (cross != nullptr) {
        double fixedWidth = 0;
        for (int c = 0; c < fixed; ++c)
            fixedWidth += cross->ColumnWidth(c);
        int c = fixed;
        while (c < cols) {
            double width = fixedWidth;
            const int first = c;
            do
                width += cross->ColumnWidth(c++);
            while (c < cols && width + cross->ColumnWidth(c) <= aPaintSizeMm.width());
            groups.emplace_back(first - fixed, c - first);
        }
    }
    // With no cross table, or no columns after the fixed ones, a single empty group still yields
    // pages for the rows, and at least one page.
    if (groups.empty())
        groups.emplace_back(0, 0);

    // Rows down the pages: the title band takes room on the first page only.
    const double common = BandHeight("header") + BandHeight("footer") + (cross ? cross->HeaderHeight : 0);
    const double rowHeight = cross != nullptr ? cross->RowHeight : 1;
    int row = 0;
    bool first = true;
    do {
        const double room = aPaintSizeMm.height() - common - (first ? BandHeight("title") : 0);
        // At least one row is placed per page even when the room is negative, so the loop always
        // advances. The 1e-9 keeps a quotient such as 39.9999999 from losing a row: 200 mm of room
        // at 5 mm per row fits 40 rows.
        const int fit = std::max(1, static_cast<int>(std::floor(room / rowHeight + 1e-9)));
        const int count = std::min(fit, rows - row);
        // Every page of a row block shares its row count. The other column groups of the first
        // block therefore keep the room of the title page, although only the first page carries
        // the title.
        for (const auto& [firstCol, colCount] : groups) {
            pages.push_back({row, count, firstCol, colCount, first});
            first = false;
        }
        row += count;
    } while (row < rows);
    return pages;
}

// k comes from the vertical DPI and is used on both axes. The printable size in millimetres is
// derived from the paint rectangle, which excludes the margins.
void TGridReport::Paint(QPagedPaintDevice* aDevice) const {
    const int dpi = aDevice->logicalDpiY();
    const double k = dpi / 25.4; // pixels per mm
    const QRect paintRect = aDevice->pageLayout().paintRectPixels(dpi);
    const QSizeF sizeMm(paintRect.width() / k, paintRect.height() / k);
    const std::vector<TReportPage> pages = Paginate(sizeMm);
    QPainter painter(aDevice);
    for (size_t p = 0; p < pages.size(); ++p) {
        // newPage runs between pages only; the device starts on its first page.
        if (p > 0)
            aDevice->newPage();
        PaintPage(painter, sizeMm, k, pages, static_cast<int>(p));
    }
}

void TGridReport::PaintPage(QPainter& aPainter, const QSizeF& aPaintSizeMm, double aPixelsPerMm,
                            const std::vector<TReportPage>& aPages, int aIndex) const {
    const double k = aPixelsPerMm;
    const TReportPage& page = aPages[static_cast<size_t>(aIndex)];
    const int pageNo = aIndex + 1, pageCount = static_cast<int>(aPages.size());
    const TReportObject* cross = CrossObject();

    // Stacks the band's text objects in template order at full width, advancing aY by each
    // object's height in millimetres.
    const auto drawBand = [&](const QString& aBand, double& aY) {
        for (const TReportObject& obj : FObjects) {
            if (obj.Kind != TReportObject::rkText || obj.Band != aBand)
                continue;
            aPainter.setFont(obj.Font);
            aPainter.setPen(Qt::black);
            const QRectF rect(0, aY * k, aPaintSizeMm.width() * k, obj.Height * k);
            aPainter.drawText(rect, obj.Align, ExpandMacros(obj.Text, pageNo, pageCount));
            aY += obj.Height;
        }
    };
    // Only called when a cross table exists. Text gets 0.8 mm of padding on each side and is
    // elided at the right when too wide. Header cells are centred and body cells right-aligned.
    const auto drawCell = [&](const QRectF& aRect, const QString& aText, const QFont& aFont, bool aHeader) {
        if (aHeader)
            aPainter.fillRect(aRect, cross->HeaderBack);
        aPainter.setPen(cross->GridColor);
        aPainter.drawRect(aRect);
        aPainter.setPen(Qt::black);
        aPainter.setFont(aFont);
        const QRectF inner = aRect.adjusted(0.8 * k, 0, -0.8 * k, 0);
        const QString text =
            QFontMetricsF(aFont, aPainter.device()).elidedText(aText, Qt::ElideRight, inner.width());
        aPainter.drawText(inner, (aHeader ? Qt::AlignHCenter : Qt::AlignRight) | Qt::AlignVCenter, text);
    };

    double y = 0;
    if (page.First)
        drawBand("title", y);
    drawBand("header", y);
    if (cross != nullptr && cross->Cross.ColCount() > 0) {
        // The fixed columns come first on every page, then the page's group. With 2 fixed columns,
        // FirstCol 9 and ColCount 9, the columns are 0, 1 and 11 to 19. Widths are looked up by
        // absolute column.
        const int fixed = std::min(cross->FixedColumns, cross->Cross.ColCount());
        std::vector<int> columns;
        for (int c = 0; c < fixed; ++c)
            columns.push_back(c);
        for (int c = 0; c < page.ColCount; ++c)
            columns.push_back(fixed + page.FirstCol + c);
        double x = 0;
        for (int c : columns) {
            const double w = cross->ColumnWidth(c);
            drawCell(QRectF(x * k, y * k, w * k, cross->HeaderHeight * k), cross->Cross.Columns()[c],
                     cross->HeaderFont, true);
            double rowY = y + cross->HeaderHeight;
            for (int r = page.FirstRow; r < page.FirstRow + page.RowCount; ++r) {
                drawCell(QRectF(x * k, rowY * k, w * k, cross->RowHeight * k), cross->Cross.Cell(r, c),
                         cross->Font, false);
                rowY += cross->RowHeight;
            }
            x += w;
        }
    }
    // The footer is anchored to the bottom of the printable area, whatever the table's height.
    double footerY = aPaintSizeMm.height() - BandHeight("footer");
    drawBand("footer", footerY);
}
