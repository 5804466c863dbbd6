#include "shell_world.h"

#include "core/commands/user_commands.h"
#include "core/engine/command_interface.h"
#include "core/engine/command_processor.h"
#include "core/engine/transmission_log.h"
#include "ui/about_page.h"
#include "ui/log_page.h"
#include "ui/menu_builder_page.h"
#include "ui/screen_units.h"
#include "ui/status_bar.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

namespace domira::test {
namespace {

using Lines = std::vector<std::string>;

struct Windows : ShellWorld, ::testing::Test {
    Windows() { start(); }
    ~Windows() override { window().hide(); }
    QTabWidget& tabs() { return *window().tabs(); }
    void click(QWidget* w) {
        QPointF at(w->width() / 2.0, w->height() / 2.0);
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
    QString panel(int n) { return window().statusBar()->panelText(n); }
    Lines captions() {
        Lines all;
        for (QAction* a : tray().userEntries())
            all.push_back(a->text().toStdString());
        return all;
    }
};

TEST_F(Windows, StartLeavesTheFixedSizeWindowHiddenWithItsCaptionTabsAndPanels) {
    ConfigWindow& w = window();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.windowTitle(), "Domira ~ Domira");
    EXPECT_EQ(w.size(), QSize(ToPixels(7680), ToPixels(6000)));
    EXPECT_EQ(w.minimumSize(), w.maximumSize());
    ASSERT_EQ(tabs().count(), 4);
    QStringList names;
    for (int i = 0; i < 4; ++i)
        names << tabs().tabText(i);
    EXPECT_EQ(names, (QStringList{"Menu Builder", "Log", "Options", "About"}));
    EXPECT_EQ(tabs().currentIndex(), 0);
    EXPECT_EQ(w.button(0)->text(), "&OK");
    EXPECT_EQ(w.button(1)->text(), "&Cancel");
    EXPECT_EQ(w.button(2)->text(), "&Help");
    EXPECT_TRUE(w.button(0)->isDefault());
    EXPECT_EQ(panel(1), "");
    EXPECT_EQ(panel(2), "CP290");
    EXPECT_EQ(panel(3), "CommPort:  1");
    // Centred on the screen, and kept in twips.
    EXPECT_EQ(w.pos(), QPoint(ToPixels(app.state.windowLeft), ToPixels(app.state.windowTop)));
}

TEST_F(Windows, TheWindowsOwnControlsAreTidy) {
    ConfigWindow& w = window();
    // Shown, so that the tab control has laid out its pages.
    w.show();
    QApplication::processEvents();
    const QRect client = w.rect();
    std::vector<QWidget*> own = {w.tabs(), w.button(0), w.button(1), w.button(2), w.statusBar()};
    for (size_t i = 0; i < own.size(); ++i) {
        EXPECT_TRUE(client.contains(own[i]->geometry())) << i;
        for (size_t j = i + 1; j < own.size(); ++j)
            EXPECT_FALSE(own[i]->geometry().intersects(own[j]->geometry())) << i << " " << j;
    }
    LogPage* log = w.logPage();
    std::vector<QWidget*> logControls = {log->list(), log->statusLabel(), log->button(0),
                                         log->button(1)};
    for (size_t i = 0; i < logControls.size(); ++i) {
        EXPECT_TRUE(tabs().currentWidget()->rect().contains(logControls[i]->geometry())) << i;
        for (size_t j = i + 1; j < logControls.size(); ++j)
            EXPECT_FALSE(logControls[i]->geometry().intersects(logControls[j]->geometry()));
    }
    for (QPushButton* b : {w.button(0), w.button(1), w.button(2), log->button(0), log->button(1)})
        EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
    // The panels side by side inside the bar, the clock and the port whole.
    StatusBar& bar = *w.statusBar();
    app.status.setPanel(2, "CM11A Clock: 12:05 AM");
    app.status.setPanel(3, "CommPort:  8");
    for (int n = 1; n <= 3; ++n) {
        EXPECT_TRUE(bar.rect().contains(bar.panel(n)->geometry())) << n;
        if (n < 3) {
            EXPECT_LT(bar.panel(n)->geometry().right(), bar.panel(n + 1)->geometry().left()) << n;
        }
    }
    for (int n : {2, 3})
        EXPECT_LT(bar.panel(n)->fontMetrics().horizontalAdvance(bar.panelText(n)),
                  bar.panel(n)->contentsRect().width())
            << n;
    EXPECT_GT(bar.panel(1)->width(), bar.panel(2)->width());
}

TEST_F(Windows, ConfigureOpensOnMenuBuilderAndQueuesAnOnDemandRefresh) {
    app.state.displayClock = true;
    app.state.clockRefreshRate = 0;
    tabs().setCurrentIndex(3);
    tray().configure()->trigger();
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(tabs().currentIndex(), 0);
    EXPECT_EQ(queue(), (Lines{"REFRESHCLOCK"}));
}

TEST_F(Windows, TabClicksFollowThePageRules) {
    window().configure();
    tabs().setCurrentIndex(2);
    EXPECT_EQ(app.serviceLoop.period(), 0);
    EXPECT_EQ(panel(1), "Suspending Interface Communications...");
    tabs().setCurrentIndex(3);
    EXPECT_EQ(app.serviceLoop.period(), 1500);
    EXPECT_EQ(panel(1), "Resuming Interface Communications...");
    EXPECT_EQ(window().aboutPage()->aboutText(), AboutText(InterfaceName(app.state.interfaceType)));
    EXPECT_EQ(
        window().aboutPage()->label()->text(),
        QString::fromStdString("  Domira ~ Domira v1.12\n  Build Date: 1998/11/11\n  Interface: " +
                               InterfaceName(app.state.interfaceType) + "\n"));
}

TEST_F(Windows, OptionsTabIsRefusedDuringASync) {
    window().configure();
    tabs().setCurrentIndex(1);
    app.state.clockSyncInProgress = true;
    tabs().setCurrentIndex(2);
    EXPECT_EQ(tabs().currentIndex(), 1);
    EXPECT_EQ(boxes.beeps, 1);
    EXPECT_EQ(panel(1), "Interface Clock Synchronization in Progress!");
    EXPECT_EQ(app.serviceLoop.period(), 1500);
    // Once the sync is over the page can be reached.
    app.state.clockSyncInProgress = false;
    tabs().setCurrentIndex(2);
    EXPECT_EQ(tabs().currentIndex(), 2);
}

TEST_F(Windows, CloseBoxActsAsOkAndTheProgramRunsOn) {
    app.userCommands.lines = {"Lamp~A~1~ON", "Fan~B~2~OFF"};
    window().configure();
    tabs().setCurrentIndex(2);
    EXPECT_FALSE(window().close());
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(app.serviceLoop.period(), 1500);
    EXPECT_EQ(captions(), (Lines{"Lamp~A~1~ON", "Fan~B~2~OFF"}));
    EXPECT_EQ(ops.calls, (Lines{"close"}));
}

TEST_F(Windows, TheInterfaceDirectiveScrubShowsInTheOpenMenuBuilder) {
    app.userCommands.lines = {"Lamp~A~1~ON", "Up~A~1~BRIGHTEN~3", "Ask~A~1~Status Request"};
    app.state.interfaceType = CM11A;
    window().configure();
    auto* list = window().menuBuilderPage()->findChild<QListWidget*>("userCommands");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 3);
    ProcessCommand(app, "INTERFACE=CP290");
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text().toStdString(), "Lamp~A~1~ON");
}

