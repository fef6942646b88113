/*
 * A clickable colour swatch and the "Display Setting" dialog for chart axes, grid, rulers,
 * reference lines and curve colours. The axis, grid and colour values live in the "ViewSet"
 * section of the application ini. The four rulers and eight lines live in DisplayCfg, which the
 * dialog edits in place. LoadSettings fills the fields when the dialog opens. OK saves, refreshes
 * every view and closes. Cancel reloads DisplayCfg, discarding the changes made to it while
 * switching ruler or line numbers or pressing Default.
 */
#include "frmKroConfig.h"

#include "uBanners.h"
#include "uChartTypes.h"
#include "uFormRows.h"
#include "uGuiText.h"
#include "uKroConfig.h"
#include "uPickers.h"
#include "uRecView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// The ini section that holds all of this dialog's plain settings.
const char* const cSect = "ViewSet";
// The ini stores the chosen text itself, not its index. LoadSettings matches it case-insensitively
// against this list.
const char* const cXFormats[] = {"hh:mm",          "hh:mm:ss",          "yy-MM-dd",
                                 "hh:mm yy-MM-dd", "hh:mm:ss yy-MM-dd", "dd/MM/yy",
                                 "hh:mm dd/MM/yy", "hh:mm:ss dd/MM/yy"};
// The grid colour used when the ini holds none, and by Default.
constexpr TColor cDefaultGridColor = 32768;
// A number as the settings and the fields show it: general format, up to 15 significant digits.
QString FloatText(double aValue) {
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", aValue);
    return QString::fromLatin1(text);
}

// A field's number; false (and aValue untouched) when the text is no number.
bool ParseFloat(const QLineEdit* aEdit, double& aValue) {
    bool ok = false;
    const double v = aEdit->text().trimmed().toDouble(&ok);
    if (ok)
        aValue = v;
    return ok;
}

// The same rules for whole numbers in base 10. Text such as "3.5" fails and keeps the old value.
bool ParseInt(const QLineEdit* aEdit, int& aValue) {
    bool ok = false;
    const int v = aEdit->text().trimmed().toInt(&ok);
    if (ok)
        aValue = v;
    return ok;
}

// The range is fixed here, so values read from the ini outside it are clamped when set.
QSpinBox* NewSpin(QWidget* aParent, const char* aName, int aMin, int aMax) {
    auto* spin = new QSpinBox(aParent);
    spin->setObjectName(aName);
    spin->setRange(aMin, aMax);
    return spin;
}

// The picture of a pen style in the style selector.
QIcon StyleIcon(TPenStyle aStyle) {
    // 64×12 matches the icon size of the style combo. The item index is what EditToLine stores as
    // Style, so the order of the five styles below is the mapping.
    QPixmap pix(64, 12);
    pix.fill(Qt::white);
    QPainter p(&pix);
    p.setPen(ChartPen(Qt::black, 1, aStyle));
    p.drawLine(2, 6, 61, 6);
    return QIcon(pix);
}

} // namespace

// ---- colour field ----

TColorField::TColorField(QWidget* aParent) : QFrame(aParent) {
    // The 1 px box frame stays visible because paintEvent fills only the area inside it.
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setFixedSize(40, 18);
    setCursor(Qt::PointingHandCursor);
}

void TColorField::SetColor(TColor aColor) {
    FColor = aColor;
    update();
}

void TColorField::paintEvent(QPaintEvent* aEvent) {
    QPainter p(this);
    // The fill is drawn first and the frame painted over it, which keeps the border on top of the
    // colour.
    p.fillRect(rect().adjusted(1, 1, -1, -1), ToQColor(FColor));
    p.end();
    QFrame::paintEvent(aEvent);
}

void TColorField::mouseReleaseEvent(QMouseEvent*) {
    // A release anywhere on the swatch opens the picker and stores whatever colour it returns.
    SetColor(PickColor(FColor, this));
}

// ---- dialog ----

