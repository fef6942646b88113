// The publisher against a local mosquitto: every recorded row reaches a subscriber, in order, after
// the retained description; a broker that goes away and comes back loses no row; a new recording
// starts again at row 0; without a broker the recording side never waits.
#include "MqttTestKit.h"
#include "TempFolder.h"
#include "uMqttPayload.h"
#include "uMqttPublisher.h"
#include "uRecFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

constexpr int cChannels = 4;

// A recording as a recorder's linker thread makes it: each row written into the file, then told
// to the observer.
class TRecording {
public:
    TRecording(const TRecFile& aSource, const std::string& aFileName, TRowObserver& aObserver,
               const std::string& aDevice = "D1")
        : FSource(aSource), FFile(aFileName), FObserver(aObserver), FDevice(aDevice) {
        FFile.WriteRealData();
        FObserver.RecordingStarted("P1", FDevice, aFileName);
        FFile.SetUnitInfo(aSource.UnitInfo());
        for (int c = 0; c < aSource.ChanCount(); ++c)
            FFile.SetChanInfo(c, aSource.GetRecChan(c)->Info());
    }
    // Rows up to aEnd (exclusive), on a thread of their own, as the linker thread writes them.
    void WriteRowsTo(int aEnd) {
        std::thread linker([&] {
            for (; FRows < aEnd; ++FRows) {
                TDataRow row = FSource.GetRow(FRows % FSource.RowCount());
                FFile.WriteRow(FRows, row);
                FObserver.RowRecorded("P1", FDevice, FRows);
            }
        });
        linker.join();
    }
    int Rows() const { return FRows; }

private:
    const TRecFile& FSource;
    TRecFile FFile;
    TRowObserver& FObserver;
    std::string FDevice;
    int FRows = 0;
};

class MqttPublisher : public testing::Test {
protected:
    void SetUp() override {
        if (MosquittoPath().empty())
            GTEST_SKIP() << "mosquitto is not installed";
        TTestDataOptions rows;
        rows.Rows = 50;
        rows.Channels = cChannels;
        rows.Version = 1;
        Source.NewTestData(rows);
        Source.LoadFileInfo(true);
        ASSERT_TRUE(Broker.Start());
        Settings.Host = "127.0.0.1";
        Settings.Port = Port;
        Settings.Prefix = "test";
    }

    int Port = FreeTcpPort();
    TTempFolder Dir;
    TRecFile Source{Dir / "source.NHD"};
    TMosquittoBroker Broker{Dir.Dir(), Port};
    TMqttSettings Settings;
    const std::string RowTopic = "test/P1/D1/row";
    const std::string DescTopic = "test/P1/D1/description";
};

bool HasRetained(const std::vector<TMqttMessage>& aMessages, const std::string& aTopic) {
    return std::any_of(aMessages.begin(), aMessages.end(),
                       [&](const TMqttMessage& m) { return m.Topic == aTopic && m.Retained; });
}

} // namespace

TEST_F(MqttPublisher, EveryRowInOrderAndTheRetainedDescription) {
    TMqttCollector sub(Port, "sub-order", "test/#");
    ASSERT_TRUE(sub.WaitSubscribed());
    TMqttPublisher pub(Settings);
    pub.Start();
    TRecording rec(Source, Dir / "rec.NHD", pub);
    rec.WriteRowsTo(30);
    ASSERT_TRUE(sub.WaitFor([&](const auto& m) { return RowsOf(m, RowTopic).size() >= 30; }));
    pub.Stop(10000);
    EXPECT_EQ(pub.AckedRows("P1", "D1"), 30);

    std::vector<int> expected(30);
    for (int r = 0; r < 30; ++r)
        expected[static_cast<size_t>(r)] = r;
    EXPECT_EQ(sub.Rows(RowTopic), expected); // one connection: each row once, in order
    // The row payload is built from the file: what a reload of the file shows.
    TRecFile back(Dir / "rec.NHD", omRead);
    back.LoadFileInfo(false);
    std::vector<uint16_t> codes(cChannels);
    back.ReadX(codes.data(), 2 * cChannels, RowOffset(cChannels, 7));
    const std::vector<TMqttMessage> got = sub.Messages();
    const auto row7 = std::find_if(got.begin(), got.end(), [&](const TMqttMessage& m) {
        return m.Topic == RowTopic && RowOfPayload(m.Payload) == 7;
    });
    ASSERT_NE(row7, got.end());
    EXPECT_EQ(row7->Payload, MqttRowPayload(back, "P1", "D1", 7, codes.data(), cChannels));

    // A subscriber that comes later gets the description, retained.
    TMqttCollector late(Port, "sub-late", DescTopic);
    EXPECT_TRUE(late.WaitFor([&](const auto& m) { return HasRetained(m, DescTopic); }));
    EXPECT_NE(late.Messages().front().Payload.find("\"channels\":[{\"index\":0,"), std::string::npos);
}

