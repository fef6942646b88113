// The display settings dialog: what it shows from a settings file, that only OK writes the
// "ViewSet" keys, that the selectors keep ruler and line edits in memory until OK or Cancel,
// "Default", and fields that do not parse.
#include "TempFolder.h"
#include "frmKroConfig.h"
#include "uAppUtils.h"
#include "uKroConfig.h"
#include "uRecView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

#include <filesystem>
#include <unistd.h>

namespace {

// An application folder of its own for each case, with the settings object following it.
class TSettingsHome {
public:
    // The folder becomes the application folder before AppShutDown and CreateDisplayCfg run. The
    // destructor calls the matching pair in reverse order.
    TSettingsHome() {
        FHome.UseAsAppFolder();
        AppShutDown();
        CreateDisplayCfg();
    }
    ~TSettingsHome() {
        FreeDisplayCfg();
        AppShutDown();
    }

private:
    // As a member, FHome is destroyed after the destructor's body, so KRO_HOME is unset and the
    // folder removed only after the settings are freed.
    TTempFolder FHome{"kro-viewset"};
};

// A missing widget name ends the whole run through qFatal, instead of handing a null pointer to
// the test.
template <class T>
T* Find(QWidget& aDlg, const char* aName) {
    T* w = aDlg.findChild<T*>(aName);
    if (w == nullptr)
        qFatal("no %s", aName);
    return w;
}

} // namespace

class TestViewSet : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ShowsTheSettingsWithTheDialogsDefaults();
    void OkWritesWhatIsShown();
    void SelectorsKeepEditsUntilCancel();
    void DefaultKeepsTheRulers();
};

void TestViewSet::ShowsTheSettingsWithTheDialogsDefaults() {
    TSettingsHome home;
    {
        // The dialog lives in its own block, so it is gone before the keys are written and the
        // next dialog reads them.
        TViewSet dlg;
        QCOMPARE(dlg.windowTitle(), QString("Display Setting"));
        QCOMPARE(Find<QComboBox>(dlg, "XAxisFormat")->currentText(), QString("hh:mm:ss"));
        QVERIFY(Find<QRadioButton>(dlg, "YPercent")->isChecked()); // no "Y_EU": percent here
        QVERIFY(Find<QRadioButton>(dlg, "YAutoRange")->isChecked());
        QVERIFY(!Find<QLineEdit>(dlg, "YMin")->isEnabled());
        QCOMPARE(Find<QLineEdit>(dlg, "YMax")->text(), QString("100"));
        QCOMPARE(Find<TColorField>(dlg, "GridColor")->Color(), TColor(32768));
        QCOMPARE(Find<TColorField>(dlg, "Color3")->Color(), CurveColors()[3]);
        // This key is read from the settings file, not the dialog, and must equal entry 11 of the
        // curve colours.
        QCOMPARE(AppIni().ReadInteger("ViewSet", "Color11", -1), int(CurveColors()[11]));
        QCOMPARE(Find<QLineEdit>(dlg, "RulerWidth")->text(), QString("50"));
    }
    // Y_EU true must select YValue, and Y_Auto false must enable YMin showing the stored -2.5.
    AppIni().WriteString("ViewSet", "X_Axis", "HH:MM YY-mm-DD"); // letter case is ignored
    AppIni().WriteBool("ViewSet", "Y_EU", true);
    AppIni().WriteBool("ViewSet", "Y_Auto", false);
    AppIni().WriteFloat("ViewSet", "Y_Min", -2.5);
    {
        TViewSet dlg;
        QCOMPARE(Find<QComboBox>(dlg, "XAxisFormat")->currentText(), QString("hh:mm yy-MM-dd"));
        QVERIFY(Find<QRadioButton>(dlg, "YValue")->isChecked());
        QVERIFY(Find<QLineEdit>(dlg, "YMin")->isEnabled());
        QCOMPARE(Find<QLineEdit>(dlg, "YMin")->text(), QString("-2.5"));
    }
    // "hh-nn" matches no entry of the combo box. The index is then -1, and OK writes an empty
    // X_Axis instead of leaving the key unset.
    AppIni().WriteString("ViewSet", "X_Axis", "hh-nn");
    TViewSet dlg;
    QCOMPARE(Find<QComboBox>(dlg, "XAxisFormat")->currentIndex(), -1);
    dlg.OkClick();
    QCOMPARE(AppIni().ReadString("ViewSet", "X_Axis", "?"), std::string());
}

