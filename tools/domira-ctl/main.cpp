#include "core/modules/module_table.h"
#include "core/mqtt/dimming.h"
#include "core/x10/address.h"
#include "core/x10/rf_frames.h"
#include "tools/domira-ctl/client.h"

#include <QCoreApplication>
#include <QDBusConnection>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using domira::ctl::Status;

constexpr double DefaultTimeoutSeconds = 30;
constexpr int UploadTimeoutMs = 300 * 1000;
// QTimer takes an int of milliseconds: about 24 days.
constexpr double MaxTimeoutSeconds = 2147483.0;

const char* HelpText =
    R"(Usage: domira-ctl COMMAND [ARGUMENTS]

Drives a running Domira through its command interface on the session bus
(org.domira.Domira, object /Domira), or on the system bus with --system-bus
(the system service domira@USER, for members of group domira).

Commands:
  execute CMD                 send CMD as an execute and return at once
  status                      print the status label lblDDEStatus
  watch                       print each new text of the status label, one a
                              line, until Domira ends
  watch --traffic             print the power-line traffic as it happens, one
                              line a transmission: "sent" and the outcome of
                              each command performed, or "heard" and the text
                              of each decoded incoming transmission
  state [ADDRESS]             print what each module is doing, one a line:
                              address, state (on, off, unknown), level in %
                              ("-" while not known), source of the last
                              change (sent, heard, reported, restored; "-"
                              for none) and name, as in "A1 on 100 sent Hall
                              lamp"; with ADDRESS (A1 to P16) only that one,
                              "A9 unknown - -" for one never heard
  forget [ADDRESS]            forget what is known of the module at ADDRESS,
                              or of every module: it shows unknown until heard
  on TARGET, off TARGET       switch a module, waiting for the outcome as send
  dim TARGET STEPS            dim or brighten by STEPS (1 to 22) dims on the
  bright TARGET STEPS         wire, 22 of them the whole range
  level TARGET PERCENT        bring a lamp to PERCENT (0 to 100), dimming or
                              brightening from the level Domira tracks
  send CMD [--timeout SECS]   send CMD and wait for its outcome in the status
                              label (default 30 seconds), then print it
  schedule                    print the entries of [Schedule], one a line,
                              tab-separated: name, next run in local time
                              (YYYY-MM-DD HH:MM:SS, "-" when it will not
                              run or is switched off), when, command, and
                              "interface" after one stored in the interface
                              (schedule upload), which runs it itself
  schedule off NAME           switch the entry NAME off or on again, without
  schedule on NAME            editing the settings file; kept across restarts
  schedule upload             store [Schedule] in a CM11A or CP10A, which then
                              runs it by its own clock with the PC off, and
                              print the outcome: how many entries were stored
                              and how full its memory is (UPLOADSCHEDULE)

TARGET is an address (A1 to P16) or a module's name from [Modules], in any
letter case; a name that is none is refused with the names closest to it.

CMD is an X10 command with its fields separated by commas (A,1,ON  B,,ALL
LIGHTS OFF  C,3,DIM,12) or a directive (REFRESHCLOCK SYNC SYNCPC RELEASEPORT
COMMPORT=n INTERFACE=name ASYNC=x SUSPEND UNSUSPEND CLOSE EXIT BYE CANCEL
UPLOADSCHEDULE).
Letter case does not matter. A SUSPEND or UNSUSPEND that finds Domira
already in that state changes nothing and counts as done.

Exit status:
  0  execute: accepted; send: the outcome ends in ";OK"; status, watch,
     state, schedule: done
  1  Domira refused the execute, the outcome is a failure, TARGET names
     no module, the ADDRESS of state is malformed, or schedule on/off
     names no entry
  2  Domira is not running or ended, no bus, or send timed out
  64 the command line is wrong

Options:
  --system-bus                talk to the system service on the system bus
  --help, --version
)";

int Usage(const char* problem) {
    std::fprintf(stderr, "domira-ctl: %s (see domira-ctl --help)\n", problem);
    return Status::UsageError;
}

