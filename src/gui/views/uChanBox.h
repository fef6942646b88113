// Channel boxes: small painted controls that show one channel's live value in large type with its
// name, unit and further texts. The digit box (TChanValBox) shows the value in the middle and four
// texts in the corners and follows its channel's live value by itself; the bar box (TChanBarBox)
// draws a vertical bar on a scale, with the value below, and is told each value by its view. A box
// turns red when its channel is in alarm. All boxes of a view share one TChanBoxStyle.
//
// The digit view and the bar view lay their boxes out in a TChanBoxArea, in as many columns as fit
// (CalcGrid). Everything here runs in the main thread.
#pragma once

#include "uDevTree.h"

#include <QColor>
#include <QFont>
#include <QPen>
#include <QRect>
#include <QScrollArea>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QLine;
class TRecChan;
class TRecDocMgr;

// The text positions of a box, in order.
enum TChanBoxItem : uint8_t { cbiValue, cbiName, cbiDevice, cbiUnit, cbiSum };
inline constexpr int cChanBoxItems = 5;

// A font of a box with its colour.
struct TBoxFont {
    QFont Font;
    QColor Color;
};

// The frame pen and one font per text position, shared by the boxes of one view and owned by it.
class TChanBoxStyle {
public:
    // Pen white; every font of Init(16), then the value font white at size 48.
    TChanBoxStyle();
    // The five fonts "微软雅黑" (or the nearest the system has) at aFontSize points, in cream.
    void Init(int aFontSize);

    const QPen& Pen() const { return FPen; }
    void SetPen(const QPen& aPen) { FPen = aPen; }
    const TBoxFont& Fonts(TChanBoxItem aItem) const { return FFonts[aItem]; }
    void SetFonts(TChanBoxItem aItem, const TBoxFont& aFont) { FFonts[aItem] = aFont; }

private:
    QPen FPen;
    std::array<TBoxFont, cChanBoxItems> FFonts;
};

// The base of both boxes: a style, a channel, five texts, a back colour and the alarm flag.
class TChanBox : public QWidget {
    Q_OBJECT
public:
    explicit TChanBox(QWidget* aParent = nullptr);

    TChanBoxStyle* Style() const { return FStyle; }
    void SetStyle(TChanBoxStyle* aStyle) { FStyle = aStyle; } // shared, not owned; set before painting
    TRecChan* Chan() const { return FChan; }
    virtual void SetChan(TRecChan* aChan) = 0;
    const QString& Texts(TChanBoxItem aItem) const { return FTexts[aItem]; }
    void SetTexts(TChanBoxItem aItem, const QString& aText);
    TColor BackColor() const { return FBackColor; }
    void SetBackColor(TColor aColor);
    bool Alarming() const { return FAlarming; }
    // The document whose channel the box shows (the digit view's boxes); not owned.
    TRecDocMgr* Doc() const { return FDoc; }
    void SetDoc(TRecDocMgr* aDoc) { FDoc = aDoc; }

protected:
    // aText of aItem in aRect (shrunk by 2 px) on one line, aligned left, centred or right
    // (0, 1, 2) and centred vertically; nothing for an empty text. The value turns red in alarm.
    void DrawItemText(QPainter& aPainter, const QRect& aRect, TChanBoxItem aItem, int aAlign) const;

    TChanBoxStyle* FStyle = nullptr;
    TRecChan* FChan = nullptr;
    std::array<QString, cChanBoxItems> FTexts;
    TColor FBackColor = clSilver;
    bool FAlarming = false;
    TRecDocMgr* FDoc = nullptr;
};

// The digit box, 296 × 153 px: the value in the middle half, name and device name in the top
// corners, unit (and an empty slot) in the bottom ones.
class TChanValBox : public TChanBox {
    Q_OBJECT
public:
    explicit TChanValBox(QWidget* aParent = nullptr);
    // Lets go of its channel's live value (when the channel is still there).
    ~TChanValBox() override;

