// Help (F1) opens the manual of the current language in the desktop's browser, and every picture
// and page the manual links to is there.
#include "AppTestKit.h"
#include "frmRecMgrMain.h"
#include "frmSysEvent.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

// Takes the URLs the station hands to the desktop instead of starting a browser.
class TUrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Urls;
public Q_SLOTS:
    void Open(const QUrl& aUrl) { Urls << aUrl; }
};

class TestHelp : public QObject {
    Q_OBJECT
public:
    explicit TestHelp(const TAppTestHome&) {}

private Q_SLOTS:
    void init() { QDesktopServices::setUrlHandler("file", &FCatcher, "Open"); }
    void cleanup() {
        QDesktopServices::unsetUrlHandler("file");
        SetLanguage("en");
    }
    void HelpOpensTheManualOfTheLanguage_data();
    void HelpOpensTheManualOfTheLanguage();

private:
    TUrlCatcher FCatcher;
};

void TestHelp::HelpOpensTheManualOfTheLanguage_data() {
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("page");
    QTest::newRow("English") << "en"
                             << "eHelp.html";
    QTest::newRow("Chinese") << "zh_CN"
                             << "cHelp.html";
}

void TestHelp::HelpOpensTheManualOfTheLanguage() {
    QFETCH(QString, lang);
    QFETCH(QString, page);
    SetLanguage(lang.toStdString());
    FCatcher.Urls.clear();
    {
        TRecMgrMain main;
        new TSysEvent(&main);
        main.show();
        main.Update_Actions();
        QAction* help = main.Action(TRecMgrMain::cmHelpContent);
        QVERIFY(help->isEnabled());
        QCOMPARE(help->shortcut(), QKeySequence(Qt::Key_F1));
        help->trigger();
    }
    QCOMPARE(FCatcher.Urls.size(), 1);
    const QFileInfo manual(FCatcher.Urls[0].toLocalFile());
    QCOMPARE(manual.fileName(), page);
    QFile file(manual.filePath());
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(manual.filePath()));
    const QString html = QString::fromUtf8(file.readAll());

    // Pictures, the style sheet and the page of the other language, as the browser would load them.
    static const QRegularExpression cLink(QStringLiteral("(?:src|href)=\"([^\"#:]+)\""));
    int links = 0;
    for (auto m = cLink.globalMatch(html); m.hasNext();) {
        const QString target = m.next().captured(1);
        QVERIFY2(QFileInfo::exists(manual.dir().filePath(target)), qPrintable(page + ": " + target));
        ++links;
    }
    QVERIFY(links > 10);
}

KRO_APP_TEST_MAIN(TestHelp)
#include "test_help.moc"