TEST_F(Windows, OkAndCancelButtonsCloseTheWindow) {
    for (int button : {0, 1}) {
        window().configure();
        window().setTabEnabled(0, false); // an incompatible interface choice pending
        window().button(button)->click();
        EXPECT_FALSE(window().isVisible()) << button;
        EXPECT_TRUE(window().tabEnabled(0)) << button;
    }
}

TEST_F(Windows, SuspendHidesTheWindowAndReopeningResumesTheLoop) {
    window().configure();
    tabs().setCurrentIndex(2);
    ExecuteFromBus(app, "SUSPEND");
    EXPECT_FALSE(window().isVisible());
    EXPECT_TRUE(app.suspendChecked);
    ExecuteFromBus(app, "UNSUSPEND");
    EXPECT_EQ(app.serviceLoop.period(), 0);
    window().configure();
    EXPECT_EQ(tabs().currentIndex(), 0);
    EXPECT_EQ(app.serviceLoop.period(), 1500);
    EXPECT_EQ(panel(1), "Resuming Interface Communications...");
}

TEST_F(Windows, PanelsShowTheirTextsAndAClickAsksTheLogic) {
    app.state.displayClock = true;
    app.state.clockRefreshRate = 0;
    window().configure();
    app.status.setPanel(1, "Lamp~A~1~ON  in Progress...");
    EXPECT_EQ(panel(1), "Lamp~A~1~ON  in Progress...");
    click(window().statusBar()->panel(3));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "CommPort is CLOSED.");
    boxes.answers = {MsgResult::Yes};
    click(window().statusBar()->panel(2));
    EXPECT_EQ(boxes.boxes.back().text, "Refresh Clock Display Now?");
    EXPECT_EQ(queue(), (Lines{"REFRESHCLOCK", "REFRESHCLOCK"}));
}

