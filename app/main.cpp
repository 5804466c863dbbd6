#include "core/engine/command_interface.h"
#include "core/engine/domira.h"
#include "core/engine/startup.h"
#include "core/interfaces/real_interface_ops.h"
#include "core/settings/port_map.h"
#include "platform/qt/bus_service.h"
#include "platform/qt/qt_clock.h"
#include "platform/qt/qt_event_pump.h"
#include "platform/qt/qt_process.h"
#include "platform/qt/qt_serial_port.h"
#include "platform/qt/qt_timer.h"
#include "ui/shell.h"
#include "ui/splash.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--version")) {
            std::printf("domira 1.12\n");
            return 0;
        }
        if (!std::strcmp(argv[i], "--help")) {
            std::printf(
                "Usage: domira [--help | --version]\n\n"
                "Domira sits in the system tray and drives X10 modules through a CP290, CM11A or\n"
                "CP10A interface on a serial port. Click its tray icon for the menu of your\n"
                "commands and for the configuration window; its Help button opens the manual.\n\n"
                "Settings: Domira.INI beside the program, or ~/.config/Domira/Domira.INI when\n"
                "the program's folder is not writable. Serial port n is the device in key COMn\n"
                "of its [Ports] section (default /dev/ttyS<n-1>).\n"
                "Other programs drive it with domira-ctl or over D-Bus (org.domira.Domira).\n");
            return 0;
        }
    }
    QApplication qapp(argc, argv);
    qapp.setQuitOnLastWindowClosed(false);

    domira::QtTimerFactory timers;
    domira::QtEventPump pump;
    domira::QtClock clock;
    domira::QtProcess process;
    domira::Domira* appRef = nullptr;
    // Port n is the device named in [Ports] of the settings file, read when the port opens.
    domira::QtSerialPort serial(
        [&appRef](int port) { return domira::DeviceForPort(appRef->state.IniPath, port); });
    domira::Shell ui;
    domira::Platform platform{timers, pump, clock, serial, ui, process};
    domira::Domira app(platform);
    appRef = &app;
    auto ops = domira::MakeRealInterfaceOps(app);
    app.ops = ops.get();

    std::string programDirectory = QCoreApplication::applicationDirPath().toStdString();
    QDir::setCurrent(QString::fromStdString(programDirectory));
    // The command interface comes first: a second Domira must leave the settings file alone.
    domira::BusService bus;
    bus.onExecute = [&app](const std::string& command) {
        return domira::ExecuteFromBus(app, command);
    };
    bus.currentLabel = [&app] { return app.status.label(); };
    app.status.observeLabel([&bus](const std::string& text) { bus.labelChanged(text); });
    bus.currentModules = [&app] {
        std::vector<domira::BusModule> list;
        for (const domira::Module& m : app.modules.table().modules())
            list.push_back({m.address(), m.name, std::string(domira::TypeWord(m.type)),
                            std::string(domira::StateWord(m.state)), m.level,
                            std::string(domira::SourceWord(m.source))});
        return list;
    };
    app.modules.table().changeObservers.push_back([&bus](const domira::Module& m) {
        bus.moduleChanged(m.address(), std::string(domira::StateWord(m.state)), m.level,
                          std::string(domira::SourceWord(m.source)));
    });
    app.status.observeTraffic([&bus](const std::string& direction, const std::string& text) {
        bus.traffic(direction, text);
    });
    if (auto started = bus.start(); started == domira::BusService::Start::NameTaken) {
        std::fprintf(stderr, "Domira is already running\n");
        return 1;
    } else if (started == domira::BusService::Start::NoBus) {
        std::fprintf(stderr, "domira: %s; running without the command interface\n",
                     bus.problem().c_str());
    }
    domira::Splash splash;
    splash.showNow();
    ui.attach(app);
    domira::MainStartSequence(app, ui, programDirectory);
    // An installed program keeps its help page in the data folder, not beside itself.
    QString installedHelp = QCoreApplication::applicationDirPath() + "/../share/domira/Domira.html";
    if (!QFileInfo::exists(QString::fromStdString(app.state.HelpFilePath)) &&
        QFileInfo::exists(installedHelp))
        app.state.HelpFilePath = QFileInfo(installedHelp).canonicalFilePath().toStdString();
    // Logout, shutdown and Ctrl+C end the program the orderly way: settings saved.
    domira::InstallShutdownSignals([&app] { domira::ExitSequence(app); });
    domira::RunEvents(app);
}
