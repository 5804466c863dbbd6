#pragma once

namespace domira {

// What the pages of the configuration window may do to the window around them.
class WindowControls {
public:
    virtual ~WindowControls() = default;
    // OK and Cancel (cmdDomira 0 and 1); Help is never touched.
    virtual void setOkCancelEnabled(bool on) = 0;
    // Tabs by index: 0 Menu Builder, 1 Log, 2 Options, 3 About.
    virtual void setTabEnabled(int index, bool on) = 0;
    virtual bool tabEnabled(int index) const = 0;
    // Moves the window, position in layout units.
    virtual void moveWindow(int left, int top) = 0;
};

} // namespace domira
