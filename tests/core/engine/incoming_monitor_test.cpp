#include "monitor_world.h"

#include "core/engine/incoming_monitor.h"
#include "platform/run_error.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <random>

namespace domira::test {
namespace {

using Bytes = std::vector<uint8_t>;

const std::string Processing = "Processing incoming transmission...";
const std::string Done = "Processing incoming transmission ...done";

// A test name from a case description: its letters and digits.
std::string CaseName(const char* what) {
    std::string name;
    for (const char* p = what; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p)))
            name += *p;
    return name;
}

// --- CM11A uploads after a 0x5A poll -------------------------------------------------------

struct UploadCase {
    const char* what;
    Bytes afterAnswer; // what the interface sends after our 0xC3: size, mask, data
    std::string text;
};

void PrintTo(const UploadCase& c, std::ostream* os) {
    *os << c.what;
}

class Upload : public ::testing::TestWithParam<UploadCase> {};

TEST_P(Upload, IsAnsweredDecodedShownAndLogged) {
    const UploadCase& c = GetParam();
    MonitorWorld w;
    // Bytes of an earlier reply beyond the upload must never show up in its text.
    Session(w.app).reply().bytes.fill(210);
    w.waiting({0x5A});
    w.serial.expect({0xC3}, c.afterAnswer, 5);
    ServeIncoming(w.app);
    EXPECT_EQ(w.serial.writtenBytes(), Bytes{0xC3});
    if (c.text.empty()) {
        EXPECT_EQ(w.ui.textsOf(1), std::vector<std::string>{Processing});
        EXPECT_TRUE(w.ui.labels.empty());
        EXPECT_EQ(w.app.transmissionLog.size(), 0u);
        return;
    }
    EXPECT_EQ(w.ui.textsOf(1), (std::vector<std::string>{Processing, Done}));
    EXPECT_EQ(w.app.status.label(), c.text);
    ASSERT_EQ(w.app.transmissionLog.size(), 1u);
    EXPECT_EQ(w.logged(), " [CM11A] " + c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Monitor, Upload,
    ::testing::Values(
        UploadCase{"address then function", {3, 0x02, 0x66, 0x62}, "A~1~A~ON~"},
        UploadCase{"dim of 11 steps", {4, 0x02, 0x66, 0x64, 105}, "A~1~A~DIM~ 11~"},
        UploadCase{"full brighten", {4, 0x02, 0x66, 0x65, 210}, "A~1~A~BRIGHT~ 22~"},
        UploadCase{"two addresses, one function", {4, 0x04, 0x66, 0x6E, 0x62}, "A~1~A~2~A~ON~"},
        // Unit, data and command follow an extended code; their mask bits are set but not
        // examined, and the next byte's own bit says what it is.
        UploadCase{"extended code, then a function",
                   {7, 0x3E, 0x66, 0x67, 6, 49, 0x31, 0x63},
                   "A~1~A~Extended Code~ 6~ 49~ 49~A~OFF~"},
        UploadCase{"extended code, then an address",
                   {7, 0x1E, 0x66, 0x67, 6, 49, 0x31, 0xE2},
                   "A~1~A~Extended Code~ 6~ 49~ 49~B~3~"},
        UploadCase{"largest upload",
                   {9, 0x00, 0x66, 0x6E, 0x62, 0x6A, 0x61, 0x69, 0x65, 0xCC},
                   "A~1~A~2~A~3~A~4~A~5~A~6~A~7~P~16~"},
        UploadCase{"size 0", {0}, ""}, UploadCase{"size 1: a mask without data", {1, 0xFF}, ""},
        // Slots that received nothing hold -1: house and code both read as 15.
        UploadCase{"cut short after one data byte", {3, 0x02, 0x66}, "A~1~J~Status Request~"},
        UploadCase{"cut short after the size", {3}, "J~Status Request~J~Status Request~"},
        UploadCase{"dim as the last byte", {3, 0x02, 0x66, 0x64}, "A~1~A~DIM~ 0~"},
        UploadCase{"extended code as the last byte",
                   {3, 0x02, 0x66, 0x67},
                   "A~1~A~Extended Code~-1~-1~-1~"},
        UploadCase{
            "extended code cut short", {4, 0x02, 0x66, 0x67, 9}, "A~1~A~Extended Code~ 9~-1~-1~"}),
    [](const auto& info) { return CaseName(info.param.what); });

// --- the poll exchange itself -----------------------------------------------------------

struct PollCase {
    const char* what;
    std::vector<Bytes> answers; // the interface's reply to each 0xC3 in turn
    int pollAnswers;            // 0xC3 written
    std::string text;
};

void PrintTo(const PollCase& c, std::ostream* os) {
    *os << c.what;
}

class PollExchange : public ::testing::TestWithParam<PollCase> {};

TEST_P(PollExchange, AnswersEveryPollAndEndsWithTheRightText) {
    const PollCase& c = GetParam();
    MonitorWorld w;
    w.waiting({0x5A});
    for (const Bytes& answer : c.answers)
        w.serial.expect({0xC3}, answer, 20);
    ServeIncoming(w.app);
    EXPECT_EQ(w.writtenCount(0xC3), c.pollAnswers);
    EXPECT_EQ(w.serial.writtenBytes().size(), static_cast<size_t>(c.pollAnswers));
    EXPECT_EQ(w.app.status.label(), c.text);
    EXPECT_EQ(w.logged(), " [CM11A] " + c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Monitor, PollExchange,
    ::testing::Values(
        PollCase{"two repeated polls", {{0x5A}, {0x5A}, {3, 0x02, 0x66, 0x62}}, 3, "A~1~A~ON~"},
        PollCase{"silence after the answer", {}, 1, "Incomplete Transmission"},
        PollCase{"silence after a repeat", {{0x5A}}, 2, "Incomplete Transmission"},
        PollCase{"size 10", {{10}}, 1, "Extraneous Poll Signal:  90"},
        PollCase{"power-fail byte as size", {{0xA5}}, 1, "Extraneous Poll Signal:  90"},
        PollCase{"size 128", {{128, 1, 2, 3}}, 1, "Extraneous Poll Signal:  90"},
        PollCase{"size 255", {{255}}, 1, "Extraneous Poll Signal:  90"}),
    [](const auto& info) { return CaseName(info.param.what); });

TEST(Monitor, AnInterfaceThatNeverStopsPollingIsGivenUpWhileEventsKeepRunning) {
    MonitorWorld w;
    w.waiting({0x5A});
    w.serial.onWrite = [&](uint8_t b) {
        if (b == 0xC3)
            w.serial.arrive({0x5A}, 10);
    };
    bool trayClicked = false;
    w.world.schedule(35, [&] { trayClicked = true; });
    ServeIncoming(w.app);
    // The first answer and ten repeats, then the exchange is abandoned.
    EXPECT_EQ(w.writtenCount(0xC3), 11);
    EXPECT_EQ(w.app.status.label(), "Incomplete Transmission");
    EXPECT_TRUE(trayClicked);
    // The next call serves the poll afresh; it is bounded again.
    w.waiting({0x5A});
    ServeIncoming(w.app);
    EXPECT_EQ(w.writtenCount(0xC3), 22);
    EXPECT_EQ(w.app.transmissionLog.size(), 2u);
}

TEST(Monitor, WaitingPollBytesAreDiscardedBeforeEachAnswer) {
    MonitorWorld w;
    w.waiting({0x5A, 0x5A, 0x5A, 0x5A});
    w.serial.expect({0xC3}, {3, 0x02, 0x66, 0x62}, 5);
    ServeIncoming(w.app);
    EXPECT_EQ(w.writtenCount(0xC3), 1);
    EXPECT_EQ(w.app.status.label(), "A~1~A~ON~");
}

// --- single bytes that start incoming data ----------------------------------------------

struct ByteCase {
    int interfaceType;
    uint8_t byte;
    std::string text;
    Bytes written;
};

void PrintTo(const ByteCase& c, std::ostream* os) {
    *os << LogTag(InterfaceSource(c.interfaceType)) << int{c.byte};
}

class SingleByte : public ::testing::TestWithParam<ByteCase> {};

TEST_P(SingleByte, IsAnsweredAndNamed) {
    const ByteCase& c = GetParam();
    MonitorWorld w(c.interfaceType);
    w.app.link.monitoredHouseCode = -1;
    w.waiting({c.byte});
    ServeIncoming(w.app);
    EXPECT_EQ(w.serial.writtenBytes(), c.written);
    EXPECT_EQ(w.ui.textsOf(1), (std::vector<std::string>{Processing, Done}));
    EXPECT_EQ(w.app.status.label(), c.text);
    EXPECT_EQ(w.logged(), LogTag(InterfaceSource(c.interfaceType)) + c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Monitor, SingleByte,
    ::testing::Values(ByteCase{CM11A, 0x33, "Undecoded transmission:  51", {}},
                      ByteCase{CM11A, 0x00, "Undecoded transmission:  0", {}},
                      ByteCase{CM11A, 0xA6, "Undecoded transmission:  166", {}},
                      ByteCase{CM11A, 0xF3, "Undecoded transmission:  243", {}},
                      ByteCase{CP10A, 0xA5, "Undecoded transmission:  165", {}},
                      ByteCase{CP10A, 0xF3, "Interface Input Filter Fail Poll", {0xF3}},
                      ByteCase{CM11A, 0xA5, "Interface Power-Fail Poll; Clock Sync Failed  95", {}},
                      ByteCase{
                          CP10A, 0xA6, "Interface Power-Fail Poll; Clock Sync Failed  95", {}}));

TEST(Monitor, PowerFailPollSetsTheInterfaceClock) {
    MonitorWorld w(CM11A);
    w.app.link.monitoredHouseCode = 0x60;
    w.waiting({0xA5});
    w.serial.expect({0x60}, {0x3C}, 10); // the set-clock message ends with the house code
    ServeIncoming(w.app);
    Bytes written = w.serial.writtenBytes();
    ASSERT_EQ(written.size(), 7u);
    EXPECT_EQ(written.front(), 0x9B);
    EXPECT_EQ(w.app.status.label(), "Interface Power-Fail Poll; Clock Sync OK");
}

TEST(Monitor, PowerFailPollOfASilentCP10AReportsTheFailure) {
    MonitorWorld w(CP10A);
    w.app.link.monitoredHouseCode = 0x60;
    w.app.link.statusValue = 0x01;
    w.waiting({0xA6});
    ServeIncoming(w.app);
    Bytes written = w.serial.writtenBytes();
    ASSERT_EQ(written.size(), 8u);
    EXPECT_EQ(written.front(), 0x7B);
    EXPECT_EQ(w.app.status.label(), "Interface Power-Fail Poll; Clock Sync Failed  99");
    EXPECT_EQ(w.logged(), " [CP10A] Interface Power-Fail Poll; Clock Sync Failed  99");
}

TEST(Monitor, AFloodOfUnknownBytesIsTakenOneByteACall) {
    MonitorWorld w;
    w.waiting(Bytes(50, 0x33));
    for (int call = 1; call <= 50; ++call) {
        ServeIncoming(w.app);
        ASSERT_EQ(w.serial.buffered(), 50 - call);
    }
    ServeIncoming(w.app); // nothing waiting: nothing more logged
    EXPECT_EQ(w.app.transmissionLog.size(), 50u);
}

TEST(Monitor, NothingWaitingOnACM11AShowsNothing) {
    MonitorWorld w;
    ServeIncoming(w.app);
    EXPECT_TRUE(w.ui.panelTexts.empty());
    EXPECT_TRUE(w.ui.labels.empty());
    EXPECT_EQ(w.app.transmissionLog.size(), 0u);
}

TEST(Monitor, WithoutLoggingOnlyThePanelTellsOfTheTraffic) {
    MonitorWorld w;
    w.app.state.logIncomingTransmissions = false;
    w.waiting({0x33});
    ServeIncoming(w.app);
    EXPECT_EQ(w.app.status.panel(1), Done);
    EXPECT_TRUE(w.ui.labels.empty());
    EXPECT_EQ(w.app.transmissionLog.size(), 0u);
}

TEST(Monitor, AnUnusablePortIsLeftAlone) {
    MonitorWorld w;
    w.waiting({0x5A});
    w.app.link.portError = errnum::DeviceNotFound;
    ServeIncoming(w.app);
    EXPECT_EQ(w.serial.buffered(), 1);
    EXPECT_TRUE(w.serial.writtenBytes().empty());
    EXPECT_TRUE(w.ui.panelTexts.empty());
    EXPECT_EQ(w.app.transmissionLog.size(), 0u);
}

// --- run-time errors --------------------------------------------------------------------

TEST(Monitor, ALostDeviceIsReportedAsARunTimeError) {
    for (int type : {CP290, CM11A}) {
        MonitorWorld w(type);
        w.waiting({0x5A});
        w.serial.disappear(0);
        w.world.advance(0);
        ServeIncoming(w.app);
        EXPECT_EQ(w.app.status.panel(1), Done);
        EXPECT_EQ(w.app.status.label(), "Incoming Transmission;Error  8005");
        EXPECT_EQ(w.logged(), LogTag(InterfaceSource(type)) + "Incoming Transmission;Error  8005");
    }
}

TEST(Monitor, ADeviceLostWhileWaitingForTheUploadLeavesItIncomplete) {
    MonitorWorld w;
    w.waiting({0x5A});
    w.serial.disappear(5);
    ServeIncoming(w.app);
    EXPECT_EQ(w.app.status.label(), "Incomplete Transmission");
}

TEST(Monitor, APortThatWillNotOpenFailsOnceThenIsLeftAlone) {
    MonitorWorld w;
    Session(w.app).close();
    w.serial.failOpen(RunError(2, "No such device"));
    ServeIncoming(w.app);
    EXPECT_EQ(w.app.link.portError, 2);
    EXPECT_EQ(w.app.status.label(), "Incoming Transmission;Error  8002");
    ServeIncoming(w.app);
    EXPECT_EQ(w.app.transmissionLog.size(), 1u);
}

// --- CP290 reports ----------------------------------------------------------------------

Bytes Report(uint8_t b7, uint8_t b8, uint8_t b9) {
    return {0, 0, 0, 0, 0, 0, 0, b7, b8, b9, 0, 0};
}

struct ReportCase {
    const char* what;
    Bytes bytes;
    int64_t gapMs; // between arriving bytes
    std::string text;
};

void PrintTo(const ReportCase& c, std::ostream* os) {
    *os << c.what;
}

class CP290Report : public ::testing::TestWithParam<ReportCase> {};

TEST_P(CP290Report, IsTakenWhenExactlyTwelveBytesCameWithinASecond) {
    const ReportCase& c = GetParam();
    MonitorWorld w(CP290);
    // The first byte is waiting, the rest follow while the monitor waits.
    w.serial.arrive(c.bytes, 0, c.gapMs);
    w.world.advance(0);
    ServeIncoming(w.app);
    EXPECT_EQ(w.ui.textsOf(1), (std::vector<std::string>{Processing, Done}));
    EXPECT_EQ(w.app.status.label(), c.text);
    EXPECT_EQ(w.logged(), " [CP290] " + c.text);
    EXPECT_EQ(w.serial.buffered(), 0);
    EXPECT_TRUE(w.serial.writtenBytes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Monitor, CP290Report,
    ::testing::Values(ReportCase{"waiting at once", Report(0x62, 0x00, 0xA0), 0, "ON~A 1 3"},
                      ReportCase{"arriving during the wait", Report(0x62, 0x00, 0xA0), 60,
                                 "ON~A 1 3"},
                      ReportCase{"eleven bytes", Bytes(11, 0x62), 0, "Incomplete Transmission"},
                      ReportCase{"thirteen bytes", Bytes(13, 0x62), 0, "Incomplete Transmission"},
                      ReportCase{"a thirteenth byte during the wait", Bytes(13, 0x62), 70,
                                 "Incomplete Transmission"},
                      ReportCase{"twelve bytes too slow", Report(0x62, 0x00, 0xA0), 95,
                                 "Incomplete Transmission"},
                      ReportCase{"a flood", Bytes(500, 0xFF), 0, "Incomplete Transmission"}),
    [](const auto& info) { return CaseName(info.param.what); });

TEST(Monitor, CP290WaitLetsEventsRunAndCanLoseItsPortToThem) {
    MonitorWorld w(CP290);
    w.waiting({0x62, 0x00});
    bool suspended = false;
    w.world.schedule(400, [&] {
        suspended = true;
        Session(w.app).close(); // a nested suspend
    });
    ServeIncoming(w.app);
    EXPECT_TRUE(suspended);
    EXPECT_EQ(w.app.status.label(), "Incoming Transmission;Error  8002");
}

// --- decoding a CP290 report ------------------------------------------------------------

struct DecodeCase {
    int b7, b8, b9;
    std::string text;
};

TEST(Monitor, CP290DecodeCommand) {
    const std::vector<DecodeCase> cases = {
        {0x62, 0x00, 0xA0, "ON~A 1 3"},
        {0x20, 0xFF, 0xFF, "ALL Units OFF~C"},
        {0x63, 0xFF, 0xFF, "(Fade) OFF~A 1-16"},
        {0xE4, 0x01, 0x00, "DIM~B 16"},
        {0x65, 0x00, 0x00, "X-Light ON~A"},
        {0x66, 0x80, 0x00, "ALL Lights OFF~A"},
        {0x61, 0xFF, 0xFF, "ALL Lights ON~A"},
        {0x68, 0x00, 0x80, "Transmission Error"},
        {0x6F, 0x00, 0x80, "Transmission Error"},
        {-1, 0x00, 0x80, "Transmission Error"}, // never received
        {0x62, -1, 0x00, "ON~A 9-16"},
    };
    for (const auto& c : cases) {
        MonitorWorld w(CP290);
        auto& slot = Session(w.app).reply().bytes;
        slot[7] = c.b7;
        slot[8] = c.b8;
        slot[9] = c.b9;
        std::string text = "old";
        text = DecodeCp290Report(slot);
        EXPECT_EQ(text, c.text) << "byte 7 = " << c.b7;
    }
}

TEST(Monitor, CP290BuildUnit) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"0000000000000000", ""},         {"1111111111111111", " 1-16"},
        {"0000000011000000", " 9-10"},    {"1110100000000000", " 1-3 5"},
        {"0000000111000001", " 8-10 16"}, {"1000000000000000", " 1"},
        {"0000000000000001", " 16"},      {"1010101010101010", " 1 3 5 7 9 11 13 15"},
        {"0111111111111110", " 2-15"},
    };
    for (const auto& [units, list] : cases) {
        std::string built = "old";
        built = Cp290UnitList(units);
        EXPECT_EQ(built, list) << units;
    }
}

// --- a hostile interface ----------------------------------------------------------------

bool KnownText(const std::string& text) {
    for (const char* start : {"Undecoded transmission: ", "Extraneous Poll Signal:  90",
                              "Incomplete Transmission", "Interface ", "Stored macro run at "})
        if (text.rfind(start, 0) == 0)
            return true;
    return !text.empty() && text.back() == '~';
}

TEST(Monitor, RandomTrafficNeverBreaksTheMonitor) {
    std::mt19937 random(20261111);
    auto byte = [&] { return static_cast<uint8_t>(random() % 256); };
    for (int type : {CM11A, CP10A}) {
        MonitorWorld w(type);
        w.app.link.monitoredHouseCode = type == CM11A ? 0x60 : -1;
        w.app.link.statusValue = 0;
        // After each 0xC3 the interface answers with a random run, often a poll or a small size.
        w.serial.onWrite = [&](uint8_t b) {
            if (b != 0xC3)
                return;
            Bytes answer;
            int kind = static_cast<int>(random() % 4);
            if (kind == 0)
                answer.push_back(0x5A);
            else if (kind == 1)
                answer.push_back(static_cast<uint8_t>(random() % 10));
            int length = static_cast<int>(random() % 14);
            for (int i = 0; i < length; ++i)
                answer.push_back(byte());
            w.serial.arrive(answer, random() % 30, random() % 3);
        };
        size_t texts = 0;
        for (int round = 0; round < 400; ++round) {
            Bytes start{random() % 2 ? uint8_t{0x5A} : byte()};
            w.waiting(start);
            ServeIncoming(w.app);
            const auto& lines = w.app.transmissionLog.lines();
            for (; texts < lines.size(); ++texts)
                EXPECT_TRUE(
                    KnownText(lines[texts].substr(14 + LogTag(InterfaceSource(type)).size())))
                    << lines[texts];
            w.serial.discardInput();
        }
        EXPECT_GT(texts, 0u);
    }
}

// --- the observer: what the module table and the bus hear ------------------------------

struct Heard {
    std::vector<PowerLineEvent> traffic;
    std::vector<std::string> texts;
    IncomingObserver observer{[this](const PowerLineEvent& e) { traffic.push_back(e); },
                              [this](const std::string& t) { texts.push_back(t); }};
};

TEST(Monitor, TellsTheObserverTheTrafficThenTheText) {
    using E = PowerLineEvent;
    {
        MonitorWorld w;
        Heard heard;
        w.app.incomingObserver = &heard.observer;
        w.app.state.logIncomingTransmissions = false; // told all the same
        w.waiting({0x5A});
        w.serial.expect({0xC3}, {5, 0x04, 0x66, 0x6E, 0x64, 105}, 5);
        ServeIncoming(w.app);
        EXPECT_EQ(heard.traffic,
                  (std::vector<E>{E::address(0, 0), E::address(0, 1), E::functionFor(0, 4, 105)}));
        EXPECT_EQ(heard.texts, std::vector<std::string>{"A~1~A~2~A~DIM~ 11~"});
    }
    {
        MonitorWorld w(CP290);
        Heard heard;
        w.app.incomingObserver = &heard.observer;
        w.waiting(Report(0x62, 0x00, 0xA0));
        ServeIncoming(w.app);
        EXPECT_EQ(heard.traffic,
                  (std::vector<E>{E::address(0, 0), E::address(0, 2), E::functionFor(0, 2)}));
        EXPECT_EQ(heard.texts, std::vector<std::string>{"ON~A 1 3"});
    }
    {
        MonitorWorld w;
        Heard heard;
        w.app.incomingObserver = &heard.observer;
        w.waiting({0x33});
        ServeIncoming(w.app);
        EXPECT_TRUE(heard.traffic.empty());
        EXPECT_EQ(heard.texts, std::vector<std::string>{"Undecoded transmission:  51"});
    }
}

} // namespace
} // namespace domira::test
