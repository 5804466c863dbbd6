#include "core/modules/module_table.h"
#include "core/x10/rf_frames.h"
#include "tools/domira-ctl/client.h"

#include <QCoreApplication>
#include <QDBusConnection>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using domira::ctl::Status;

constexpr double DefaultTimeoutSeconds = 30;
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
                              lamp"; with ADDRESS (A1 to P16) only that one
  send CMD [--timeout SECS]   send CMD and wait for its outcome in the status
                              label (default 30 seconds), then print it

CMD is an X10 command with its fields separated by commas (A,1,ON  B,,ALL
LIGHTS OFF  C,3,DIM,12) or a directive (REFRESHCLOCK SYNC SYNCPC RELEASEPORT
COMMPORT=n INTERFACE=name ASYNC=x SUSPEND UNSUSPEND CLOSE EXIT BYE CANCEL).
Letter case does not matter. A SUSPEND or UNSUSPEND that finds Domira
already in that state changes nothing and counts as done.

Exit status:
  0  execute: accepted; send: the outcome ends in ";OK"; status, watch,
     state: done
  1  Domira refused the execute, the outcome is a failure, or no module is
     known at ADDRESS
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
    if (verb == "state" && (needs(1) || needs(2))) {
        QString address = needs(2) ? QString::fromLocal8Bit(args[1].c_str()) : QString();
        int house = 0, unit = 0;
        if (needs(2) && !domira::ParseAddressText(args[1], house, unit) &&
            !domira::rf::ParseSecurityAddress(args[1]))
            return Usage("ADDRESS is a house letter A to P and a unit 1 to 16, as A1, or a "
                         "security device's id, as S3F");
        return client.state(address);
    }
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
