#include "core/drivers/result.h"
#include "engine_world.h"

#include "core/engine/command_processor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace domira::test {
namespace {

struct Processor : EngineWorld, ::testing::Test {
    std::string lastLog() const {
        return app.transmissionLog.size() ? app.transmissionLog.lines().back().substr(15)
                                          : std::string("<none>");
    }
};

// One line each: what the label, the log and the panel show afterwards.
struct Case {
    const char* line;
    int interface;
    const char* label;
    const char* log; // after the time stamp; "<none>" when nothing was logged
    Result rc;
    const char* calls; // the interface operations, space-joined with "|"
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << '"' << c.line << "\" on " << c.interface;
}

class ProcessorCases : public Processor, public ::testing::WithParamInterface<Case> {};

std::string Join(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& x : v)
        s += (s.empty() ? "" : "|") + x;
    return s;
}

TEST_P(ProcessorCases, EndsInItsTexts) {
    const Case& c = GetParam();
    app.state.interfaceType = c.interface;
    ProcessCommand(app, c.line);
    EXPECT_EQ(app.status.label(), c.label);
    EXPECT_EQ(lastLog(), c.log);
    std::string text = c.line;
    for (const char* prefix : {"DDE=", "MQTT="})
        if (text.rfind(prefix, 0) == 0) {
            text.erase(0, std::string(prefix).size());
            break;
        }
    EXPECT_EQ(app.status.panel(1), text + " completed rc=" + std::to_string(c.rc.number()));
    EXPECT_EQ(Join(ops.calls), c.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ProcessorCases,
    ::testing::Values(
        Case{"Lamp~A~1~ON", CP290, "Lamp~A~1~ON;OK", "[Domira] Lamp~A~1~ON;OK", Ok,
             "cp290 0 0 2 -1|close"},
        Case{"Lamp~A~1~ON", CM11A, "Lamp~A~1~ON;OK", "[Domira] Lamp~A~1~ON;OK", Ok,
             "inbound|cm11a 0 0 2 -1|close"},
        Case{"DDE=~A~1~ON", CM11A, "~A~1~ON;OK", "[DDE] ~A~1~ON;OK", Ok,
             "inbound|cm11a 0 0 2 -1|close"},
        Case{"DDE=A1 ON", CM11A, "A1 ON; Syntax Error", "[DDE] A1 ON; Syntax Error", SyntaxError,
             "close"},
        Case{"MQTT=~A~1~ON", CM11A, "~A~1~ON;OK", "[MQTT] ~A~1~ON;OK", Ok,
             "inbound|cm11a 0 0 2 -1|close"},
        // Only one source prefix is taken: a bus command cannot pass itself off as MQTT.
        Case{"DDE=MQTT=X", CM11A, "MQTT=X;Invalid Directive", "<none>", Ok, "close"},
        Case{"~P~16~DIM~23", CP290, "~P~16~DIM~23; Syntax Error",
             "[Domira] ~P~16~DIM~23; Syntax Error", SyntaxError, "close"},
        Case{"", CP290, "ERROR: No Command String passed.", "<none>", Ok, "close"},
        Case{"DDE=", CP290, "ERROR: No Command String passed.", "<none>", Ok, "close"},
        Case{"refreshclock", CM11A, "Clock Refresh;OK", "[Domira] Clock Refresh;OK", Ok,
             "inbound|refresh|close"},
        Case{"REFRESHCLOCK", CP290, "Clock Refresh;OK", "[Domira] Clock Refresh;OK", Ok,
             "refresh|close"},
        Case{"commport=2", CP290, "commport=2;Invalid Directive", "<none>", Ok, "close"},
        Case{"COMMPORT=9", CP290, "COMMPORT=9;Invalid CommPort", "<none>", Ok, "close"},
        Case{"COMMPORT=0", CP290, "COMMPORT=0;Invalid CommPort", "<none>", Ok, "close"},
        Case{"COMMPORT=", CP290, "COMMPORT=;Invalid CommPort", "<none>", Ok, "close"},
        Case{"COMMPORT=2.5", CP290, "COMMPORT=2.5;OK", "[Domira] COMMPORT=2.5;OK", Ok,
             "close|close"},
        Case{"COMMPORT=99999", CP290, "", "[Domira] ;Error  6",
             Result::RunTimeError(errnum::Overflow), ""},
        Case{"INTERFACE=cm11a", CP290, "INTERFACE=cm11a;OK", "[Domira] INTERFACE=cm11a;OK", Ok,
             "close|close"},
        Case{"INTERFACE=CM10A", CP290, "INTERFACE=CM10A;Invalid Interface", "<none>", Ok, "close"},
        Case{"ASYNC=OFF", CP290, "ASYNC=OFF;IGNORED-Domira always in Async Mode",
             "[Domira] ASYNC=OFF;IGNORED-Domira always in Async Mode", Ok, "close"},
        Case{"DDE=~COMMPORT=2~3", CP290, "~COMMPORT=2~3;Invalid Directive", "<none>", Ok, "close"},
        Case{"Lamp=1~A~1~ON", CP290, "Lamp=1~A~1~ON;Invalid Directive", "<none>", Ok, "close"},
        Case{"RELEASEPORT", CP290, "RELEASEPORT;OK", "[Domira] RELEASEPORT;OK", Ok, "close|close"},
        Case{"bye", CP290, "bye;OK", "[Domira] bye;OK", Ok, "close"},
        Case{"SYNCPC", CM11A, "Domira ~ Synchronize PC Clock to Interface Clock;OK",
             "[Domira] Synchronize PC Clock to Interface Clock;OK", Ok,
             "inbound|cm11a status|close"},
        Case{"SYNC", CP290, "Synchronize Interface Clock to PC Clock;OK",
             "[Domira] Synchronize Interface Clock to PC Clock;OK", Ok, "sync|close"}));

TEST_F(Processor, ResultSuffixes) {
    struct Row {
        Result rc;
        const char* suffix;
    };
    for (const Row& r :
         {Row{Ok, ";OK"}, Row{InterfacePowerfail, ";Interface Powerfail"},
          Row{ChecksumMismatch, ";Checksum mismatch"},
          Row{ReplyIncomplete, ";Timed out waiting for response"},
          Row{NoResponse, ";No response from Interface"},
          Row{PortProblem, ";aborted-CommPort Problem"},
          Row{Result::RunTimeError(13), ";Error  13"}, Row{Result::RunTimeError(-5), ";Error -5"},
          Row{StatusUnknown, ";Error  95"}, Row{Internal, ";Error  51"},
          // A run-time error keeps its number even where that is also a code's.
          Row{Result::RunTimeError(99), ";Error  99"}, Row{Result::RunTimeError(0), ";Error  0"}})
        EXPECT_EQ(ResultSuffix(r.rc), r.suffix) << r.rc;
}

TEST_F(Processor, DriverErrorsAndFailuresBecomeSuffixes) {
    ops.sendRc = Result::RunTimeError(13);
    ProcessCommand(app, "~A~1~ON");
    EXPECT_EQ(app.status.label(), "~A~1~ON;Error  13");
    EXPECT_EQ(app.status.panel(1), "~A~1~ON completed rc=13");
}

TEST_F(Processor, APortProblemRefusesWithoutSending) {
    app.link.portError = 2;
    ProcessCommand(app, "~A~1~ON");
    EXPECT_EQ(app.status.label(), "~A~1~ON;aborted-CommPort Problem");
    EXPECT_EQ(Join(ops.calls), "close");
    ProcessCommand(app, "SYNCPC");
    EXPECT_EQ(app.status.label(),
              "Domira ~ Synchronize PC Clock to Interface Clock;aborted-CommPort Problem");
}

// Why a command failed reaches callers just before its outcome: the port problem's text, a
// run-time error's words; nothing for a success, and nothing left over from an earlier failure.
TEST_F(Processor, AFailedOutcomeIsPrecededByItsReason) {
    std::vector<std::string> told;
    app.status.observeReason([&](const std::string& r) { told.push_back("reason " + r); });
    app.status.observeLabel([&](const std::string& l) { told.push_back("label " + l); });
    ops.sendRc = Result::RunTimeError(13, "Permission denied on /dev/ttyS0");
    ProcessCommand(app, "~A~1~ON");
    app.link.portError = 2;
    app.link.portProblem = "CommPort could not be opened: no serial device /dev/ttyS0";
    ProcessCommand(app, "SYNCPC");
    ProcessCommand(app, "FROB=1");
    app.link.portError = 0;
    ops.sendRc = Ok;
    ProcessCommand(app, "~A~2~ON");
    EXPECT_EQ(told, (std::vector<std::string>{
                        "reason Permission denied on /dev/ttyS0",
                        "label ~A~1~ON;Error  13",
                        "reason ",
                        "reason CommPort could not be opened: no serial device /dev/ttyS0",
                        "label Domira ~ Synchronize PC Clock to Interface Clock;aborted-CommPort "
                        "Problem",
                        "reason ",
                        "label FROB=1;Invalid Directive",
                        "reason ",
                        "label ~A~2~ON;OK",
                    }));
}

TEST_F(Processor, AFailureRaisedByTheDriverLeavesPortAndLabelAlone) {
    app.status.setLabel("before");
    ops.throwOnSend = errnum::DeviceLost;
    ProcessCommand(app, "~A~1~ON");
    EXPECT_EQ(app.status.label(), "before");
    EXPECT_EQ(lastLog(), "[Domira] ;Error  8005");
    EXPECT_EQ(app.status.panel(1), "~A~1~ON completed rc=8005");
    EXPECT_EQ(Join(ops.calls), "cp290 0 0 2 -1");
}

TEST_F(Processor, CommPortRoundsHalvesToEven) {
    for (auto [line, port] : {std::pair{"COMMPORT=2.5", 2}, std::pair{"COMMPORT=3.5", 4},
                              std::pair{"COMMPORT= 7", 7}}) {
        ProcessCommand(app, line);
        EXPECT_EQ(app.state.commPort, port) << line;
    }
}

TEST_F(Processor, DirectivesDropTheQueueAndKeepTheLearntValues) {
    app.link.portError = 3;
    app.link.monitoredHouseCode = 0x60;
    app.commandQueue.append("~A~1~ON");
    ProcessCommand(app, "INTERFACE=CP10A");
    EXPECT_EQ(app.state.interfaceType, CP10A);
    EXPECT_TRUE(app.commandQueue.empty());
    EXPECT_EQ(app.link.portError, 3);
    EXPECT_EQ(app.link.monitoredHouseCode, 0x60);
    EXPECT_EQ(ui.trayRebuilds, 1);
}

// A port that failed to open stays refused after the directives: only the Options page clears it.
TEST_F(Processor, PortDirectivesLeaveAPortProblemInPlace) {
    // The CM11A polls before its send; the refused send itself reaches no driver.
    for (auto [line, calls] :
         {std::pair{"COMMPORT=2", "close"}, std::pair{"INTERFACE=CM11A", "inbound|close"}}) {
        app.link.portError = 3;
        app.link.monitoredHouseCode = 0x60;
        app.link.statusValue = 7;
        ProcessCommand(app, line);
        EXPECT_EQ(app.status.label(), std::string(line) + ";OK");
        EXPECT_EQ(app.link.portError, 3) << line;
        EXPECT_EQ(app.link.monitoredHouseCode, 0x60) << line;
        EXPECT_EQ(app.link.statusValue, 7) << line;
        ops.calls.clear();
        ProcessCommand(app, "~A~1~ON");
        EXPECT_EQ(app.status.label(), "~A~1~ON;aborted-CommPort Problem") << line;
        EXPECT_EQ(Join(ops.calls), calls) << line;
    }
    EXPECT_EQ(app.state.commPort, 2);
}

// Without windows there is no Options page: a port directive that takes clears the problem, so a
// replugged adapter works again; one that is refused leaves it.
TEST_F(Processor, WithoutWindowsAPortDirectiveThatTakesClearsAPortProblem) {
    struct Row {
        const char* line;
        bool clears;
    };
    app.state.portDirectivesClearPortError = true;
    for (Row r :
         {Row{"COMMPORT=2", true}, Row{"INTERFACE=CP290", true}, Row{"COMMPORT=9", false},
          Row{"INTERFACE=CM10A", false}, Row{"ASYNC=ON", false}, Row{"RELEASEPORT", false}}) {
        app.link.portError = 3;
        ProcessCommand(app, r.line);
        EXPECT_EQ(app.link.portError, r.clears ? 0 : 3) << r.line;
        ops.calls.clear();
        ProcessCommand(app, "~A~1~ON");
        EXPECT_EQ(app.status.label(), r.clears ? "~A~1~ON;OK" : "~A~1~ON;aborted-CommPort Problem")
            << r.line;
        EXPECT_EQ(Join(ops.calls), r.clears ? "cp290 0 0 2 -1|close" : "close") << r.line;
    }
}

TEST_F(Processor, SyncNeedsTheMonitoredHouseCodeOnACm11a) {
    app.state.interfaceType = CM11A;
    ProcessCommand(app, "SYNC");
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text,
              "You must enable REFRESH CLOCK DISPLAY in Options\r\nto synchronize Clocks.\r\n");
    EXPECT_EQ(ui.boxes[0].title, "Domira ~ PROBLEM");
    EXPECT_EQ(app.status.label(),
              "Synchronize Interface Clock to PC Clock;Monitored HouseCode N/A");
    EXPECT_EQ(app.status.panel(1), "SYNC completed rc=0");
    EXPECT_EQ(Join(ops.calls), "inbound|close");

    app.link.monitoredHouseCode = 0x60;
    ops.clockRc = NoResponse;
    ProcessCommand(app, "SYNC");
    EXPECT_EQ(app.status.label(),
              "Synchronize Interface Clock to PC Clock;No response from Interface");
    EXPECT_FALSE(app.state.clockSyncInProgress);
}