TEST_F(Windows, TheWindowRemembersWhereTheUserMovedIt) {
    window().moveToTwips(1000, 2000);
    window().show();
    // A position that still rounds to the same pixel keeps its exact twips.
    EXPECT_EQ(app.state.windowLeft, 1000);
    EXPECT_EQ(app.state.windowTop, 2000);
    window().move(ToPixels(1000) + 10, ToPixels(2000) - 4);
    QApplication::processEvents();
    EXPECT_EQ(app.state.windowLeft, ToTwips(ToPixels(1000) + 10));
    EXPECT_EQ(app.state.windowTop, ToTwips(ToPixels(2000) - 4));
}

// --- the tray menu ---

TEST_F(Windows, TrayMenuHasTheFixedEntriesWithConfigureAsDefault) {
    QStringList texts;
    for (QAction* a : tray().menu().actions())
        texts << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(texts, (QStringList{"Your Command Here", "-", "Synchronize Clocks", "-", "Configure",
                                  "-", "Suspend", "Unload"}));
    EXPECT_EQ(tray().menu().defaultAction(), tray().configure());
    QStringList sync;
    for (QAction* a : tray().syncClocks()->menu()->actions())
        sync << a->text();
    EXPECT_EQ(sync,
              (QStringList{"Interface Clock (Use PC Time)", "PC Clock (Use Interface Time)"}));
    tray().syncClocks()->menu()->actions()[0]->trigger();
    tray().syncClocks()->menu()->actions()[1]->trigger();
    EXPECT_EQ(queue(), (Lines{"SYNC", "SYNCPC"}));
}

TEST_F(Windows, UserEntriesFollowTheListAndQueueTheirLines) {
    app.userCommands.lines = {"Lamp & TV~A~1~ON", "~B~2~OFF", "Hall~B~ 3~DIM~8"};
    app.state.showDescriptionOnly = true;
    RebuildTrayMenu(app.userCommands, app.state.showDescriptionOnly, app.platform.ui);
    EXPECT_EQ(captions(), (Lines{"Lamp && TV", "No Description", "Hall"}));
    tray().userEntries()[2]->trigger();
    EXPECT_EQ(queue(), (Lines{"Hall~B~ 3~DIM~8"}));
    app.userCommands.lines.clear();
    RebuildTrayMenu(app.userCommands, app.state.showDescriptionOnly, app.platform.ui);
    EXPECT_EQ(captions(), (Lines{"Your Command Here"}));
    tray().userEntries()[0]->trigger();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "This is a placeholder menu entry, please CONFIGURE.");
    EXPECT_EQ(queue(), (Lines{"Hall~B~ 3~DIM~8"}));
}

