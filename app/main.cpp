#include "core/drivers/interface_traits.h"
#include "core/engine/command_interface.h"
#include "core/engine/domira.h"
#include "core/engine/no_window_hooks.h"
#include "core/engine/rf_receiver.h"
#include "core/engine/startup.h"
#include "core/mqtt/application_bridge.h"
#include "core/settings/port_map.h"
#include "core/settings/settings_location.h"
#include "core/version.h"
#include "core/web/application_page.h"
#include "platform/instance_lock.h"
#include "platform/qt/bus_service.h"
#include "platform/qt/console_ui.h"
#include "platform/qt/journal.h"
#include "platform/qt/modules/on_demand.h"
#include "platform/qt/output_lines.h"
#include "platform/qt/qt_clock.h"
#include "platform/qt/qt_event_pump.h"
#include "platform/qt/qt_process.h"
#include "platform/qt/qt_serial_port.h"
#include "platform/qt/qt_timer.h"
#include "platform/qt/qt_wall_alarm.h"
#include "platform/qt/service_manager.h"
#include "platform/qt/usb/qt_usb_device.h"
#include "platform/random_bytes.h"
#if DOMIRA_WINDOWS
#include "ui/shell.h"
#include "ui/splash.h"

#include <QApplication>
#endif
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {

#if DOMIRA_WINDOWS
const char* ProgramName = "domira";
const char* HelpText =
    "Usage: domira [--headless] [--log-stdout] [--system-bus] | --help | --version\n\n"
    "Domira sits in the system tray and drives X10 modules through a CP290, CM11A or\n"
    "CP10A interface on a serial port, a CM15A or CM19A on USB, or a CM17A RF\n"
    "transmitter on a serial port, and hears RF remotes and sensors (also through a\n"
    "W800RF32A or MR26A). Click its tray icon for the menu of your commands and for the\n"
    "configuration window; its Help button opens the manual.\n\n"
    "  --headless    run without windows, tray icon or splash (also the default when\n"
    "                no display is set: no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM);\n"
    "                message boxes become lines on standard error\n"
    "  --log-stdout  also write every line of the transmission log to standard output\n"
    "  --system-bus  offer the command interface on the system bus, not the session bus\n\n"
    "Settings: Domira.INI beside the program, or ~/.config/Domira/Domira.INI when\n"
    "the program is installed or its folder is not writable. Serial port n is the\n"
    "device in key COMn of its [Ports] section (default /dev/ttyS<n-1>); key USB\n"
    "there picks a USB interface (empty: the first), USBTrace writes every USB\n"
    "transfer to a file.\n"
    "Other programs drive it with domira-ctl or over D-Bus (org.domira.Domira).\n";
#else
const char* ProgramName = "domirad";
const char* HelpText =
    "Usage: domirad [--log-stdout] [--system-bus] | --help | --version\n\n"
    "domirad is Domira without windows, the service of the systemd units\n"
    "domira.service (your session) and domira@USER.service (the machine): it drives\n"
    "X10 modules through a CP290, CM11A or CP10A interface on a serial port, a CM15A\n"
    "or CM19A on USB, or a CM17A RF transmitter on a serial port, for domira-ctl,\n"
    "D-Bus clients (org.domira.Domira) and MQTT. Message boxes become lines on\n"
    "standard error.\n\n"
    "  --log-stdout  also write every line of the transmission log to standard output\n"
    "  --system-bus  offer the command interface on the system bus, not the session bus\n"
    "                (for members of group domira)\n\n"
    "Settings: ~/.config/Domira/Domira.INI (Domira.INI beside the program when it\n"
    "runs from a folder of its own). Serial port n is the device in key COMn of its\n"
    "[Ports] section (default /dev/ttyS<n-1>).\n";
#endif

// The exit status of a service with neither a bus nor MQTT (the units do not restart it).
constexpr int NothingToServe = 3;

struct RunOptions {
    bool headless = false;
    bool logStdout = false;
    bool systemBus = false;
};

bool Unset(const char* variable) {
    const char* value = std::getenv(variable);
    return !value || !*value;
}

// No display asked for and none to open: windows could not be shown anyway.
bool NoDisplay() {
    return Unset("DISPLAY") && Unset("WAYLAND_DISPLAY") && Unset("QT_QPA_PLATFORM");
}

// Other arguments are left to Qt, which takes its own (-platform and the like).
RunOptions ReadRunOptions(int argc, char** argv) {
    RunOptions run;
    for (int i = 1; i < argc; ++i) {
        run.headless |= !std::strcmp(argv[i], "--headless");
        run.logStdout |= !std::strcmp(argv[i], "--log-stdout");
        run.systemBus |= !std::strcmp(argv[i], "--system-bus");
    }
    run.headless |= NoDisplay() || !DOMIRA_WINDOWS;
    return run;
}

std::unique_ptr<QCoreApplication> MakeApplication(const RunOptions& run, int& argc, char** argv) {
#if DOMIRA_WINDOWS
    if (!run.headless) {
        auto qapp = std::make_unique<QApplication>(argc, argv);
        qapp->setQuitOnLastWindowClosed(false);
        return qapp;
    }
#else
    // The service has no desktop to share an event loop with: Qt's own dispatcher maps less of
    // GLib than GLib's.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
#endif
    (void)run;
    return std::make_unique<QCoreApplication>(argc, argv);
}

// Standard output and standard error through writers that never wait for their reader (a stalled
// journal, a pipe nobody reads): everything printed with stdio goes through them. They live as
// long as the process, which ends with their backlog written for a moment at most.
void NeverWaitForOutput(domira::QtProcess& process) {
    // A reader that goes away must not end the program; the log itself stays complete.
    std::signal(SIGPIPE, SIG_IGN);
    auto* out = new domira::OutputLines(STDOUT_FILENO, "standard output");
    auto* err = new domira::OutputLines(STDERR_FILENO, "standard error");
    std::fflush(stdout);
    std::fflush(stderr);
    if (std::FILE* stream = out->stream())
        stdout = stream;
    if (std::FILE* stream = err->stream())
        stderr = stream;
    process.beforeEnd = [out, err] {
        std::fflush(nullptr);
        constexpr int DrainMs = 250;
        out->drain(DrainMs);
        err->drain(DrainMs);
    };
}

// One line per entry, as the Log page shows it, at once: the journal keeps what the service did.
void EchoLogToStdout(domira::Domira& app) {
    app.transmissionLog.onAppend = [journal = domira::IsJournalStream(1)](const std::string& line) {
        std::string shown = domira::StandardOutputLine(line, journal);
        std::fputs(shown.c_str(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    };
}

// The command interface shows the application: its label, its modules, the power line.
void ConnectBus(domira::BusService& bus, domira::Domira& app) {
    bus.onExecute = [&app](const std::string& command) {
        return domira::ExecuteFromBus(app, command);
    };
    bus.currentLabel = [&app] { return app.status.label(); };
    bus.currentInterface = [&app] {
        const domira::InterfaceTraits* traits = domira::FindTraits(app.state.interfaceType);
        return std::string(traits ? traits->name : "");
    };
    app.status.observeLabel([&bus](const std::string& text) { bus.labelChanged(text); });
    bus.currentReason = [&app] { return app.status.reason(); };
    bus.currentHeld = [&app] { return app.status.held(); };
    app.status.observeReason(
        [&bus](const std::string& text) { bus.propertyChanged(domira::ReasonProperty, text); });
    app.status.observeHeld(
        [&bus](const std::string& text) { bus.propertyChanged(domira::HeldProperty, text); });
    bus.currentModules = [&app] {
        std::vector<domira::BusModule> list;
        for (const domira::Module& m : app.modules.table().modules())
            list.push_back({m.address(), m.name, std::string(domira::TypeWord(m.type)),
                            std::string(domira::StateWord(m.state)), m.percent(),
                            std::string(domira::SourceWord(m.source))});
        // The security devices: no level, and a remote no state.
        for (const domira::RfDeviceState& d : app.modules.rfDevices().devices())
            list.push_back({d.address(), d.device.name, domira::RfKindWord(d.device.kind), d.state,
                            -1, d.lastHeard ? "heard" : ""});
        return list;
    };
    app.modules.rfDevices().changeObservers.push_back(
        [&bus](const domira::RfDeviceState& d, const std::string& source) {
            bus.moduleChanged(d.address(), d.state, -1, source);
        });
    bus.onForget = [&app](const std::string& address) {
        if (address.empty()) {
            app.modules.table().forget();
            return true;
        }
        auto at = domira::ParseHouseUnit(address, domira::LetterCase::Either);
        if (at)
            app.modules.table().forget(at->house, at->unit);
        return at.has_value();
    };
    bus.currentSchedule = [&app] {
        std::vector<domira::BusScheduleEntry> list;
        for (const domira::ScheduleRow& r : app.schedule.rows())
            list.push_back({r.name, r.next, r.when, r.command, r.on, r.stored});
        return list;
    };
    bus.onSwitchSchedule = [&app](const std::string& name, bool on) {
        if (!app.schedule.setOn(name, on))
            return false;
        domira::ScheduleEntrySwitched(app, name, on);
        return true;
    };
    app.modules.table().changeObservers.push_back([&bus](const domira::Module& m) {
        bus.moduleChanged(m.address(), std::string(domira::StateWord(m.state)), m.percent(),
                          std::string(domira::SourceWord(m.source)));
    });
    app.status.observeTraffic([&bus](const std::string& direction, const std::string& text) {
        bus.traffic(direction, text);
    });
}

[[noreturn]] void RunHeadless(domira::Domira& app) {
    QCoreApplication::exec();
    domira::ExitSequence(app);
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--version")) {
            std::printf("%s %s\n", ProgramName, domira::ProgramVersion);
            return 0;
        }
        if (!std::strcmp(argv[i], "--help")) {
            std::fputs(HelpText, stdout);
            return 0;
        }
    }
    const RunOptions run = ReadRunOptions(argc, argv);
    std::unique_ptr<QCoreApplication> qapp = MakeApplication(run, argc, argv);
    // Qt takes the user's locale for the C library too; numbers in commands, settings and the
    // builder's labels are written with a decimal point whatever the language.
    std::setlocale(LC_NUMERIC, "C");

    domira::QtTimerFactory timers;
    domira::QtEventPump pump;
    domira::QtClock clock;
    domira::QtProcess process;
    NeverWaitForOutput(process);
    // The schedule's alarm outlives the application that sleeps on it.
    domira::QtWallAlarm wallAlarm;
    domira::SystemTimeZone timeZone;
    domira::Domira* appRef = nullptr;
    // Port n is the device named in [Ports] of the settings file, read when the port opens.
    domira::QtSerialPort serial(
        [&appRef](int port) { return domira::DeviceForPort(appRef->state.iniPath, port); });
    // Headless there is no shell at all: no widget is made, boxes go to standard error.
    domira::ConsoleUi console;
    domira::NoWindowHooks noWindows;
    domira::UiSink* ui = &console;
    domira::MainWindowHooks* window = &noWindows;
#if DOMIRA_WINDOWS
    std::unique_ptr<domira::Shell> shell;
    if (!run.headless) {
        shell = std::make_unique<domira::Shell>();
        ui = shell.get();
        window = shell.get();
    }
#endif
    // The USB interface named in [Ports], read at every open as the serial port's device is.
    domira::QtUsbDevice usb([&appRef] {
        domira::UsbPortSetting p = domira::UsbForPorts(appRef->state.iniPath);
        return domira::UsbChoice{p.device, p.traceFile};
    });
    // An RF receiver's own serial port: the device of [RF] Port.
    domira::QtSerialPort rfSerial(
        [&appRef](int) { return domira::ReadRfReceiverSettings(appRef->state.iniPath).port; });
    domira::LinkTable links(domira::linkname::Serial, serial);
    links.add(domira::linkname::RfSerial, rfSerial);
    links.add(domira::linkname::Usb, usb);
    domira::Platform platform{timers, pump, clock, links, *ui, process};
    domira::Domira app(platform);
    appRef = &app;
    if (run.headless)
        app.transmissionLog.keepAsStream();
    if (run.logStdout)
        EchoLogToStdout(app);

    std::string programDirectory = QCoreApplication::applicationDirPath().toStdString();
    QDir::setCurrent(QString::fromStdString(programDirectory));
    // The command interface comes first: a second Domira must leave the settings file alone.
    domira::BusService bus(run.systemBus ? QDBusConnection::SystemBus
                                         : QDBusConnection::SessionBus);
    ConnectBus(bus, app);
    const bool journal = domira::IsJournalStream(2);
    const domira::BusService::Start started = bus.start();
    if (started == domira::BusService::Start::NameTaken) {
        std::fprintf(stderr, "%sDomira is already running\n",
                     domira::PriorityPrefix(domira::Priority::Error, journal).c_str());
        return 1;
    }
    // Without a bus the name cannot keep a second instance off the same settings: the lock does.
    domira::InstanceLock instance;
    if (!instance.take(domira::SettingsPathFor(programDirectory + "/"))) {
        std::fprintf(stderr, "%s\n", instance.problem().c_str());
        return 1;
    }
#if DOMIRA_WINDOWS
    std::unique_ptr<domira::Splash> splash;
    if (shell) {
        splash = std::make_unique<domira::Splash>();
        splash->showNow();
        shell->attach(app);
    }
#endif
    domira::MainStartSequence(app, *window, programDirectory);
    app.state.portDirectivesClearPortError = run.headless;
    // Each day's random moves follow from a seed of this run: none can be foreseen.
    uint64_t seed = 0;
    const std::string seedBytes = domira::RandomBytes(sizeof seed);
    std::memcpy(&seed, seedBytes.data(), sizeof seed);
    app.schedule.start(domira::ProfileFile(app.state.iniPath), wallAlarm, timeZone, seed);
    domira::RfReceiver rfReceiver(app, rfSerial);
    rfReceiver.start(domira::ReadRfReceiverSettings(app.state.iniPath));
    // With [MQTT] Host set, the hub gets the modules; the connection never holds up the start.
    domira::OnDemandMqttClient mqttClient;
    domira::mqtt::ApplicationBridge mqtt(app, mqttClient);
    if (started == domira::BusService::Start::NoBus) {
        // Without windows, the bus and MQTT are all a service offers; with neither there is
        // nothing to serve, and a service that claimed to run would be lying.
        if (run.headless && !mqtt.enabled()) {
            std::fprintf(stderr, "%s%s: %s, and no [MQTT] Host in %s: nothing to serve\n",
                         domira::PriorityPrefix(domira::Priority::Error, journal).c_str(),
                         ProgramName, bus.problem().c_str(), app.state.iniPath.c_str());
            return NothingToServe;
        }
        std::fprintf(stderr, "%s%s: %s; running without the command interface%s\n",
                     domira::PriorityPrefix(domira::Priority::Warning, journal).c_str(),
                     ProgramName, bus.problem().c_str(), run.headless ? ", for MQTT only" : "");
    }
    mqtt.start();
    // With [Web] Listen set, the page; it listens without holding up the start either.
    domira::OnDemandHttpServer webServer;
    domira::web::ApplicationPage page(app, webServer);
    page.start();
    // An installed program keeps its help page in the data folder, not beside itself.
    QString installedHelp = QCoreApplication::applicationDirPath() + "/../share/domira/Domira.html";
    if (!QFileInfo::exists(QString::fromStdString(app.state.helpFilePath)) &&
        QFileInfo::exists(installedHelp))
        app.state.helpFilePath = QFileInfo(installedHelp).canonicalFilePath().toStdString();
    // Logout, shutdown and Ctrl+C end the program the orderly way: settings saved.
    domira::InstallShutdownSignals([&app] { domira::ExitSequence(app); });
    // The bus name is claimed and the settings are read: systemd may start what depends on us.
    domira::TellServiceManager("READY=1");
#if DOMIRA_WINDOWS
    if (shell)
        domira::RunEvents(app);
#endif
    RunHeadless(app);
}