// A failure the clock setting lets through must not keep the Options tab locked for good.
TEST_F(Processor, AFailedSyncEndsTheClockSetting) {
    app.status.setLabel("before");
    ops.throwOnSync = errnum::DeviceLost;
    ProcessCommand(app, "SYNC");
    EXPECT_FALSE(app.state.clockSyncInProgress);
    EXPECT_EQ(app.status.label(), "before");
    EXPECT_EQ(lastLog(), "[Domira] Synchronize Interface Clock to PC Clock;Error  8005");
    EXPECT_EQ(app.status.panel(1), "SYNC completed rc=8005");
    EXPECT_EQ(Join(ops.calls), "sync");
}

TEST_F(Processor, MonopolizeKeepsThePortOpenExceptForPortDirectives) {
    app.state.monopolizeCommPort = true;
    ProcessCommand(app, "~A~1~ON");
    ProcessCommand(app, "ASYNC=ON");
    EXPECT_EQ(Join(ops.calls), "cp290 0 0 2 -1");
    // Refused port directives and the clock lines keep it open too.
    for (const char* line : {"COMMPORT=9", "INTERFACE=CM10A", "XYZ=1", "REFRESHCLOCK", "SYNCPC"}) {
        ops.calls.clear();
        ProcessCommand(app, line);
        EXPECT_EQ(std::count(ops.calls.begin(), ops.calls.end(), "close"), 0) << line;
    }
    for (const char* line : {"RELEASEPORT", "COMMPORT=3", "INTERFACE=CP290"}) {
        ops.calls.clear();
        ProcessCommand(app, line);
        EXPECT_EQ(Join(ops.calls), "close") << line;
    }
}

