#include "ui/menu_builder_page.h"

#include "core/engine/domira.h"
#include "core/window_rules/command_builder_rules.h"
#include "core/window_rules/window_controls.h"
#include "ui/command_builder_panel.h"
#include "ui/keyboard_access.h"
#include "ui/screen_units.h"

#include <QContextMenuEvent>
#include <QGroupBox>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>

#include <array>
#include <functional>

namespace domira {

namespace {

enum ButtonIndex { New = 0, Edit = 1, Cut = 2, Paste = 3, Test = 4 };

// The list reports button releases (for the pop-up) and double clicks, also on empty space, and
// the menu key (or Shift+F10), which opens the pop-up for a user without a mouse.
class MenuItemList : public QListWidget {
public:
    using QListWidget::QListWidget;
    std::function<void(Qt::MouseButton, QPoint)> onRelease;
    std::function<void()> onDoubleClick;
    std::function<void(QPoint)> onMenuKey;

protected:
    void contextMenuEvent(QContextMenuEvent* e) override {
        // The mouse's pop-up belongs to the button release.
        if (e->reason() != QContextMenuEvent::Keyboard || !onMenuKey)
            return;
        QListWidgetItem* item = currentItem();
        const QPoint at = item ? visualItemRect(item).center() : QPoint(width() / 2, height() / 4);
        onMenuKey(viewport()->mapToGlobal(at));
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        QListWidget::mouseReleaseEvent(e);
        if (onRelease)
            onRelease(e->button(), e->globalPosition().toPoint());
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        QListWidget::mouseDoubleClickEvent(e);
        if (onDoubleClick)
            onDoubleClick();
    }
};

} // namespace

struct MenuBuilderPage::Impl {
    Impl(Domira& a, WindowControls& w, MenuBuilderPage& p) : app(a), window(w), page(p) {}

    Domira& app;
    WindowControls& window;
    MenuBuilderPage& page;
    MenuItemList* list = nullptr;
    QGroupBox* frmMenuBuilder1 = nullptr;
    std::array<QPushButton*, 5> buttons{};
    QMenu* popup = nullptr;
    std::array<QAction*, 5> popupEntries{}; // 1..4
    CommandBuilderPanel* builder = nullptr;
    // The lines the list widget shows, byte for byte (a line from an old settings file need not
    // be UTF-8, so the widget's own texts cannot stand for them).
    std::vector<std::string> shown;
    std::string builderMode;
    bool limitWarningShown = false;

    void build();
    void buildList();
    void buildButtons();
    void buildPopup();

    // The list widget mirrors app.userCommands.lines; every change goes to both.
    int selectedRow() const;
    void selectRow(int row);
    void insertLine(int row, const std::string& line);
    void removeLine(int row);
    void replaceLine(int row, const std::string& line);
    void syncList();
    void reloadList();

    void buttonClicked(int index);
    void doNew();
    void doEdit();
    void doCut();
    void doPaste();
    void doTest();
    void listReleased(Qt::MouseButton button, QPoint globalPos);
    void loadSelectedLine();

