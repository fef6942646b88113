// Qt's own texts (standard buttons, the file, colour and print dialogs) follow the station's
// language: switching to Chinese loads Qt's Chinese catalogue, switching back drops it.
#include "AppTestKit.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

class TestQtLanguage : public QObject {
    Q_OBJECT
public:
    explicit TestQtLanguage(const TAppTestHome&) {}

private Q_SLOTS:
    void QtTextsFollowTheLanguage();
};

namespace {

QString CancelText() {
    QMessageBox box;
    return box.addButton(QMessageBox::Cancel)->text();
}

} // namespace

void TestQtLanguage::QtTextsFollowTheLanguage() {
    SetLanguage("en");
    QCOMPARE(CancelText().remove('&'), QString("Cancel"));
    SetLanguage("zh_CN");
    QCOMPARE(CancelText().remove('&'), QString::fromUtf8("取消"));
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Open"), QString::fromUtf8("打开"));
    SetLanguage("en");
    QCOMPARE(CancelText().remove('&'), QString("Cancel"));
}

KRO_APP_TEST_MAIN(TestQtLanguage)
#include "test_qtlanguage.moc"