// Only a command the interface performed changes a module and goes out as traffic sent.
TEST_F(Processor, OnlyAPerformedCommandReachesTheModulesAndTheTraffic) {
    std::vector<std::string> traffic;
    app.status.observeTraffic([&](const std::string& direction, const std::string& text) {
        traffic.push_back(direction + " " + text);
    });
    app.link.portError = 2;
    ProcessCommand(app, "~A~1~ON");
    app.link.portError = 0;
    ops.sendRc = NoResponse;
    ProcessCommand(app, "~A~2~ON");
    ops.sendRc = Ok;
    ops.throwOnSend = errnum::DeviceLost;
    ProcessCommand(app, "~A~3~ON");
    ProcessCommand(app, "~A~4~ON~9");
    EXPECT_TRUE(app.modules.table().modules().empty());
    EXPECT_TRUE(traffic.empty());
    ProcessCommand(app, "DDE=~A~5~ON");
    ASSERT_NE(app.modules.table().find(0, 4), nullptr);
    EXPECT_EQ(app.modules.table().find(0, 4)->state, PowerState::On);
    EXPECT_EQ(traffic, std::vector<std::string>{"sent ~A~5~ON;OK"});
}

// The hub's availability follows the codes that say whether the interface answered; a run-time
// error says nothing of it, whatever its number.
TEST_F(Processor, OnlyTheAnsweringCodesTellWhetherTheInterfaceAnswered) {
    std::vector<bool> told;
    app.interfaceObservers.push_back([&](bool answered) { told.push_back(answered); });
    struct Row {
        Result sent;
        std::vector<bool> told;
    };
    for (const Row& r : {Row{Ok, {true}}, Row{NoResponse, {false}}, Row{ChecksumMismatch, {}},
                         Row{Result::RunTimeError(99), {}}, Row{Result::RunTimeError(100), {}}}) {
        told.clear();
        ops.sendRc = r.sent;
        ProcessCommand(app, "~A~1~ON");
        EXPECT_EQ(told, r.told) << r.sent;
    }
}

