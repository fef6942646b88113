// kro-cli record --mqtt end to end: the built executable against kro-sim on loopback TCP and a
// local mosquitto; a subscriber with a persistent session counts the rows by row number.
#include "MqttTestKit.h"
#include "SimProcess.h"
#include "cliRunner.h"
#include "uRecFile.h"

#include <gtest/gtest.h>

#include <signal.h>

namespace {

// Each test gets its own temporary home, a free port, a mosquitto broker rooted in that home and a
// kro-sim on loopback TCP. Members are built in declaration order, so FHome and Port exist before
// Broker and Sim use them.
class CliMqtt : public testing::Test {
protected:
    void SetUp() override {
        // An empty path means mosquitto was not found, so the test is skipped rather than failed,
        // before any broker is started.
        if (MosquittoPath().empty())
            GTEST_SKIP() << "mosquitto is not installed";
        ASSERT_TRUE(Broker.Start());
        ASSERT_TRUE(Sim.Started());
    }

    // kro-cli polls kro-sim every 0.1 s for aSeconds, publishes to the broker under the prefix
    // plant/kro and writes out.NHD, which is relative to the home that RunCli and StartCli use as
    // the working directory.
    std::vector<std::string> RecordArgs(const std::string& aSeconds) const {
        return {"--tcp",     "127.0.0.1:" + std::to_string(Sim.Port()),
                "--period",  "0.1",
                "--seconds", aSeconds,
                "--mqtt",    "mqtt://127.0.0.1:" + std::to_string(Port) + "/plant/kro",
                "out.NHD"};
    }

    // kro-cli record started in the background; its standard error goes to Err.
    pid_t Start(const std::vector<std::string>& aArgs) {
        std::vector<std::string> args{"record"};
        args.insert(args.end(), aArgs.begin(), aArgs.end());
        return StartCli(FHome.Path(), args, Err);
    }

    // The rows of the recording so far (read-only: kro-cli may still be writing it).
    int FileRows() const {
        TRecFile got(Out, omRead);
        got.LoadFileInfo(false);
        return got.RowCount();
    }

    TTempFolder FHome{"cli-mqtt"};
    const std::string Out = FHome.File("out.NHD");
    const std::string Err = FHome.File("record-err.txt");
    int Port = FreeTcpPort();
    TMosquittoBroker Broker{FHome.Path().string() + "/", Port};
    TSimProcess Sim{{"--no-history"}};
    // The topic is the prefix plant/kro followed by port P1 and device D1, the names under which
    // the --tcp run reports its single device.
    const std::string RowTopic = "plant/kro/P1/D1/row";
    const std::string DescTopic = "plant/kro/P1/D1/description";
};

} // namespace

TEST_F(CliMqtt, EveryRecordedRowArrivesWithTheDescription) {
    // The subscriber connects before record starts, so it can see the first row and the
    // description.
    TMqttCollector sub(Port, "cli-every", "plant/#");
    ASSERT_TRUE(sub.WaitSubscribed());
    const TCliResult r = RunCli(FHome.Path(), [&] {
        std::vector<std::string> args{"record"};
        for (const std::string& a : RecordArgs("4"))
            args.push_back(a);
        return args;
    }());
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const int rows = FileRows();
    ASSERT_GE(rows, 2);
    EXPECT_NE(r.Err.find("MQTT: connected to 127.0.0.1:" + std::to_string(Port) + "/plant/kro"),
              std::string::npos)
        << r.Err;
    EXPECT_NE(r.Err.find("P1/D1: " + std::to_string(rows) + " rows acknowledged by the MQTT broker"),
              std::string::npos)
        << r.Err;
    // RunCli returns only after kro-cli has exited, but delivery to the subscriber can lag, so the
    // test waits until it holds at least as many rows as the file.
    ASSERT_TRUE(
        sub.WaitFor([&](const auto& m) { return static_cast<int>(RowsOf(m, RowTopic).size()) >= rows; }));
    std::vector<int> expected;
    for (int row = 0; row < rows; ++row)
        expected.push_back(row);
    // Each row number from 0 to rows − 1 must arrive once and in order; with 3 rows the list must
    // be 0, 1, 2.
    EXPECT_EQ(sub.Rows(RowTopic), expected);
    int descriptions = 0;
    for (const TMqttMessage& m : sub.Messages())
        descriptions +=
            m.Topic == DescTopic && m.Payload.find("\"product\":\"KRO-SIM\"") != std::string::npos;
    // Each matching message adds its bool as 1, so exactly one description naming KRO-SIM must
    // have arrived.
    EXPECT_EQ(descriptions, 1);
}

TEST_F(CliMqtt, ABrokerStoppedMidRecordingLosesNoRow) {
    TMqttCollector sub(Port, "cli-outage", "plant/#");
    ASSERT_TRUE(sub.WaitSubscribed());
    // The seconds argument is "0" here, and the run is ended below by SIGTERM.
    const pid_t pid = Start(RecordArgs("0"));
    ASSERT_GT(pid, 0);
    // Two published rows prove the connection works before the broker is taken away.
    ASSERT_TRUE(sub.WaitFor([&](const auto& m) { return RowsOf(m, RowTopic).size() >= 2; }))
        << ReadBytes(Err);

    Broker.Stop();
    const int atStop = FileRows();
    // The file must gain 3 more rows while no broker is reachable.
    EXPECT_TRUE(WaitUntil([&] { return FileRows() >= atStop + 3; })) << ReadBytes(Err); // recording goes on
    ASSERT_TRUE(Broker.Start());
    const int atStart = FileRows();
    // The file must keep growing once the broker is back.
    EXPECT_TRUE(WaitUntil([&] { return FileRows() >= atStart + 2; })) << ReadBytes(Err);
    ::kill(pid, SIGTERM);
    EXPECT_EQ(WaitProcess(pid), 0) << ReadBytes(Err);

    const int rows = FileRows();
    // The file's final row count after the stop is the target that the subscriber's row numbers
    // are checked against.
    EXPECT_TRUE(sub.WaitFor([&](const auto& m) { return AllRows(RowsOf(m, RowTopic), rows); }))
        << rows << " rows recorded, at the subscriber " << testing::PrintToString(sub.Rows(RowTopic));
    EXPECT_NE(ReadBytes(Err).find("MQTT: lost the connection"), std::string::npos) << ReadBytes(Err);
    EXPECT_NE(ReadBytes(Err).find("P1/D1: " + std::to_string(rows) + " rows acknowledged by the MQTT broker"),
              std::string::npos)
        << ReadBytes(Err);
}

TEST_F(CliMqtt, AnAddressThatIsNoMqttAddressIsAUsageError) {
    // The three addresses are a non-mqtt scheme, port 0 and an empty host; each must end with exit
    // code 2 and an error that names --mqtt.
    for (const char* bad : {"http://127.0.0.1/kro", "mqtt://127.0.0.1:0/kro", "mqtt:///kro"}) {
        const TCliResult r =
            RunCli(FHome.Path(), {"record", "--tcp", "127.0.0.1:" + std::to_string(Sim.Port()), "--seconds",
                                  "1", "--mqtt", bad, "out.NHD"});
        EXPECT_EQ(r.ExitCode, 2) << bad << "\n" << r.Err;
        EXPECT_NE(r.Err.find("--mqtt: "), std::string::npos) << r.Err;
    }
}
