#include "core/modules/module_kinds.h"
#include "core/modules/module_table.h"
#include "core/mqtt/dimming.h"
#include "core/x10/address.h"
#include "core/x10/rf_frames.h"
#include "tools/domira-ctl/client.h"

#include <QCoreApplication>
#include <QDBusConnection>

#include <algorithm>
#include <cctype>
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
  state [TARGET]              print what each module is doing, one a line:
                              address, state (on, off, unknown), level in %
                              ("-" while not known), source of the last
                              change (sent, heard, reported, restored,
                              quiet: a motion sensor's quiet time ran out;
                              "-" for none) and name, as in "A1 on 100 sent Hall
                              lamp"; with TARGET only that one, "A9 unknown
                              - -" for an address never heard; a security
                              device by its id, as S3F
  forget [TARGET]             forget what is known of the module TARGET, or
                              of every module: it shows unknown until heard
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
letter case (a name of more words goes in quotes); a name that is none is
refused with the names closest to it, one that more modules share with their
addresses. A verb the module's kind cannot obey is refused at once: dim,
bright and level on a module that only switches, any verb on a sensor or a
remote, which only send.

CMD is an X10 command with its fields separated by commas (A,1,ON  B,,ALL
LIGHTS OFF  C,3,DIM,12) or a directive (REFRESHCLOCK SYNC SYNCPC RELEASEPORT
COMMPORT=n INTERFACE=name ASYNC=x SUSPEND UNSUSPEND CLOSE EXIT BYE CANCEL
UPLOADSCHEDULE).
Letter case does not matter. A SUSPEND or UNSUSPEND that finds Domira
already in that state changes nothing and counts as done.

Exit status:
  0  execute: accepted; send: the outcome ends in ";OK"; status, watch,
     state, schedule: done
  1  Domira refused the execute, the outcome is a failure (the reason
     Domira gave follows it on standard error), TARGET names no module or
     more than one, the module's kind cannot obey the verb, or schedule
     on/off names no entry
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

// Whether a text looks like an address someone got wrong (Q1, A0, A17) rather than a name.
bool LooksLikeAddress(const std::string& text) {
    return text.size() >= 2 && text.size() <= 3 &&
           std::isalpha(static_cast<unsigned char>(text[0])) &&
           text.find_first_not_of("0123456789", 1) == std::string::npos;
}

// TARGET as a module of the table: an address, or a name in any letter case. Nothing, said on
// standard error, when it is neither (with the closest names) or names more than one module.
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
    if (auto id = domira::rf::ParseSecurityAddress(target)) {
        QString address = QString::fromStdString(domira::rf::SecurityAddress(*id));
        for (const domira::BusModuleRow& row : rows)
            if (row.address == address)
                return row;
    }
    status = Status::Failed;
    const std::string wanted = Lower(target);
    std::vector<domira::BusModuleRow> named;
    std::vector<std::pair<size_t, std::string>> near;
    for (const domira::BusModuleRow& row : rows) {
        const std::string name = Lower(row.name.toStdString());
        if (name.empty())
            continue;
        if (name == wanted) {
            named.push_back(row);
            continue;
        }
        size_t d = name.find(wanted) != std::string::npos ? 0 : Distance(name, wanted);
        if (d <= std::max<size_t>(2, wanted.size() / 3))
            near.push_back({d, row.name.toStdString()});
    }
    if (named.size() == 1)
        return named.front();
    if (named.size() > 1) {
        std::string addresses;
        for (size_t i = 0; i < named.size(); ++i)
            addresses += (i == 0                  ? ""
                          : i + 1 == named.size() ? " and "
                                                  : ", ") +
                         named[i].address.toStdString();
        std::fprintf(stderr,
                     "domira-ctl: \"%s\" names more than one module: %s; give the address\n",
                     target.c_str(), addresses.c_str());
        return std::nullopt;
    }
    std::sort(near.begin(), near.end());
    std::string names;
    for (size_t i = 0; i < near.size() && i < 5; ++i)
        names += (i ? ", \"" : "\"") + near[i].second + "\"";
    std::fprintf(stderr, "domira-ctl: no module is named \"%s\"%s%s\n", target.c_str(),
                 LooksLikeAddress(target) ? ", and it is no address A1 to P16" : "",
                 names.empty() ? "" : ("; the closest: " + names).c_str());
    return std::nullopt;
}