TViewSet::TViewSet(QWidget* aParent) : QDialog(aParent) {
    setObjectName("ViewSet");
    setWindowTitle(Tr("Display Setting"));

    auto* xGroup = new QGroupBox(Tr("X axis display mode"), this);
    FXFormat = Named(new QComboBox(xGroup), "XAxisFormat");
    for (const char* format : cXFormats)
        FXFormat->addItem(format);
    auto* xLayout = new QVBoxLayout(xGroup);
    xLayout->addWidget(FXFormat);
    xLayout->addStretch();

    auto* yGroup = new QGroupBox(Tr("Y axis display mode"), this);
    auto* unitBox = new QWidget(yGroup);
    FPercent = Named(new QRadioButton(Tr("percent"), unitBox), "YPercent");
    FValue = Named(new QRadioButton(Tr("value"), unitBox), "YValue");
    auto* rangeBox = new QWidget(yGroup);
    FFixRange = Named(new QRadioButton(Tr("Fix range"), rangeBox), "YFixRange");
    FAutoRange = Named(new QRadioButton(Tr("Auto range"), rangeBox), "YAutoRange");
    FYMin = Named(new QLineEdit(yGroup), "YMin");
    FYMax = Named(new QLineEdit(yGroup), "YMax");
    for (QLineEdit* edit : {FYMin, FYMax})
        edit->setMaximumWidth(80);
    auto* unitLayout = new QHBoxLayout(unitBox);
    unitLayout->setContentsMargins(0, 0, 0, 0);
    unitLayout->addWidget(FPercent);
    unitLayout->addWidget(FValue);
    unitLayout->addStretch();
    auto* rangeLayout = new QHBoxLayout(rangeBox);
    rangeLayout->setContentsMargins(0, 0, 0, 0);
    rangeLayout->addWidget(FFixRange);
    rangeLayout->addWidget(FAutoRange);
    rangeLayout->addStretch();
    auto* yLayout = new QGridLayout(yGroup);
    yLayout->addWidget(unitBox, 0, 0, 1, 4);
    yLayout->addWidget(rangeBox, 1, 0, 1, 4);
    yLayout->addWidget(FYMin, 2, 0);
    yLayout->addWidget(new QLabel("--", yGroup), 2, 1);
    yLayout->addWidget(FYMax, 2, 2);
    yLayout->setColumnStretch(3, 1);
    // clicked, unlike toggled, fires only for user clicks. LoadSettings and DefaultClick set the
    // radios in code and call UpdateRangeEnabled themselves.
    connect(FFixRange, &QRadioButton::clicked, this, &TViewSet::UpdateRangeEnabled);
    connect(FAutoRange, &QRadioButton::clicked, this, &TViewSet::UpdateRangeEnabled);

    auto* gridGroup = new QGroupBox(Tr("Grid display"), this);
    // "Every" starts at 1 and "Minor" at 0, and both are capped at 20.
    FXEvery = NewSpin(gridGroup, "XEvery", 1, 20);
    FXMinor = NewSpin(gridGroup, "XMinor", 0, 20);
    FYEvery = NewSpin(gridGroup, "YEvery", 1, 20);
    FYMinor = NewSpin(gridGroup, "YMinor", 0, 20);
    FGridColor = Named(new TColorField(gridGroup), "GridColor");
    FGridVisible = Named(new QCheckBox(Tr("Visible"), gridGroup), "GridVisible");
    FBackColor = Named(new TColorField(gridGroup), "BackColor");
    auto* gridLayout = new QGridLayout(gridGroup);
    gridLayout->addWidget(new QLabel("X", gridGroup), 0, 0);
    gridLayout->addWidget(new QLabel(Tr("Every"), gridGroup), 0, 1);
    gridLayout->addWidget(FXEvery, 0, 2);
    gridLayout->addWidget(new QLabel(Tr("Minor"), gridGroup), 0, 3);
    gridLayout->addWidget(FXMinor, 0, 4);
    gridLayout->addWidget(new QLabel(Tr("Color:"), gridGroup), 0, 5);
    gridLayout->addWidget(FGridColor, 0, 6);
    gridLayout->addWidget(FGridVisible, 0, 7);
    gridLayout->addWidget(new QLabel("Y", gridGroup), 1, 0);
    gridLayout->addWidget(new QLabel(Tr("Every"), gridGroup), 1, 1);
    gridLayout->addWidget(FYEvery, 1, 2);
    gridLayout->addWidget(new QLabel(Tr("Minor"), gridGroup), 1, 3);
    gridLayout->addWidget(FYMinor, 1, 4);
    gridLayout->addWidget(new QLabel(Tr("Background color:"), gridGroup), 1, 5);
    gridLayout->addWidget(FBackColor, 1, 6);
    gridLayout->setColumnStretch(8, 1);

    auto* pages = Named(new QTabWidget(this), "Pages");
    pages->addTab(NewRulerLinePage(), Tr("Auxiliary Ruler/Line"));
    pages->addTab(NewColorPage(), Tr("Default Color"));

    auto* defaults = Named(new QPushButton(Tr("Default"), this), "DefaultButton");
    auto* ok = Named(new QPushButton(Tr("OK"), this), "OkButton");
    auto* cancel = Named(new QPushButton(Tr("Cancel"), this), "CancelButton");
    // Default must not react to Enter, so Enter reaches the OK button, which is the dialog's
    // default.
    defaults->setAutoDefault(false);
    ok->setDefault(true);
    connect(defaults, &QPushButton::clicked, this, &TViewSet::DefaultClick);
    connect(ok, &QPushButton::clicked, this, &TViewSet::OkClick);
    connect(cancel, &QPushButton::clicked, this, &TViewSet::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(defaults);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    // The decorative pictures: the station's side banner, above and below.
    const QPixmap banner = SideBanner();
    auto* pictures = new QVBoxLayout;
    pictures->setSpacing(4);
    for (int k = 0; k < 2; ++k) {
        auto* picture = Named(new QLabel(this), k == 0 ? "Image1" : "Image2");
        // Image1 takes the banner's top half and Image2 its bottom half. Each half is scaled to
        // cover 84×200 and cropped to that. Example: a 100×600 banner gives 100×300 halves, scaled
        // by 0.84 to 84×252 and cut to the top 200 rows.
        picture->setPixmap(banner.copy(0, k * banner.height() / 2, banner.width(), banner.height() / 2)
                               .scaled(84, 200, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                               .copy(0, 0, 84, 200));
        picture->setFixedWidth(84);
        pictures->addWidget(picture);
    }
    pictures->addStretch();

    auto* top = new QHBoxLayout;
    top->addWidget(xGroup);
    top->addWidget(yGroup, 1);
    auto* right = new QVBoxLayout;
    right->addLayout(top);
    right->addWidget(gridGroup);
    right->addWidget(pages, 1);
    right->addLayout(buttons);
    auto* main = new QHBoxLayout(this);
    main->addLayout(pictures);
    main->addLayout(right, 1);

    // The fields are filled before sizing, so the size hint covers their content. The dialog is
    // then fixed at no less than 595×429.
    LoadSettings();
    const QSize size = sizeHint().expandedTo(QSize(595, 429));
    setFixedSize(size);
}

// The ruler and line combos choose which of DisplayCfg's four rulers and eight lines the fields
// show. FRulerIdx and FLineIdx remember which one the fields currently belong to.
QWidget* TViewSet::NewRulerLinePage() {
    auto* page = new QWidget;
    auto* rulerGroup = new QGroupBox(page);
    FRulerNo = Named(new QComboBox(rulerGroup), "RulerNo");
    for (int i = 1; i <= 4; ++i)
        FRulerNo->addItem(QString::number(i));
    FRulerEnable = Named(new QCheckBox(Tr("Enable"), rulerGroup), "RulerEnable");
    FRulerRight = Named(new QCheckBox(Tr("Right"), rulerGroup), "RulerRight");
    FRulerMin = Named(new QLineEdit(rulerGroup), "RulerMin");
    FRulerMax = Named(new QLineEdit(rulerGroup), "RulerMax");
    FRulerInvert = Named(new QCheckBox(Tr("Invert"), rulerGroup), "RulerInvert");
    FRulerAutoScale = Named(new QCheckBox(Tr("Auto Scale"), rulerGroup), "RulerAutoScale");
    FRulerScaleNum = Named(new QLineEdit(rulerGroup), "RulerScaleNum");
    FRulerWidth = Named(new QLineEdit(rulerGroup), "RulerWidth");
    for (QLineEdit* edit : {FRulerMin, FRulerMax, FRulerScaleNum, FRulerWidth})
        edit->setMaximumWidth(80);
    auto* r = new QGridLayout(rulerGroup);
    r->addWidget(new QLabel(Tr("No."), rulerGroup), 0, 0);
    r->addWidget(FRulerNo, 0, 1);
    r->addWidget(FRulerEnable, 0, 2);
    r->addWidget(FRulerRight, 0, 3);
    r->addWidget(new QLabel(Tr("Range Min."), rulerGroup), 1, 0);
    r->addWidget(FRulerMin, 1, 1);
    r->addWidget(FRulerInvert, 1, 2);
    r->addWidget(FRulerAutoScale, 1, 3);
    r->addWidget(new QLabel(Tr("Range Max."), rulerGroup), 2, 0);
    r->addWidget(FRulerMax, 2, 1);
    r->addWidget(FRulerScaleNum, 2, 3);
    r->addWidget(new QLabel(Tr("Width"), rulerGroup), 3, 0);
    r->addWidget(FRulerWidth, 3, 1);
    r->setRowStretch(4, 1);

    auto* lineGroup = new QGroupBox(page);
    FLineNo = Named(new QComboBox(lineGroup), "LineNo");
    for (int i = 1; i <= 8; ++i)
        FLineNo->addItem(QString::number(i));
    FLineVisible = Named(new QCheckBox(Tr("Visible"), lineGroup), "LineVisible");
    FLineValue = Named(new QLineEdit(lineGroup), "LineValue");
    FLineValue->setMaximumWidth(80);
    FLineStyle = Named(new QComboBox(lineGroup), "LineStyle");
    FLineStyle->setIconSize(QSize(64, 12));
    for (TPenStyle style : {psSolid, psDash, psDot, psDashDot, psDashDotDot})
        FLineStyle->addItem(StyleIcon(style), QString());
    FLineColor = Named(new TColorField(lineGroup), "LineColor");
    auto* l = new QGridLayout(lineGroup);
    l->addWidget(new QLabel(Tr("No."), lineGroup), 0, 0);
    l->addWidget(FLineNo, 0, 1);
    l->addWidget(FLineVisible, 0, 2);
    l->addWidget(new QLabel(Tr("Value"), lineGroup), 1, 0);
    l->addWidget(FLineValue, 1, 1);
    l->addWidget(new QLabel(Tr("Style"), lineGroup), 2, 0);
    l->addWidget(FLineStyle, 2, 1, 1, 2);
    l->addWidget(new QLabel(Tr("Color"), lineGroup), 3, 0);
    l->addWidget(FLineColor, 3, 1);
    l->setRowStretch(4, 1);
    l->setColumnStretch(3, 1);

    auto* layout = new QHBoxLayout(page);
    layout->addWidget(rulerGroup, 1);
    layout->addWidget(lineGroup, 1);
    // These are connected after the items are added, because adding the first item selects index
    // 0. Connecting earlier would run the handlers before the indices and the other fields exist.
    connect(FRulerNo, &QComboBox::currentIndexChanged, this, &TViewSet::RulerChanged);
    connect(FLineNo, &QComboBox::currentIndexChanged, this, &TViewSet::LineChanged);
    return page;
}

QWidget* TViewSet::NewColorPage() {
    auto* page = new QWidget;
    auto* layout = new QGridLayout(page);
    layout->addWidget(new QLabel(Tr("Channels cycle using the 12 colors below."), page), 0, 0, 1, 8);
    for (int i = 0; i < cCurveColorCount; ++i) {
        FColors[size_t(i)] = new TColorField(page);
        FColors[size_t(i)]->setObjectName(QString("Color%1").arg(i));
        // Four colours per row: colour index 5 lands in row 2, label column 2 and swatch column 3.
        const int row = 1 + i / 4, col = (i % 4) * 2;
        layout->addWidget(new QLabel(Tr("Color " + std::to_string(i + 1) + ":"), page), row, col);
        layout->addWidget(FColors[size_t(i)], row, col + 1);
    }
    layout->setRowStretch(4, 1);
    return page;
}

void TViewSet::UpdateRangeEnabled() {
    // The min and max fields only take input in fixed-range mode.
    const bool fixed = FFixRange->isChecked();
    FYMin->setEnabled(fixed);
    FYMax->setEnabled(fixed);
}

void TViewSet::LoadSettings() {
    TIniFile& ini = AppIni();
    FXFormat->setCurrentIndex(
        FXFormat->findText(QStr(ini.ReadString(cSect, "X_Axis", "hh:mm:ss")), Qt::MatchFixedString));
    (ini.ReadBool(cSect, "Y_EU", false) ? FValue : FPercent)->setChecked(true);
    (ini.ReadBool(cSect, "Y_Auto", true) ? FAutoRange : FFixRange)->setChecked(true);
    UpdateRangeEnabled();
    FYMin->setText(FloatText(ini.ReadFloat(cSect, "Y_Min", 0)));
    FYMax->setText(FloatText(ini.ReadFloat(cSect, "Y_Max", 100)));
    FXEvery->setValue(ini.ReadInteger(cSect, "X_Grid_Every", 1));
    FXMinor->setValue(ini.ReadInteger(cSect, "X_Grid_Minor", 0));
    FYEvery->setValue(ini.ReadInteger(cSect, "Y_Grid_Every", 1));
    FYMinor->setValue(ini.ReadInteger(cSect, "Y_Grid_Minor", 0));
    FGridColor->SetColor(TColor(ini.ReadInteger(cSect, "GridColor", int(cDefaultGridColor))));
    FGridVisible->setChecked(ini.ReadBool(cSect, "GridVisible", true));
    FBackColor->SetColor(TColor(ini.ReadInteger(cSect, "BackColor", 0)));
    const auto& colors = CurveColors();
    for (int i = 0; i < cCurveColorCount; ++i) {
        ini.WriteInteger(cSect, "Color" + std::to_string(i), int(colors[size_t(i)]));
        FColors[size_t(i)]->SetColor(colors[size_t(i)]);
    }
    FRulerIdx = 0;
    FLineIdx = 0;
    // The combos go back to number 1 with their signals blocked. Otherwise RulerChanged and
    // LineChanged would write the fields' stale contents into the previous ruler and line before
    // loading the first.
    const QSignalBlocker rulerBlock(FRulerNo), lineBlock(FLineNo);
    FRulerNo->setCurrentIndex(0);
    FLineNo->setCurrentIndex(0);
    RulerToEdit(DisplayCfg().Ruler(0));
    LineToEdit(DisplayCfg().Line(0));
}

void TViewSet::SaveSettings() {
    TIniFile& ini = AppIni();
    ini.WriteString(cSect, "X_Axis",
                    FXFormat->currentIndex() < 0 ? std::string() : StdStr(FXFormat->currentText()));
    ini.WriteBool(cSect, "Y_EU", FValue->isChecked());
    ini.WriteBool(cSect, "Y_Auto", FAutoRange->isChecked());
    // An unparsable Y bound is saved as its default, 0 or 100, not as the old ini value.
    double yMin = 0, yMax = 100;
    ParseFloat(FYMin, yMin);
    ParseFloat(FYMax, yMax);
    ini.WriteFloat(cSect, "Y_Min", yMin);
    ini.WriteFloat(cSect, "Y_Max", yMax);
    ini.WriteInteger(cSect, "X_Grid_Every", FXEvery->value());
    ini.WriteInteger(cSect, "X_Grid_Minor", FXMinor->value());
    ini.WriteInteger(cSect, "Y_Grid_Every", FYEvery->value());
    ini.WriteInteger(cSect, "Y_Grid_Minor", FYMinor->value());
    ini.WriteInteger(cSect, "GridColor", int(FGridColor->Color()));
    ini.WriteBool(cSect, "GridVisible", FGridVisible->isChecked());
    ini.WriteInteger(cSect, "BackColor", int(FBackColor->Color()));
    // CurveColors is shared, so views pick up the new colours from it as well as from the ini.
    auto& colors = CurveColors();
    for (int i = 0; i < cCurveColorCount; ++i) {
        colors[size_t(i)] = FColors[size_t(i)]->Color();
        ini.WriteInteger(cSect, "Color" + std::to_string(i), int(colors[size_t(i)]));
    }
    // The switch handlers store fields only when the number changes. The ruler and line still on
    // screen are written back here, before DisplayCfg is saved.
    EditToRuler(DisplayCfg().Ruler(FRulerIdx));
    EditToLine(DisplayCfg().Line(FLineIdx));
    DisplayCfg().Save();
}

void TViewSet::RulerToEdit(const TCfgRuler& aRuler) {
    FRulerEnable->setChecked(aRuler.Enable);
    FRulerRight->setChecked(aRuler.LocRight);
    FRulerInvert->setChecked(aRuler.Invert);
    FRulerAutoScale->setChecked(aRuler.AutoScale);
    FRulerMin->setText(FloatText(aRuler.Min));
    FRulerMax->setText(FloatText(aRuler.Max));
    FRulerScaleNum->setText(QString::number(aRuler.ScaleNum));
    FRulerWidth->setText(QString::number(aRuler.Width));
}

void TViewSet::EditToRuler(TCfgRuler& aRuler) const {
    // Check boxes always copy. The four number fields copy only when they parse, so bad text keeps
    // the ruler's old value.
    aRuler.Enable = FRulerEnable->isChecked();
    aRuler.LocRight = FRulerRight->isChecked();
    aRuler.Invert = FRulerInvert->isChecked();
    aRuler.AutoScale = FRulerAutoScale->isChecked();
    ParseFloat(FRulerMin, aRuler.Min);
    ParseFloat(FRulerMax, aRuler.Max);
    ParseInt(FRulerScaleNum, aRuler.ScaleNum);
    ParseInt(FRulerWidth, aRuler.Width);
}

void TViewSet::LineToEdit(const TCfgLine& aLine) {
    FLineVisible->setChecked(aLine.Visible);
    FLineValue->setText(FloatText(aLine.Value));
    // A style outside the five listed ones shows no selection, and EditToLine then keeps it.
    FLineStyle->setCurrentIndex(aLine.Style >= 0 && aLine.Style < FLineStyle->count() ? aLine.Style : -1);
    FLineColor->SetColor(aLine.Color);
}

void TViewSet::EditToLine(TCfgLine& aLine) const {
    aLine.Visible = FLineVisible->isChecked();
    ParseFloat(FLineValue, aLine.Value);
    // A style the list does not show (none selected) stays as it was.
    if (FLineStyle->currentIndex() >= 0)
        aLine.Style = FLineStyle->currentIndex();
    aLine.Color = FLineColor->Color();
}

void TViewSet::RulerChanged(int aIndex) {
    // −1 arrives when the combo has no current item, and then there is no ruler to load.
    if (aIndex < 0)
        return;
    // The fields are stored into the ruler they were showing before FRulerIdx moves, so switching
    // numbers loses no edits.
    EditToRuler(DisplayCfg().Ruler(FRulerIdx));
    FRulerIdx = aIndex;
    RulerToEdit(DisplayCfg().Ruler(FRulerIdx));
}

void TViewSet::LineChanged(int aIndex) {
    if (aIndex < 0)
        return;
    // The same store-then-load order as RulerChanged, for the eight lines.
    EditToLine(DisplayCfg().Line(FLineIdx));
    FLineIdx = aIndex;
    LineToEdit(DisplayCfg().Line(FLineIdx));
}

// Only the fields and DisplayCfg change here, not the ini. The ini is written on OK, and Cancel
// reloads DisplayCfg, which undoes DefaultLines.
void TViewSet::DefaultClick() {
    FXFormat->setCurrentIndex(FXFormat->findText("hh:mm:ss"));
    FPercent->setChecked(true);
    FAutoRange->setChecked(true);
    UpdateRangeEnabled();
    FYMin->setText("0");
    FYMax->setText("100");
    FXEvery->setValue(1);
    FXMinor->setValue(0);
    FYEvery->setValue(1);
    FYMinor->setValue(0);
    FGridColor->SetColor(cDefaultGridColor);
    FGridVisible->setChecked(true);
    FBackColor->SetColor(0);
    for (int i = 0; i < cCurveColorCount; ++i)
        FColors[size_t(i)]->SetColor(DefaultCurveColors()[size_t(i)]);
    DisplayCfg().DefaultLines();
}

void TViewSet::OkClick() {
    // Saving comes before UpdateAllViews, so the views redraw from the new settings.
    SaveSettings();
    UpdateAllViews();
    accept();
}

void TViewSet::reject() {
    // The handlers and DefaultClick edit DisplayCfg in place, so reloading it from storage drops
    // those edits. Escape and the window's close button also come here.
    DisplayCfg().Load();
    QDialog::reject();
}