TEST_F(Windows, PopUpEnablingFollowsTheWindowAndTheSuspendMark) {
    app.userCommands.lines = {"Lamp~A~1~ON", "Fan~B~2~OFF"};
    RebuildTrayMenu(app.userCommands, app.state.showDescriptionOnly, app.platform.ui);
    auto state = [this] {
        std::string s;
        for (QAction* a :
             {tray().configure(), tray().unload(), tray().suspend(), tray().syncClocks()})
            s += a->isEnabled() ? '1' : '0';
        for (QAction* a : tray().userEntries())
            s += a->isEnabled() ? '1' : '0';
        return s;
    };
    tray().prepareMenu();
    EXPECT_EQ(state(), "111111");
    tray().suspend()->trigger();
    EXPECT_TRUE(app.state.suspended);
    EXPECT_TRUE(tray().suspend()->isChecked());
    tray().prepareMenu();
    EXPECT_EQ(state(), "001000");
    tray().suspend()->trigger();
    EXPECT_FALSE(app.state.suspended);
    EXPECT_FALSE(tray().suspend()->isChecked());
    window().configure();
    tray().prepareMenu();
    EXPECT_EQ(state(), "000111");
    // A suspend over the bus moves the check mark too.
    window().hide();
    ExecuteFromBus(app, "SUSPEND");
    tray().prepareMenu();
    EXPECT_TRUE(tray().suspend()->isChecked());
    EXPECT_EQ(state(), "001000");
}

TEST(TrayMessages, ActivationsStandForTheMouseMessages) {
    struct Row {
        QSystemTrayIcon::ActivationReason reason;
        bool suspended;
        TrayClick message;
    };
    for (Row r : {Row{QSystemTrayIcon::Trigger, false, TrayClick::LeftPress},
                  Row{QSystemTrayIcon::Trigger, true, TrayClick::LeftPress},
                  Row{QSystemTrayIcon::DoubleClick, false, TrayClick::LeftDoubleClick},
                  Row{QSystemTrayIcon::Context, false, TrayClick::RightRelease},
                  Row{QSystemTrayIcon::Context, true, TrayClick::RightPress},
                  Row{QSystemTrayIcon::MiddleClick, false, TrayClick::None},
                  Row{QSystemTrayIcon::Unknown, true, TrayClick::None}})
        EXPECT_EQ(TrayMessageFor(r.reason, r.suspended), r.message) << r.reason << r.suspended;
}

// --- the Log page ---

TEST_F(Windows, LogListGrowsLineByLineAndClearsAtOnce) {
    LogPage& log = *window().logPage();
    QAbstractItemModel* model = log.list()->model();
    app.transmissionLog.write(LogSource::Program, "Lamp~A~1~ON;OK");
    app.transmissionLog.write(LogSource::Bus, "SUSPEND;OK");
    app.transmissionLog.write(LogSource::Program, "");
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->data(model->index(0, 0)).toString().toStdString(),
              app.transmissionLog.lines()[0]);
    EXPECT_EQ(model->data(model->index(1, 0)).toString(), "11/11 14:03:27 [DDE] SUSPEND;OK");
    log.button(1)->click();
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(app.transmissionLog.size(), 0u);
    EXPECT_EQ(panel(1), "");
}

TEST_F(Windows, CopyPutsEveryLineWithCrLfAndLeavesTheLog) {
    LogPage& log = *window().logPage();
    QClipboard* clipboard = QGuiApplication::clipboard();
    log.button(0)->click();
    EXPECT_EQ(clipboard->text(), "");
    app.transmissionLog.write(LogSource::Cm11a, "A1 ON");
    log.button(0)->click();
    EXPECT_EQ(clipboard->text(), "11/11 14:03:27 [CM11A] A1 ON\r\n");
    EXPECT_EQ(app.transmissionLog.size(), 1u);
    EXPECT_EQ(log.list()->model()->rowCount(), 1);
}