    // The box becomes the channel's live-value handler; name and unit from the channel.
    void SetChan(TRecChan* aChan) override;
    // The channel's live value, formatted, and whether it is in alarm: repainted when either
    // changes.
    void ValueChanged(const QString& aText, bool aAlarm);

    // The box's place in the digit view: port, device and channel, compared in that order.
    struct TSortId {
        int Port = 0, Device = 0, Chan = 0;
        auto operator<=>(const TSortId&) const = default;
    };
    TSortId SortId() const { return FSortId; }
    void SetSortId(const TSortId& aId) { FSortId = aId; }

protected:
    void paintEvent(QPaintEvent* aEvent) override;

private:
    // The channel still belongs to the box's document (a box without a document trusts it).
    bool ChanAlive() const;
    TSortId FSortId;
};

// The bar box, 194 × 293 px: a bar on the channel's scale with nine ticks, the scale's ends above
// and below it, name and unit at the top left, the value at the bottom.
class TChanBarBox : public TChanBox {
    Q_OBJECT
public:
    explicit TChanBarBox(QWidget* aParent = nullptr);

    // Scale and texts from the channel; no live-value handler (the view hands the values over).
    void SetChan(TRecChan* aChan) override;
    // Shows aValue; a change of 0.00001 or less after the first value is ignored (no repaint).
    void SetValue(double aValue);
    double Value() const { return FValue; }
    void SetMin(double aValue) { FMin = aValue; }
    void SetMax(double aValue) { FMax = aValue; }
    double Min() const { return FMin; }
    double Max() const { return FMax; }

protected:
    void paintEvent(QPaintEvent* aEvent) override;

private:
    double FMax = 100, FMin = 0, FValue = 0;
};

// Where a digit box of client rectangle aClient draws its texts, by item.
std::array<QRect, cChanBoxItems> DigitBoxTextRects(const QRect& aClient);

// The drawing of a bar box of client rectangle aClient whose texts are aHeights high, on the scale
// aMin … aMax (widened to 0.00001 when narrower) at aValue.
struct TBarBoxLayout {
    QRect Outline;                              // the box's frame
    QRect Frame;                                // the bar's frame
    QRect Bar;                                  // the bar; empty when there is none to draw
    std::array<QLine, 9> Ticks;                 // the scale ticks, the fifth twice as long
    std::array<QRect, cChanBoxItems> TextRects; // by item
};
TBarBoxLayout BarBoxLayout(const QRect& aClient, const std::array<int, cChanBoxItems>& aHeights, double aMin,
                           double aMax, double aValue);

// The grid of aCount boxes in a client area of aClientWidth × aClientHeight: aScrollBar pixels are
// kept for the vertical scroll bar; columns aPitch apart as far as they fit (at least one), then
// balanced over the rows; boxes as wide as the columns allow, aDefHeight high unless the rows fill
// more of the height.
struct TBoxGrid {
    int Cols = 1, Rows = 0, Width = 0, Height = 0;
};
TBoxGrid CalcGrid(int aCount, int aPitch, int aDefHeight, int aClientWidth, int aClientHeight,
                  int aScrollBar);

// The scroll box of a box view: the boxes are children of its container and placed by Layout.
class TChanBoxArea : public QScrollArea {
    Q_OBJECT
public:
    // Boxes aPitch apart, aDefHeight high by default.
    TChanBoxArea(int aPitch, int aDefHeight, QWidget* aParent = nullptr);
    QWidget* Container() const { return widget(); }
    // Places aBoxes (in order) in the grid of the area's size; answers the grid. Nothing without
    // boxes.
    TBoxGrid Layout(const std::vector<TChanBox*>& aBoxes);
    // The room kept for the vertical scroll bar.
    int ScrollBarRoom() const;
    // Called after every resize (the view lays its boxes out again).
    void SetOnResized(std::function<void()> aEvent) { FOnResized = std::move(aEvent); }

protected:
    void resizeEvent(QResizeEvent* aEvent) override;

private:
    int FPitch, FDefHeight;
    std::function<void()> FOnResized;
};