// Without a command: whatever finds a port problem (a pulled adapter, a lost receiver) says at
// once that the interface does not answer, and a start-up exchange that went through that it
// does; clearing the problem says neither.
TEST_F(Processor, APortProblemAndAStartUpTellWhetherTheInterfaceAnswers) {
    std::vector<bool> told;
    app.interfaceObservers.push_back([&](bool answered) { told.push_back(answered); });
    app.link.portError = errnum::DeviceNotFound;
    app.link.portError = errnum::DeviceNotFound;
    app.link.portError = errnum::OpenFailed; // another problem: still not answering
    app.link.portError = 0;
    EXPECT_EQ(told, (std::vector<bool>{false, false}));
    EXPECT_FALSE(app.interfaceAnswers);
    told.clear();
    ASSERT_TRUE(app.x10().events.answered);
    app.x10().events.answered();
    EXPECT_EQ(told, std::vector<bool>{true});
    EXPECT_TRUE(app.interfaceAnswers);
}

std::string Lowered(std::string_view word) {
    std::string s(word);
    for (char& c : s)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
}

// Each queued directive of the table is taken by its word in any letter case, and by its whole
// word only; a word with "=" only in capitals, so that "commport=2" stays invalid.
TEST_F(Processor, EachDirectiveIsTakenInItsLetterCase) {
    for (const Directive& d : Directives()) {
        if (!d.perform)
            continue;
        const std::string word(d.word);
        if (word.back() == '=') {
            ProcessCommand(app, Lowered(word) + "1");
            EXPECT_EQ(app.status.label(), Lowered(word) + "1;Invalid Directive");
            ProcessCommand(app, word + "1");
            EXPECT_EQ(app.status.label().find("Invalid Directive"), std::string::npos)
                << word << ": " << app.status.label();
        } else {
            ProcessCommand(app, Lowered(word));
            EXPECT_EQ(app.status.label().find("Syntax Error"), std::string::npos)
                << word << ": " << app.status.label();
            ProcessCommand(app, word + "S");
            EXPECT_EQ(app.status.label(), word + "S; Syntax Error");
        }
    }
}