TEST_F(MqttPublisher, ABrokerThatGoesAwayLosesNoRow) {
    auto sub = std::make_unique<TMqttCollector>(Port, "sub-outage", "test/#");
    ASSERT_TRUE(sub->WaitSubscribed());
    TMqttPublisher pub(Settings);
    pub.Start();
    TRecording rec(Source, Dir / "rec.NHD", pub);
    rec.WriteRowsTo(10);
    ASSERT_TRUE(sub->WaitFor([&](const auto& m) { return RowsOf(m, RowTopic).size() >= 5; }));

    Broker.Stop();
    rec.WriteRowsTo(25); // recorded while the broker is away: the recording goes on
    ASSERT_TRUE(Broker.Start());
    rec.WriteRowsTo(30);
    EXPECT_TRUE(sub->WaitFor([&](const auto& m) { return AllRows(RowsOf(m, RowTopic), 30); }))
        << testing::PrintToString(sub->Rows(RowTopic));
    pub.Stop(10000);
    EXPECT_EQ(pub.AckedRows("P1", "D1"), 30);
    EXPECT_GE(pub.Connections(), 2);
    const std::vector<int> rows = sub->Rows(RowTopic);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), -1), 0);
}

TEST_F(MqttPublisher, ANewRecordingStartsAgainAtRowZero) {
    TMqttCollector sub(Port, "sub-again", "test/#");
    ASSERT_TRUE(sub.WaitSubscribed());
    TMqttPublisher pub(Settings);
    pub.Start();
    {
        TRecording first(Source, Dir / "first.NHD", pub);
        first.WriteRowsTo(5);
        ASSERT_TRUE(sub.WaitFor([&](const auto& m) { return RowsOf(m, RowTopic).size() >= 5; }));
    }
    TRecording second(Source, Dir / "second.NHD", pub);
    second.WriteRowsTo(3);
    ASSERT_TRUE(sub.WaitFor([&](const auto& m) { return RowsOf(m, RowTopic).size() >= 8; }));
    pub.Stop(10000);
    EXPECT_EQ(sub.Rows(RowTopic), (std::vector<int>{0, 1, 2, 3, 4, 0, 1, 2}));
    EXPECT_EQ(pub.AckedRows("P1", "D1"), 3);
    int descriptions = 0;
    for (const TMqttMessage& m : sub.Messages())
        descriptions += m.Topic == DescTopic;
    EXPECT_EQ(descriptions, 2);
}

TEST_F(MqttPublisher, WithoutABrokerRowsAreToldAndStopEnds) {
    Broker.Stop();
    TMqttPublisher pub(Settings);
    pub.Start();
    TRecording rec(Source, Dir / "rec.NHD", pub);
    rec.WriteRowsTo(200);
    pub.Stop(10000); // no connection: nothing to wait for
    EXPECT_FALSE(pub.Connected());
    EXPECT_EQ(pub.AckedRows("P1", "D1"), 0);
    EXPECT_EQ(pub.Connections(), 0);
}