    void builderButton(int index);
    void storeLine();
    void enableListButtons(bool enable);
};

void MenuBuilderPage::Impl::build() {
    // The layout is drawn in twips for the design's 8-point text.
    QFont f = page.font();
    f.setPointSize(8);
    page.setFont(f);
    buildList();
    buildButtons();
    buildPopup();
    builder = new CommandBuilderPanel(app.state.interfaceType, &page);
    PlaceTwips(builder, 2850, 30, 4650, 4740);
    builder->onButton = [this](int i) { builderButton(i); };
    builder->enableCommandBuilder(false);
    ClearGroupBoxTitles(&page);
    reloadList();
}

void MenuBuilderPage::Impl::buildList() {
    list = new MenuItemList(&page);
    list->setObjectName(QStringLiteral("userCommands"));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSortingEnabled(false);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PlaceTwips(list, 90, 90, 2670, 3990);
    Describe(list, QStringLiteral("User commands"),
             QStringLiteral("The commands of the tray menu; the menu key offers Edit, Cut, Paste "
                            "and Test"));
    QObject::connect(list, &QListWidget::itemSelectionChanged, &page, [this] {
        // A row chosen in a list that the engine has rewritten meanwhile names no line of it:
        // the list is shown afresh, with nothing selected.
        if (shown != app.userCommands.lines)
            reloadList();
        else if (selectedRow() >= 0)
            loadSelectedLine();
    });
    list->onRelease = [this](Qt::MouseButton b, QPoint at) { listReleased(b, at); };
    list->onDoubleClick = [this] { buttonClicked(Edit); };
    list->onMenuKey = [this](QPoint at) {
        popupEntries[Paste]->setEnabled(buttons[Paste]->isEnabledTo(&page));
        popup->popup(at);
    };
}

void MenuBuilderPage::Impl::buildButtons() {
    frmMenuBuilder1 = new QGroupBox(&page);
    frmMenuBuilder1->setObjectName(QStringLiteral("frmMenuBuilder1"));
    PlaceTwips(frmMenuBuilder1, 90, 4110, 2670, 630);
    Describe(frmMenuBuilder1, QStringLiteral("List buttons"),
             QStringLiteral("New, Edit, Cut, Paste and Test"));
    const std::array<const char*, 5> captions{"New", "Edit", "Cut", "Paste", "Test"};
    const std::array<const char*, 5> tips{
        "Build a new command", "Edit the selected command", "Take the selected command out",
        "Insert the command taken out", "Send the selected command now"};
    for (int i = 0; i < 5; ++i) {
        auto* button = new QPushButton(QString::fromLatin1(captions[i]), frmMenuBuilder1);
        button->setObjectName(QStringLiteral("cmdMenuBuilder%1").arg(i));
        button->setAutoDefault(false);
        PlaceTwips(button, 30 + i * 525, 120, 510, 390);
        Describe(button, QString(), QString::fromLatin1(tips[static_cast<size_t>(i)]));
        QObject::connect(button, &QPushButton::clicked, &page, [this, i] { buttonClicked(i); });
        buttons[static_cast<size_t>(i)] = button;
    }
    buttons[Paste]->setEnabled(false);
}

void MenuBuilderPage::Impl::buildPopup() {
    popup = new QMenu(QStringLiteral("List_Popup"), &page);
    popup->setObjectName(QStringLiteral("mnuListPopup"));
    Describe(popup, QStringLiteral("User command actions"), QString());
    const std::array<const char*, 5> captions{"", "Edit", "Cut", "Paste", "Test"};
    for (int i = 1; i <= 4; ++i) {
        QAction* entry = popup->addAction(QString::fromLatin1(captions[static_cast<size_t>(i)]));
        entry->setObjectName(QStringLiteral("mnuListEdit%1").arg(i));
        QObject::connect(entry, &QAction::triggered, &page, [this, i] { buttonClicked(i); });
        popupEntries[static_cast<size_t>(i)] = entry;
    }
}

int MenuBuilderPage::Impl::selectedRow() const {
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.first());
}

// Selecting from code loads the line as a user's selection does.
void MenuBuilderPage::Impl::selectRow(int row) {
    {
        const QSignalBlocker blocker(list);
        list->clearSelection();
        list->setCurrentRow(row);
    }
    if (row >= 0)
        loadSelectedLine();
}

void MenuBuilderPage::Impl::insertLine(int row, const std::string& line) {
    const QSignalBlocker blocker(list);
    app.userCommands.lines.insert(app.userCommands.lines.begin() + row, line);
    shown.insert(shown.begin() + row, line);
    list->insertItem(row, QString::fromStdString(line));
}

void MenuBuilderPage::Impl::removeLine(int row) {
    const QSignalBlocker blocker(list);
    app.userCommands.lines.erase(app.userCommands.lines.begin() + row);
    shown.erase(shown.begin() + row);
    delete list->takeItem(row);
}

void MenuBuilderPage::Impl::replaceLine(int row, const std::string& line) {
    app.userCommands.lines[static_cast<size_t>(row)] = line;
    shown[static_cast<size_t>(row)] = line;
    list->item(row)->setText(QString::fromStdString(line));
}

// The engine may rewrite the list while the window shows (a scrub by the interface directive);
// the page then shows the list afresh before it acts on a row.
void MenuBuilderPage::Impl::syncList() {
    if (shown != app.userCommands.lines)
        reloadList();
}

void MenuBuilderPage::Impl::reloadList() {
    const QSignalBlocker blocker(list);
    list->clear();
    shown = app.userCommands.lines;
    for (const std::string& line : shown)
        list->addItem(QString::fromStdString(line));
}

void MenuBuilderPage::Impl::buttonClicked(int index) {
    syncList();
    switch (index) {
    case New:
        doNew();
        break;
    case Edit:
        doEdit();
        break;
    case Cut:
        doCut();
        break;
    case Paste:
        doPaste();
        break;
    case Test:
        doTest();
        break;
    default:
        break;
    }
}

void MenuBuilderPage::Impl::doNew() {
    builderMode = "ADD";
    enableListButtons(false);
    builder->enableCommandBuilder(true);
    builder->preset(true);
    builder->focusFirstControl();
}

