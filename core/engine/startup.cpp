#include "core/engine/startup.h"

#include "core/commands/user_commands.h"
#include "core/engine/domira.h"
#include "core/engine/service_loop.h"
#include "core/engine/status_panels.h"
#include "core/settings/settings_file.h"
#include "core/settings/settings_location.h"
#include "core/windows/window_geometry.h"
#include "core/x10/code_tables.h"

#include <cstdlib>

namespace domira {

void MainStartSequence(Domira& app, MainWindowHooks& window, const std::string& programDirectory) {
    State& s = app.state;
    s.DefaultLeft = DesignLeft;
    s.DefaultTop = DesignTop;
    app.windowLeft = DesignLeft;
    app.windowTop = DesignTop;
    window.setCaption(std::string("Domira") + " ~ " + "Domira");
    Set_Defaults(s, programDirectory);
    s.IniPath = SettingsPathFor(s.ProgramDirectory);
    window.selectFirstTab();
    window.addTrayIcon();
    INI_Parse(app);
    DeriveWaits(s);
    window.setTabCaptions("Menu Builder|Log|Options|About");
    CNV_Scrub_Listbox(app);
    window.setupOptionControls();
    CONFIG_Setup_Menu_Popup(app);
    window.disableCommandBuilder();
    if (s.PersistentWindowPosition) {
        app.windowLeft = s.SavedLeft;
        app.windowTop = s.SavedTop;
        app.platform.ui.moveConfigWindow(s.SavedLeft, s.SavedTop);
    } else {
        int left = 0, top = 0;
        CentreWindow(app, ConfigWindowWidth, ConfigWindowHeight, left, top);
        app.windowLeft = left;
        app.windowTop = top;
    }
    INIT_Clock_Display(app);
    if (s.DisplayClock && s.ClockRefreshRate != 0)
        app.enqueue("REFRESHCLOCK");
    app.setPanel(3, PortPanelText(s.CommPort));
    INIT_House_Array(app.HouseCodeTable);
    app.Timer1->onTick = [&app] { Timer1_Tick(app); };
    app.Timer2->onTick = [&app] { Timer2_Tick(app); };
    app.Timer2->setPeriod(s.Interval);
}

void CentreWindow(Domira& app, int widthTwips, int heightTwips, int& left, int& top) {
    TwipsPoint at = CentredPosition(app.platform.ui.screenWidthTwips(),
                                    app.platform.ui.screenHeightTwips(), widthTwips, heightTwips);
    left = at.left;
    top = at.top;
    app.platform.ui.moveConfigWindow(left, top);
}

void UnloadRequest(Domira& app) {
    ExitSequence(app);
}

void ExitSequence(Domira& app) {
    app.platform.ui.removeTrayIcon();
    try {
        app.ops->CommPort_CLOSE();
    } catch (...) {
        // A port that cannot be closed must not keep the settings from being saved.
    }
    INI_Save(app);
    app.platform.ui.closeHelp();
    app.platform.process.endProcess(0);
    std::abort(); // endProcess does not return
}

void Timer1_Tick(Domira& app) {
    if (app.lstCommandStack.empty())
        UnloadRequest(app);
    app.Timer1->setPeriod(TerminationCheckMs);
    app.setStatusLabel(std::string("Domira") +
                       " ~ Program Termination pending; queued commands in progress");
}

} // namespace domira
