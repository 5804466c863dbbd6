#pragma once

#include "tests/support/app_world.h"
// The real windows on the fake platform: a Shell as the UI sink, message boxes answered by a
// FakeUi, virtual time, a recording interface double, and the test program's one QApplication.

#include "tests/core/engine/engine_world.h"
#include "tests/support/temp_folder.h"

#include "core/engine/startup.h"
#include "ui/config_window.h"
#include "ui/shell.h"
#include "ui/tray_icon.h"

#include <QApplication>

#include <cstdlib>

namespace domira::test {

inline QApplication& ShellQtApp() {
    static int argc = 1;
    static char name[] = "domira-shell-test";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication* app = [] {
        auto* made = new QApplication(argc, argv);
        // As a desktop font of that size would (a layout test runs with one).
        if (const char* points = std::getenv("DOMIRA_TEST_FONT_POINTS")) {
            QFont font = QApplication::font();
            font.setPointSize(std::atoi(points));
            QApplication::setFont(font);
        }
        return made;
    }();
    return *app;
}

struct ShellWorld {
    QApplication& qt = ShellQtApp();
    TempFolder folder;
    fake::FakeWorld world;
    fake::FakeUi boxes;
    fake::UnusedSerial serial;
    Shell shell;
    LinkTable links{linkname::Serial, serial};
    Platform platform{world, world, world, links, shell, world};
    Domira app{platform};
    RecordingOps ops;

    ShellWorld() {
        RecordInterfaceCalls(app, ops);
        shell.answerBoxesWith(&boxes);
        shell.attach(app);
    }
    // The start sequence with the shell's window steps, on a settings file of the test's own.
    void start(const std::string& ini = "") {
        if (!ini.empty())
            WriteFile(folder.file("Domira.INI"), ini);
        MainStartSequence(app, shell, folder.dir());
    }
    ConfigWindow& window() { return *shell.window(); }
    TrayIcon& tray() { return *shell.tray(); }
    std::vector<std::string> queue() const { return QueuedLines(app.commandQueue); }
};

} // namespace domira::test