TEST_F(Windows, AFullLogStopsAtItsCapacityAndResumesAfterClear) {
    window().configure();
    tabs().setCurrentIndex(1);
    LogPage& log = *window().logPage();
    for (size_t i = 0; i < TransmissionLog::Capacity; ++i)
        app.transmissionLog.write(LogSource::Program, "line " + std::to_string(i));
    QAbstractItemModel* model = log.list()->model();
    EXPECT_EQ(model->rowCount(), 32767);
    EXPECT_EQ(model->data(model->index(32766, 0)).toString(), "11/11 14:03:27 [Domira] line 32766");
    app.transmissionLog.write(LogSource::Program, "one too many");
    EXPECT_EQ(model->rowCount(), 32767);
    EXPECT_EQ(panel(1), "Transmission Log is full, logging suspended...");
    QApplication::processEvents();
    QRect newest = log.list()->visualRect(model->index(32766, 0));
    EXPECT_TRUE(log.list()->viewport()->rect().contains(newest))
        << "the list follows the newest line";
    log.button(1)->click();
    app.transmissionLog.write(LogSource::Program, "again");
    EXPECT_EQ(model->rowCount(), 1);
}

TEST_F(Windows, TheLabelUnderTheLogShowsTheStatusText) {
    ExecuteFromBus(app, "a,1,on");
    EXPECT_EQ(window().logPage()->statusLabel()->text(),
              "Domira ~ Command: A,1,ON accepted for processing.");
}

// --- start from a settings file ---

struct Started : ShellWorld, ::testing::Test {
    ~Started() override { window().hide(); }
};

TEST_F(Started, ASavedPositionIsUsedEvenOffTheScreen) {
    start("[Domira]\nPersistentWindowPosition=True\nLeft=30000\nTop=15\nInterface=CM11A\n"
          "CommPort=8\n");
    EXPECT_EQ(window().pos(), QPoint(ToPixels(30000), ToPixels(15)));
    EXPECT_EQ(app.state.windowLeft, 30000);
    EXPECT_EQ(window().statusBar()->panelText(2), "CM11A");
    EXPECT_EQ(window().statusBar()->panelText(3), "CommPort:  8");
}

TEST_F(Started, TheSessionEndingAtLogoutSavesTheSettings) {
    start("[Domira]\nInterface=CM11A\n");
    app.userCommands.lines = {"Lamp~A~1~ON"};
    window().configure();
    // At logout the session manager tells the application to quit.
    QTimer::singleShot(0, [] {
        QEvent quit(QEvent::Quit);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    });
    try {
        RunEvents(app);
        FAIL() << "the program went on";
    } catch (const fake::ProcessEnded& e) {
        EXPECT_EQ(e.status, 0);
    }
    std::string saved = ReadFile(folder.file("Domira.INI"));
    EXPECT_NE(saved.find("Interface=CM11A"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Lamp~A~1~ON"), std::string::npos) << saved;
    EXPECT_FALSE(window().isVisible());
    ASSERT_FALSE(ops.calls.empty());
    EXPECT_EQ(ops.calls.back(), "close");
}

TEST(Geometry, TwipsAndPixelsAtTheLogicalDpi) {
    struct Row {
        int twips;
        double dpi;
        int pixels;
    };
    for (Row r :
         {Row{7680, 96, 512}, Row{6000, 96, 400}, Row{15, 96, 1}, Row{7, 96, 0}, Row{8, 96, 1},
          Row{7680, 144, 768}, Row{4815, 96, 321}, Row{1860, 96, 124}, Row{7680, 120, 640}})
        EXPECT_EQ(TwipsToPixels(r.twips, r.dpi), r.pixels) << r.twips << " at " << r.dpi;
    EXPECT_EQ(PixelsToTwips(512, 96), 7680);
    EXPECT_EQ(PixelsToTwips(67, 96), 1005);
    EXPECT_EQ(PixelsToTwips(1, 144), 10);
}

} // namespace
} // namespace domira::test
