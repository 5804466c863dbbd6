#include "config/options_page.h"

#include "engine/domira.h"
#include "shell/window_controls.h"

namespace domira {

// Placeholder until the options panel lands.
struct OptionsPage::Impl {};

OptionsPage::OptionsPage(Domira&, WindowControls&, QWidget* parent)
    : QWidget(parent), impl_(new Impl) {}
OptionsPage::~OptionsPage() { delete impl_; }
void OptionsPage::CONFIG_Setup_Controls() {}
void OptionsPage::CONFIG_Setup_INI() {}

} // namespace domira
