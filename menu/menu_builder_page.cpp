#include "menu/menu_builder_page.h"

#include "engine/domira.h"
#include "shell/window_controls.h"

namespace domira {

// Placeholder until the menu builder lands.
struct MenuBuilderPage::Impl {};

MenuBuilderPage::MenuBuilderPage(Domira&, WindowControls&, QWidget* parent)
    : QWidget(parent), impl_(new Impl) {}
MenuBuilderPage::~MenuBuilderPage() { delete impl_; }
void MenuBuilderPage::windowOpening() {}
void MenuBuilderPage::reloadList() {}
void MenuBuilderPage::disableCommandBuilder() {}

} // namespace domira
