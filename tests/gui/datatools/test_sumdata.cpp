// The accumulation report: the time and the entries of the document's accumulation record, and
// Copy without a header line.
#include "DataToolsTestKit.h"
#include "frmSumData.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTreeWidget>
#include <QtTest>

class TestSumData : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ShowsAndCopiesTheEntries();
    void ARecordersDocumentNamesPortAndRecorder();
};

void TestSumData::ShowsAndCopiesTheEntries() {
    TDataToolEnv env;
    // Default layout and all-zero rows; only the accumulation record matters here.
    TRecDocMgr* doc = env.NewLayoutDoc(TTestFileLayout{}, [](int, int) -> uint16_t { return 0; });
    DocHost().SetActiveDoc(doc);
    struct TCase {
        const char* Name;
        int SumNum;
        QString Time;
        int Lines;
        QString Copy;
    } cases[] = {
        {"no totals", 0, "00-00-00 00:00:00", 0, ""},
        {"two entries", 2, "21-03-04 05:06:07", 2, "1\t10000.00\t0.50\r\n2\t15000.00\t-2.25\r\n"},
        // A damaged count: the record has room for 60 entries only.
        {"count above the record", 61, "21-03-04 05:06:07", 60, ""},
    };
    for (const TCase& c : cases) {
        // Value-initialized, so with no entries SumTime stays zero and shows as "00-00-00
        // 00:00:00".
        TSumData sum{};
        if (c.SumNum > 0)
            sum.SumTime = DateTimeToMark(TDateTime::Encode(2021, 3, 4, 5, 6, 7));
        sum.SumNum = static_cast<uint16_t>(c.SumNum);
        // Both entries are filled in every case, so SumNum alone decides how many the list shows.
        sum.Accums[0] = {10000.0f, 0.5f};
        sum.Accums[1] = {15000.0f, -2.25f};
        // Each case replaces the document's record before a new dialog reads it.
        doc->Data().SetSumData(sum);

        TSumDataView dlg;
        auto* list = dlg.findChild<QTreeWidget*>("ListView1");
        QVERIFY2(dlg.findChild<QLabel*>("Label2")->text() == c.Time, c.Name);
        QVERIFY2(dlg.findChild<QLabel*>("Label2")->font().bold(), c.Name);
        QVERIFY2(list->topLevelItemCount() == c.Lines, c.Name);
        QCOMPARE(list->headerItem()->text(1), QString("Flow"));
        if (c.Lines >= 2) {
            QCOMPARE(list->topLevelItem(1)->text(0), QString("2"));
            QCOMPARE(list->topLevelItem(1)->text(1), QString("15000.00"));
            QCOMPARE(list->topLevelItem(1)->text(2), QString("-2.25"));
        }
        // Seeding the clipboard shows that Copy replaces it even with no entries, leaving it
        // empty.
        QApplication::clipboard()->setText("old");
        dlg.findChild<QPushButton*>("CopyButton")->click();
        const QString copied = QApplication::clipboard()->text();
        // Past the record's room the list stops at 60 lines, and Copy writes one CRLF-ended line
        // for each of them.
        if (c.Lines == 60)
            QCOMPARE(copied.count("\r\n"), 60);
        else
            QVERIFY2(copied == c.Copy, c.Name);
    }
}

// A document bound to a device puts its port's and device's names in front of "Accumulation
// Report" in the title.
void TestSumData::ARecordersDocumentNamesPortAndRecorder() {
    TDataToolEnv env;
    TRecDocMgr* doc = env.NewLayoutDoc(TTestFileLayout{}, [](int, int) -> uint16_t { return 0; });
    DocHost().SetActiveDoc(doc);
    TRecPort port(nullptr);
    port.SetName("COM3");
    TRecDevice device(&port);
    device.SetName("Boiler");
    doc->SetDevice(&device);
    TSumDataView dlg;
    QCOMPARE(dlg.windowTitle(), QString("COM3 Boiler Accumulation Report"));
    dlg.SetDocMgr(doc); // bound again: the caption is not prefixed twice
    QCOMPARE(dlg.windowTitle(), QString("COM3 Boiler Accumulation Report"));
    // Unbinds before the stack device is destroyed at the end of the test, so the document keeps
    // no pointer to it.
    doc->SetDevice(nullptr);
}

QTEST_MAIN(TestSumData)
#include "test_sumdata.moc"