// Refuses, on standard error, a verb the module's kind cannot obey: a sensor or a remote only
// sends, and only a module that dims takes dim, bright and level.
bool KindObeys(const domira::BusModuleRow& row, const std::string& verb) {
    const domira::ModuleType type =
        domira::ParseTypeWord(row.type.toStdString()).value_or(domira::ModuleType::Unknown);
    const domira::ModuleKind& kind = domira::KindOf(type);
    const std::string who =
        row.address.toStdString() + (row.name.isEmpty() || row.name == row.address
                                         ? ""
                                         : " \"" + row.name.toStdString() + "\"");
    const std::string word(kind.word);
    if (!kind.keepsState || kind.hub == domira::HubShape::BinarySensor) {
        const bool sensor = kind.hub == domira::HubShape::BinarySensor;
        const std::string what = std::string(sensor ? "a sensor" : "a remote") +
                                 (word == "remote" ? "" : " (" + word + ")");
        std::fprintf(stderr, "domira-ctl: %s takes no %s: it is %s, which only %s\n", who.c_str(),
                     verb.c_str(), what.c_str(), sensor ? "reports" : "sends");
        return false;
    }
    if ((verb == "dim" || verb == "bright" || verb == "level") && !kind.dims) {
        const char* article =
            std::string("aeiou").find(word.front()) != std::string::npos ? "an" : "a";
        std::fprintf(stderr,
                     "domira-ctl: %s cannot dim: it is %s %s, which only switches on and off\n",
                     who.c_str(), article, word.c_str());
        return false;
    }
    return true;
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

// NAME from low to high, or the usage error that names it and its range.
int Bounded(const std::string& verb, const char* name, const std::string& text, int low, int high,
            int& value) {
    value = Number(text, low, high);
    if (value >= 0)
        return Status::Succeeded;
    return Usage((verb + ": " + name + " is a whole number from " + std::to_string(low) + " to " +
                  std::to_string(high) + ", not '" + text + "'")
                     .c_str());
}

int Verb(const std::vector<std::string>& args, bool systemBus) {
    const std::string& verb = args[0];
    int status = Status::Succeeded;
    domira::ctl::Client client(systemBus ? QDBusConnection::systemBus()
                                         : QDBusConnection::sessionBus());
    if (verb == "level") {
        int percent = 0;
        if (int wrong = Bounded(verb, "PERCENT", args[2], 0, 100, percent))
            return wrong;
        std::optional<domira::BusModuleRow> row = Resolve(client, args[1], status);
        if (!row)
            return status;
        if (!KindObeys(*row, verb))
            return Status::Failed;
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
        int steps = 0;
        if (int wrong = Bounded(verb, "STEPS", args[2], 1, 22, steps))
            return wrong;
        // The command's level field is one more than the dims it sends.
        function = (verb == "dim" ? "DIM," : "BRIGHTEN,") + std::to_string(steps + 1);
    }
    std::optional<domira::BusModuleRow> row = Resolve(client, args[1], status);
    if (!row)
        return status;
    if (!KindObeys(*row, verb))
        return Status::Failed;
    return SendAll({CommandAddress(*row) + "," + function}, systemBus);
}

// The usage error of a command line no verb took: the argument missing or too many, named.
int Misuse(const std::vector<std::string>& args) {
    struct Form {
        const char* verb;
        std::vector<const char*> needed; // each with its range, as the error names it
        const char* whole;
    };
    static const std::vector<Form> forms = {
        {"execute", {"CMD"}, "execute CMD"},
        {"send", {"CMD"}, "send CMD [--timeout SECS]"},
        {"status", {}, "status"},
        {"watch", {}, "watch [--traffic]"},
        {"state", {}, "state [TARGET]"},
        {"forget", {}, "forget [TARGET]"},
        {"on", {"TARGET"}, "on TARGET"},
        {"off", {"TARGET"}, "off TARGET"},
        {"dim", {"TARGET", "STEPS (1 to 22)"}, "dim TARGET STEPS"},
        {"bright", {"TARGET", "STEPS (1 to 22)"}, "bright TARGET STEPS"},
        {"level", {"TARGET", "PERCENT (0 to 100)"}, "level TARGET PERCENT"},
        {"schedule", {}, "schedule [off NAME | on NAME]"},
    };
    const std::string& verb = args[0];
    for (const Form& form : forms) {
        if (verb != form.verb)
            continue;
        const size_t given = args.size() - 1;
        if (given < form.needed.size()) {
            std::string missing = form.needed[given];
            size_t range = missing.find(" (");
            if (range != std::string::npos)
                missing = missing.substr(0, range) + " missing" + missing.substr(range);
            else
                missing += " missing";
            return Usage((verb + ": " + missing).c_str());
        }
        const bool named = std::string(form.whole).find("TARGET") != std::string::npos;
        return Usage((verb + ": too many arguments, it takes " + form.whole +
                      (named ? " (a name of more words goes in quotes)" : ""))
                         .c_str());
    }
    return Usage(("unknown command '" + verb + "'").c_str());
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
    if ((verb == "forget" || verb == "state") && (needs(1) || needs(2))) {
        QString address;
        // A security device goes by its id (forget refuses it: its state comes only from what
        // it sends); anything else as the verbs take it. A name
        // that is none is a failure of the lookup, as a script tests it (exit 1).
        if (needs(2) && domira::rf::ParseSecurityAddress(args[1])) {
            address = QString::fromStdString(args[1]);
        } else if (needs(2)) {
            int status = Status::Succeeded;
            std::optional<domira::BusModuleRow> row = Resolve(client, args[1], status);
            if (!row)
                return status;
            address = row->address;
        }
        return verb == "forget" ? client.forget(address) : client.state(address);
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
    return Misuse(args);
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
