#pragma once

#include <QWidget>

namespace domira {

struct Domira;
class WindowControls;

// The "Menu Builder" page: the user command list, its buttons and pop-up, and the command builder.
class MenuBuilderPage : public QWidget {
public:
    MenuBuilderPage(Domira& app, WindowControls& window, QWidget* parent = nullptr);
    ~MenuBuilderPage() override;

    // The window is opening: slider maximum for the interface, reload the list from
    // userCommands, and run the selection action when a line is selected.
    void windowOpening();
    // userCommands was changed from outside (Cancel restored it): show it again.
    void reloadList();
    // Shows userCommands afresh only when it differs from what the list shows (the engine
    // rewrote it, e.g. the interface directive's scrub), so an unchanged list keeps its selection.
    void syncList();
    // enableCommandBuilder(false), as at start.
    void disableCommandBuilder();

private:
    struct Impl;
    Impl* impl_;
};

} // namespace domira