void MenuBuilderPage::Impl::doEdit() {
    int row = selectedRow();
    if (row < 0) {
        app.platform.ui.beep();
        return;
    }
    if (app.userCommands.lines[static_cast<size_t>(row)] == PlaceholderLine)
        builder->preset(false);
    builderMode = "EDIT";
    enableListButtons(false);
    builder->enableCommandBuilder(true);
    builder->focusFirstControl();
}

void MenuBuilderPage::Impl::doCut() {
    int row = selectedRow();
    if (row < 0) {
        app.platform.ui.beep();
        return;
    }
    app.state.cutBuffer = app.userCommands.lines[static_cast<size_t>(row)];
    buttons[Paste]->setEnabled(true);
    removeLine(row);
    if (row > 0)
        selectRow(row - 1);
    else
        selectRow(app.userCommands.lines.empty() ? -1 : 0);
}

void MenuBuilderPage::Impl::doPaste() {
    int row = selectedRow();
    insertLine(row >= 0 ? row : static_cast<int>(app.userCommands.lines.size()),
               app.state.cutBuffer);
}

void MenuBuilderPage::Impl::doTest() {
    int row = selectedRow();
    if (row < 0) {
        app.platform.ui.beep();
        return;
    }
    app.commandQueue.append(app.userCommands.lines[static_cast<size_t>(row)]);
}

void MenuBuilderPage::Impl::listReleased(Qt::MouseButton button, QPoint globalPos) {
    popupEntries[Paste]->setEnabled(buttons[Paste]->isEnabledTo(&page));
    if (button == Qt::RightButton)
        popup->popup(globalPos);
}

void MenuBuilderPage::Impl::loadSelectedLine() {
    int row = selectedRow();
    if (row < 0)
        return;
    const std::string line = app.userCommands.lines[static_cast<size_t>(row)];
    const LoadedLine loaded =
        LoadLine(line, app.state.interfaceType, BrightnessMaximum(app.state.interfaceType));
    builder->load(loaded);
    if (loaded.valid || line == PlaceholderLine)
        return;
    app.platform.ui.messageBox(InvalidLineText, InvalidLineTitle, MsgIcon::Exclamation,
                               MsgButtons::Ok);
    removeLine(row);
    selectRow(-1);
}

void MenuBuilderPage::Impl::builderButton(int index) {
    syncList();
    if (index == 0 || index == 2)
        storeLine();
    if (index == 0 || index == 1) {
        builder->enableCommandBuilder(false);
        enableListButtons(true);
        // The focus was on a control just disabled: back to the list the user came from.
        list->setFocus(Qt::OtherFocusReason);
    }
}

void MenuBuilderPage::Impl::storeLine() {
    if (LimitNoticeDue(app.userCommands.lines.size(), limitWarningShown)) {
        limitWarningShown = true;
        app.platform.ui.messageBox(LimitNoticeText, LimitNoticeTitle, MsgIcon::Information,
                                   MsgButtons::Ok);
    }
    const std::string line = builder->composeLine();
    int row = selectedRow();
    // An edited line whose row has gone (the list was rewritten meanwhile) is kept as a new one.
    if (builderMode == "ADD" || row < 0)
        insertLine(static_cast<int>(app.userCommands.lines.size()), line);
    else
        replaceLine(row, line);
}

void MenuBuilderPage::Impl::enableListButtons(bool enable) {
    list->setEnabled(enable);
    frmMenuBuilder1->setEnabled(enable);
    for (QPushButton* button : buttons)
        button->setEnabled(enable);
    if (app.state.cutBuffer.empty() && buttons[Paste]->isEnabledTo(&page))
        buttons[Paste]->setEnabled(false);
    window.setOkCancelEnabled(enable);
    for (int tab = 1; tab <= 3; ++tab)
        window.setTabEnabled(tab, enable);
}

MenuBuilderPage::MenuBuilderPage(Domira& app, WindowControls& window, QWidget* parent)
    : QWidget(parent), impl_(new Impl(app, window, *this)) {
    impl_->build();
}

MenuBuilderPage::~MenuBuilderPage() {
    // The children's handlers reach into impl_: they go first.
    qDeleteAll(findChildren<QObject*>(QString(), Qt::FindDirectChildrenOnly));
    delete impl_;
}

void MenuBuilderPage::windowOpening() {
    impl_->builder->setSliderMaximum(BrightnessMaximum(impl_->app.state.interfaceType));
    impl_->syncList();
    if (impl_->selectedRow() >= 0)
        impl_->loadSelectedLine();
}

void MenuBuilderPage::reloadList() {
    impl_->reloadList();
}

void MenuBuilderPage::syncList() {
    impl_->syncList();
}

void MenuBuilderPage::disableCommandBuilder() {
    impl_->builder->enableCommandBuilder(false);
}

} // namespace domira