// Users learn the directives from the help page: its list and the table name the same words.
TEST(Directives, TheHelpPageListsEveryDirectiveAndNoOther) {
    std::ifstream in(DOMIRA_HELP_PAGE);
    ASSERT_TRUE(in) << DOMIRA_HELP_PAGE;
    const std::string page(std::istreambuf_iterator<char>(in), {});
    const size_t start = page.find("<h2 id=\"directives\">");
    ASSERT_NE(start, std::string::npos);
    const std::string list = page.substr(start, page.find("<h2", start + 1) - start);
    for (const Directive& d : Directives()) {
        const std::string named =
            "<code>" + std::string(d.word) + (d.word.back() == '=' ? "" : "</code>");
        EXPECT_NE(list.find(named), std::string::npos) << "the help page does not list " << d.word;
    }
    // The words of the first column, up to and including an "=".
    for (size_t row = list.find("<tr><td>"); row != std::string::npos;
         row = list.find("<tr><td>", row + 1)) {
        const std::string cell = list.substr(row, list.find("</td>", row) - row);
        for (size_t code = cell.find("<code>"); code != std::string::npos;
             code = cell.find("<code>", code + 1)) {
            std::string word = cell.substr(code + 6, cell.find("</code>", code) - code - 6);
            if (size_t eq = word.find('='); eq != std::string::npos)
                word.erase(eq + 1);
            const Directive* d = FindDirective(word);
            EXPECT_TRUE(d && d->word == word) << "the help page lists " << word << ", no directive";
        }
    }
}

TEST_F(Processor, ExitArmsThePendingTermination) {
    ProcessCommand(app, "EXIT");
    EXPECT_EQ(app.exitTimer->period(), 2500);
    EXPECT_TRUE(app.exitTimer->enabled());
}

TEST_F(Processor, NothingIsLoggedWhenOutgoingLoggingIsOff) {
    app.state.logOutgoingTransmissions = false;
    ProcessCommand(app, "~A~1~ON");
    EXPECT_EQ(app.transmissionLog.size(), 0u);
}

} // namespace
} // namespace domira::test