// SECONDS as a positive decimal number, in milliseconds; -1 when it is none.
int TimeoutMs(const std::string& seconds) {
    try {
        size_t used = 0;
        double value = std::stod(seconds, &used);
        if (used != seconds.size() || !(value > 0) || value > MaxTimeoutSeconds)
            return -1;
        return static_cast<int>(std::ceil(value * 1000));
    } catch (const std::exception&) {
        return -1;
    }
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Edits between two texts, to find the names a mistyped one was meant to be.
size_t Distance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// TARGET as a module of the table: an address, or a name in any letter case. Nothing, said on
// standard error with the closest names, when it is neither.
std::optional<domira::BusModuleRow> Resolve(domira::ctl::Client& client, const std::string& target,
                                            int& status) {
    QList<domira::BusModuleRow> rows;
    if (!client.modules(rows)) {
        status = Status::Unavailable;
        return std::nullopt;
    }
    if (auto at = domira::ParseHouseUnit(target, domira::LetterCase::Either)) {
        QString address = QString::fromStdString(domira::AddressText(at->house, at->unit));
        for (const domira::BusModuleRow& row : rows)
            if (row.address == address)
                return row;
        return domira::BusModuleRow{address, {}, "unknown", "unknown", -1};
    }
    const std::string wanted = Lower(target);
    std::vector<std::pair<size_t, std::string>> near;
    for (const domira::BusModuleRow& row : rows) {
        const std::string name = Lower(row.name.toStdString());
        if (name.empty())
            continue;
        if (name == wanted)
            return row;
        size_t d = name.find(wanted) != std::string::npos ? 0 : Distance(name, wanted);
        if (d <= std::max<size_t>(2, wanted.size() / 3))
            near.push_back({d, row.name.toStdString()});
    }
    std::sort(near.begin(), near.end());
    std::string names;
    for (size_t i = 0; i < near.size() && i < 5; ++i)
        names += (i ? ", \"" : "\"") + near[i].second + "\"";
    std::fprintf(stderr, "domira-ctl: no module is named \"%s\"%s\n", target.c_str(),
                 names.empty() ? "" : ("; the closest: " + names).c_str());
    status = Status::Failed;
    return std::nullopt;
}

// "A,1" of a row's address.
std::string CommandAddress(const domira::BusModuleRow& row) {
    std::string a = row.address.toStdString();
    return a.substr(0, 1) + "," + a.substr(1);
}

// Each command in a conversation of its own, as send does, stopping at the first that fails.
int SendAll(const std::vector<std::string>& commands, bool systemBus) {
    int status = Status::Succeeded;
    for (const std::string& command : commands) {
        domira::ctl::Client client(systemBus ? QDBusConnection::systemBus()
                                             : QDBusConnection::sessionBus());
        status = client.send(QString::fromStdString(command),
                             static_cast<int>(DefaultTimeoutSeconds * 1000));
        if (status != Status::Succeeded)
            break;
    }
    return status;
}

// A whole number from low to high; -1 for anything else.
int Number(const std::string& text, int low, int high) {
    if (text.empty() || text.size() > 3 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    int n = std::stoi(text);
    return n < low || n > high ? -1 : n;
}

int Verb(const std::vector<std::string>& args, bool systemBus) {
    const std::string& verb = args[0];
    int status = Status::Succeeded;
    domira::ctl::Client client(systemBus ? QDBusConnection::systemBus()
                                         : QDBusConnection::sessionBus());
    if (verb == "level") {
        int percent = Number(args[2], 0, 100);
        if (percent < 0)
            return Usage("PERCENT is a whole number from 0 to 100");
        std::optional<domira::BusModuleRow> row = Resolve(client, args[1], status);
        if (!row)
            return status;
        domira::mqtt::ModuleView view;
        // The bus names every module by a well-formed address.
        domira::HouseUnit at =
            domira::ParseHouseUnit(row->address.toStdString(), domira::LetterCase::Either)
                .value_or(domira::HouseUnit{});
        view.address = {static_cast<char>('A' + at.house), at.unit + 1};
        view.type =
            domira::ParseTypeWord(row->type.toStdString()).value_or(domira::ModuleType::Lamp);
        view.state =
            domira::ParseStateWord(row->state.toStdString()).value_or(domira::PowerState::Unknown);
        view.level = row->level;
        // A CP290 takes one of 16 absolute levels; the others dim and brighten by steps.
        const domira::mqtt::DimScheme scheme = client.interfaceModel() == "CP290"
                                                   ? domira::mqtt::DimScheme::Levels16
                                                   : domira::mqtt::DimScheme::Steps22;
        std::vector<std::string> commands =
            domira::mqtt::CommandsFor(view, {percent > 0, percent}, scheme);
        if (commands.empty()) {
            std::printf("%s is already at %d %%\n", row->address.toUtf8().constData(), row->level);
            return Status::Succeeded;
        }
        return SendAll(commands, systemBus);
    }
    std::string function = verb == "on" ? "ON" : verb == "off" ? "OFF" : "";
    if (verb == "dim" || verb == "bright") {
        int steps = Number(args[2], 1, 22);
        if (steps < 0)
            return Usage("STEPS is a whole number of dims from 1 to 22");
        // The command's level field is one more than the dims it sends.
        function = (verb == "dim" ? "DIM," : "BRIGHTEN,") + std::to_string(steps + 1);
    }
    std::optional<domira::BusModuleRow> row = Resolve(client, args[1], status);
    if (!row)
        return status;
    return SendAll({CommandAddress(*row) + "," + function}, systemBus);
}

int Run(const std::vector<std::string>& args, bool systemBus, int argc, char** argv) {
    const std::string& verb = args[0];
    auto needs = [&](size_t count) { return args.size() == count; };
    QCoreApplication app(argc, argv);
    // Qt takes the user's locale for the C library too; a timeout is written with a decimal point.
    std::setlocale(LC_NUMERIC, "C");
    domira::ctl::Client client(systemBus ? QDBusConnection::systemBus()
                                         : QDBusConnection::sessionBus());
    if (verb == "execute" && needs(2))
        return client.execute(QString::fromLocal8Bit(args[1].c_str()));
    if (verb == "status" && needs(1))
        return client.status();
    if (verb == "watch" && needs(1))
        return client.watch();
    if (verb == "watch" && needs(2) && args[1] == "--traffic")
        return client.watch(true);
    if (((verb == "on" || verb == "off") && needs(2)) ||
        ((verb == "dim" || verb == "bright" || verb == "level") && needs(3)))
        return Verb(args, systemBus);
    if (verb == "forget" && (needs(1) || needs(2))) {
        std::optional<domira::HouseUnit> at;
        if (needs(2) && !(at = domira::ParseHouseUnit(args[1], domira::LetterCase::Either)))
            return Usage("ADDRESS is a house letter A to P and a unit 1 to 16, as A1");
        return client.forget(at ? QString::fromStdString(domira::AddressText(at->house, at->unit))
                                : QString());
    }
    if (verb == "state" && (needs(1) || needs(2))) {
        QString address = needs(2) ? QString::fromLocal8Bit(args[1].c_str()) : QString();
        // A malformed address is a failure of the lookup, as a script tests it (exit 1).
        if (needs(2) && !domira::ParseHouseUnit(args[1], domira::LetterCase::Either) &&
            !domira::rf::ParseSecurityAddress(args[1])) {
            Usage("ADDRESS is a house letter A to P and a unit 1 to 16, as A1, or a security "
                  "device's id, as S3F");
            return Status::Failed;
        }
        return client.state(address);
    }
    if (verb == "schedule" && needs(1))
        return client.schedule();
    if (verb == "schedule" && args.size() >= 3 && (args[1] == "on" || args[1] == "off")) {
        // A name of several words may come unquoted: schedule off Porch light.
        std::string name = args[2];
        for (size_t i = 3; i < args.size(); ++i)
            name += " " + args[i];
        return client.switchSchedule(QString::fromLocal8Bit(name.c_str()), args[1] == "on");
    }
    // Writing a full EEPROM takes the interface a while: 64 blocks, each written before the next.
    if (verb == "schedule" && needs(2) && args[1] == "upload")
        return client.send("UPLOADSCHEDULE", UploadTimeoutMs);
    if (verb == "send" && (needs(2) || (needs(4) && args[2] == "--timeout"))) {
        int timeoutMs =
            needs(4) ? TimeoutMs(args[3]) : static_cast<int>(DefaultTimeoutSeconds * 1000);
        if (timeoutMs < 0)
            return Usage("--timeout takes a number of seconds above 0");
        return client.send(QString::fromLocal8Bit(args[1].c_str()), timeoutMs);
    }
    return Usage(("wrong use of '" + verb + "'").c_str());
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    bool systemBus = false;
    // Only before the command: after it, the text is the command's own.
    while (!args.empty() && args.front() == "--system-bus") {
        systemBus = true;
        args.erase(args.begin());
    }
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") {
            std::fputs(HelpText, stdout);
            return Status::Succeeded;
        }
        if (a == "--version") {
            std::printf("domira-ctl %s\n", DOMIRA_VERSION);
            return Status::Succeeded;
        }
    }
    if (args.empty())
        return Usage("a command is needed");
    return Run(args, systemBus, argc, argv);
}