void TestViewSet::OkWritesWhatIsShown() {
    TSettingsHome home;
    // The curve colours are shared state that OK changes. This copy is put back at the end so the
    // change does not carry into later cases.
    const auto colours = CurveColors();
    TViewSet dlg;
    // A fixed range enables the range fields. Their values are written on OK along with Y_Auto
    // false.
    Find<QRadioButton>(dlg, "YFixRange")->click();
    QVERIFY(Find<QLineEdit>(dlg, "YMin")->isEnabled());
    Find<QLineEdit>(dlg, "YMin")->setText("abc"); // does not parse: 0
    Find<QLineEdit>(dlg, "YMax")->setText("250.5");
    Find<QSpinBox>(dlg, "YEvery")->setValue(3);
    Find<TColorField>(dlg, "Color0")->SetColor(0x123456);
    Find<QLineEdit>(dlg, "RulerMax")->setText("x"); // keeps the ruler's old value
    Find<QLineEdit>(dlg, "RulerScaleNum")->setText("4");
    Find<QCheckBox>(dlg, "LineVisible")->setChecked(true);
    Find<QComboBox>(dlg, "LineStyle")->setCurrentIndex(3);
    QCOMPARE(AppIni().ReadString("ViewSet", "Y_Max", "?"), std::string("?")); // nothing before OK
    dlg.OkClick();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(AppIni().ReadFloat("ViewSet", "Y_Min", 7), 0.0);
    QCOMPARE(AppIni().ReadFloat("ViewSet", "Y_Max", 7), 250.5);
    QVERIFY(!AppIni().ReadBool("ViewSet", "Y_Auto", true));
    QVERIFY(!AppIni().ReadBool("ViewSet", "Y_EU", true));
    QCOMPARE(AppIni().ReadInteger("ViewSet", "Y_Grid_Every", 0), 3);
    QCOMPARE(AppIni().ReadInteger("ViewSet", "Color0", 0), 0x123456);
    // OK updates the colours held in memory as well as the file.
    QCOMPARE(CurveColors()[0], TColor(0x123456));
    // Ruler1 is the first ruler (Ruler(0) in memory). The unparsed "x" leaves its Max at 100.
    QCOMPARE(AppIni().ReadFloat("Ruler1", "Max", 0), 100.0);
    QCOMPARE(AppIni().ReadInteger("Ruler1", "ScaleNum", 0), 4);
    QVERIFY(AppIni().ReadBool("Line1", "Visible", false));
    QCOMPARE(AppIni().ReadInteger("Line1", "Style", 0), 3);
    CurveColors() = colours;
}

void TestViewSet::SelectorsKeepEditsUntilCancel() {
    TSettingsHome home;
    TViewSet dlg;
    auto* rulerNo = Find<QComboBox>(dlg, "RulerNo");
    auto* enable = Find<QCheckBox>(dlg, "RulerEnable");
    enable->setChecked(true);
    Find<QLineEdit>(dlg, "RulerWidth")->setText("77");
    // Changing the selector stores the shown fields into Ruler(0) of DisplayCfg before ruler 2 is
    // shown.
    rulerNo->setCurrentIndex(1);
    QVERIFY(!enable->isChecked()); // ruler 2 shown
    QVERIFY(DisplayCfg().Ruler(0).Enable);
    QCOMPARE(DisplayCfg().Ruler(0).Width, 77);
    rulerNo->setCurrentIndex(0);
    QVERIFY(enable->isChecked());
    QCOMPARE(Find<QLineEdit>(dlg, "RulerWidth")->text(), QString("77"));

    auto* lineNo = Find<QComboBox>(dlg, "LineNo");
    Find<QLineEdit>(dlg, "LineValue")->setText("33.25");
    lineNo->setCurrentIndex(7);
    QCOMPARE(DisplayCfg().Line(0).Value, 33.25);

    dlg.reject(); // Cancel
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QVERIFY(!DisplayCfg().Ruler(0).Enable);
    QCOMPARE(DisplayCfg().Ruler(0).Width, 50);
    QCOMPARE(DisplayCfg().Line(0).Value, 0.0);
    QVERIFY(!AppIni().SectionExists("Ruler1"));
}

void TestViewSet::DefaultKeepsTheRulers() {
    TSettingsHome home;
    DisplayCfg().Ruler(2).Enable = true;
    DisplayCfg().Line(4).Visible = true;
    DisplayCfg().Save();
    AppIni().WriteBool("ViewSet", "GridVisible", false);
    AppIni().WriteInteger("ViewSet", "BackColor", 0xFFFFFF);
    TViewSet dlg;
    Find<QLineEdit>(dlg, "LineValue")->setText("12"); // line 1 is shown
    // Default resets the ViewSet fields and the lines other than the one shown, but not the
    // rulers.
    dlg.DefaultClick();
    QVERIFY(Find<QCheckBox>(dlg, "GridVisible")->isChecked());
    QCOMPARE(Find<TColorField>(dlg, "BackColor")->Color(), TColor(0));
    QCOMPARE(Find<QLineEdit>(dlg, "LineValue")->text(), QString("12")); // the page is not refreshed
    dlg.OkClick();
    QVERIFY(AppIni().ReadBool("Ruler3", "Enable", false));
    QVERIFY(!AppIni().ReadBool("Line5", "Visible", true));
    QCOMPARE(AppIni().ReadInteger("Line5", "Color", 0), 0xFFFF00); // aqua, colour 5
    QCOMPARE(AppIni().ReadFloat("Line1", "Value", 0), 12.0);       // the shown fields of line 1
    QCOMPARE(AppIni().ReadInteger("Line1", "Color", 0), 8388736);  // shown before "Default"
    QCOMPARE(AppIni().ReadInteger("ViewSet", "BackColor", -1), 0);
}

// The .moc file included after it supplies the meta-object code that Q_OBJECT needs for a class
// declared in a .cpp.
QTEST_MAIN(TestViewSet)
#include "test_trend_viewset.moc"
