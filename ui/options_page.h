#pragma once

#include <QWidget>

namespace domira {

struct Domira;
class WindowControls;

// The "Options" page: its controls edit copies; OK applies them, Cancel sets them back.
class OptionsPage : public QWidget {
public:
    OptionsPage(Domira& app, WindowControls& window, QWidget* parent = nullptr);
    ~OptionsPage() override;

    void showSettings();
    void applySettings();

private:
    struct Impl;
    Impl* impl_;
};

} // namespace domira
