/*
 * Checks what a screen reader gets from the configuration window, the tray menu and the list's
 * pop-up menu, and whether pages and texts fit at the run's font. The fixture starts the
 * application on a small settings file and opens the window. The tests then change state through
 * app.status, clicks and scroll bars, and read the result back through Qt's accessibility
 * interfaces or the widgets' geometry. A page has to be shown before it is walked or measured.
 */
#include "page_world.h"
#include "shell_world.h"

#include "core/window_rules/command_builder_rules.h"
#include "ui/menu_builder_page.h"
#include "ui/status_bar.h"

#include <QAccessible>
#include <QAction>
#include <QGroupBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <set>

namespace domira::test {
namespace {

// One accessible part copied out of the tree. The object is borrowed, ties the part back to its
// widget, and can be null for a part that has no QObject of its own.
struct Node {
    QAccessible::Role role;
    QString name, description;
    QObject* object;
};

// What a screen reader finds under `root`: the visible parts, depth first.
void Walk(QAccessibleInterface* iface, std::vector<Node>& found) {
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* child = iface->child(i);
        // An invisible child is skipped with everything beneath it, so the controls of a tab that
        // is not current do not turn up.
        if (!child || child->state().invisible)
            continue;
        found.push_back({child->role(), child->text(QAccessible::Name),
                         child->text(QAccessible::Description), child->object()});
        Walk(child, found);
    }
}

// The root itself is not in the result, only what lies under it. It must have an accessible
// interface, because Walk uses the pointer at once.
std::vector<Node> Visible(QObject* root) {
    std::vector<Node> found;
    Walk(QAccessible::queryAccessibleInterface(root), found);
    return found;
}

// Each test builds its own shell, application and settings folder, but the QApplication is shared
// by the whole program, so application-wide changes would reach later tests.
struct WindowWorld : ShellWorld, ::testing::Test {
    WindowWorld() {
        // The tray menu test expects these two commands, word for word, as its first entries.
        start("[Domira]\nInterface=CM11A\n[USER X-10 COMMANDS]\nCommand1=Hall dimmer~A~ 3~DIM~8\n"
              "Command2=Porch~B~ 1~ON\n");
        window().configure();
    }
    // Hidden here because this body runs before the base's members, the shell and the application
    // among them, are destroyed.
    ~WindowWorld() override { window().hide(); }
    QTabWidget& tabs() { return *window().tabs(); }
    // A miss is recorded without ending the test, since a fatal assertion cannot be used in a
    // function that returns a value. The caller still gets null.
    template <class W> W* find(const QString& name) {
        W* w = window().findChild<W*>(name);
        if (!w)
            ADD_FAILURE() << "no control " << name.toStdString();
        return w;
    }
    void showPage(int index) {
        tabs().setCurrentIndex(index);
        // Handles the pending show and layout events, so that visibility and geometry read
        // afterwards are those of the new page.
        QApplication::processEvents();
    }
    void pressNew() {
        showPage(0);
        // click() emits its signal at once, so directly connected slots have run on return. Unlike
        // showPage, no events are processed afterwards.
        find<QPushButton>("cmdMenuBuilder0")->click();
    }
};

using Access = WindowWorld;

TEST_F(Access, EveryControlOnEveryPageHasANameAndADescription) {
    // A panel's accessible name is its current text, so panel 1 is given one before the walk.
    app.status.setPanel(1, "Porch~B~ 1~ON completed rc=0");
    for (int page = 0; page < 4; ++page) {
        showPage(page);
        // The walk starts at the window, so what lies outside the tabs is checked again with each
        // page.
        for (const Node& n : Visible(&window())) {
            auto* w = qobject_cast<QWidget*>(n.object);
            // Our own controls carry object names; the rest are parts of Qt's composites.
            if (!w || w->objectName().isEmpty() || w->objectName().startsWith("qt_"))
                continue;
            EXPECT_FALSE(n.name.trimmed().isEmpty())
                << "page " << page << ": " << w->objectName().toStdString() << " has no name";
            // A description is asked only of these kinds of widget. inherits() also accepts
            // subclasses, so a QPushButton counts as a QAbstractButton.
            if (w->inherits("QAbstractButton") || w->inherits("QAbstractSlider") ||
                w->inherits("QGroupBox") || w->inherits("QAbstractItemView") ||
                w->inherits("QLineEdit")) {
                EXPECT_FALSE(n.description.isEmpty())
                    << "page " << page << ": " << w->objectName().toStdString()
                    << " has no description";
            }
        }
    }
}

TEST_F(Access, TheListAndTheFramesAreNamedByWhatTheyHold) {
    pressNew();
    // A set makes the order of the frames irrelevant, but two frames of the same name would count
    // as one. The comparison below is exact, so an added frame fails it too.
    std::set<QString> frames;
    QString list, house, unit;
    for (const Node& n : Visible(window().menuBuilderPage())) {
        if (n.role == QAccessible::Grouping)
            frames.insert(n.name);
        // Matched by object, since the accessible name is the very thing under test.
        if (n.object == find<QListWidget>("userCommands"))
            list = n.name;
        if (n.object == find<QScrollBar>("vslCB0"))
            house = n.name;
        if (n.object == find<QScrollBar>("vslCB1"))
            unit = n.name;
    }
    EXPECT_EQ(frames, (std::set<QString>{"Command Builder", "House", "Unit", "X-10 Command",
                                         "Brightness", "Description", "List buttons"}));
    EXPECT_EQ(list, "User commands");
    // The bars say the letter and the number, not the value behind them (15 for "A").
    EXPECT_EQ(house, "House A");
    EXPECT_EQ(unit, "Unit 1");
    // The letters run backwards along the bar: 15 is A, so 0 is P. The name must follow at once,
    // with no events processed in between.
    find<QScrollBar>("vslCB0")->setValue(0);
    EXPECT_EQ(find<QScrollBar>("vslCB0")->accessibleName(), "House P");
}

TEST_F(Access, StatusPanelsReadAsTheirCurrentText) {
    StatusBar& bar = *window().statusBar();
    app.status.setPanel(1, "Hall dimmer~A~ 3~DIM~8 completed rc=0");
    app.status.setPanel(2, "CM11A Clock: 12:05 AM");
    // Panels count from 1. Panel 3 is given no text here and is compared with whatever it holds.
    for (int n = 1; n <= 3; ++n) {
        QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(bar.panel(n));
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->text(QAccessible::Name), bar.panelText(n)) << n;
        EXPECT_FALSE(panel->text(QAccessible::Description).isEmpty()) << n;
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&bar)->text(QAccessible::Name), "Status bar");
}

TEST_F(Access, TheTrayMenuAndThePopUpAreNamedMenus) {
    struct Row {
        QMenu* menu;
        QString name;
        std::vector<QString> entries;
    };
    const std::vector<Row> rows = {
        {&tray().menu(),
         "Domira",
         {"Hall dimmer~A~ 3~DIM~8", "Porch~B~ 1~ON", "Synchronize Clocks", "Configure", "Suspend",
          "Unload"}},
        {window().menuBuilderPage()->findChild<QMenu*>("mnuListPopup"),
         "User command actions",
         {"Edit", "Cut", "Paste", "Test"}},
    };
    for (const Row& r : rows) {
        ASSERT_NE(r.menu, nullptr);
        QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(r.menu);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->role(), QAccessible::PopupMenu);
        EXPECT_EQ(menu->text(QAccessible::Name), r.name);
        std::vector<QString> entries;
        // Separators are children of the menu as well, so they are left out. The remaining entries
        // must match in order, not just in content.
        for (int i = 0; i < menu->childCount(); ++i)
            if (menu->child(i)->role() != QAccessible::Separator)
                entries.push_back(menu->child(i)->text(QAccessible::Name));
        EXPECT_EQ(entries, r.entries) << r.name.toStdString();
    }
}

TEST_F(Access, ALongOutcomeKeepsItsResultCodeAndTheTipHoldsTheWholeText) {
    // Meant to be too wide for the panel; the first check below fails if it fits.
    const QString whole = "Hall dimmer by the front stairs~A~ 3~DIM~8 completed rc=99";
    app.status.setPanel(1, whole.toStdString());
    StatusPanel* panel = window().statusBar()->panel(1);
    const QString shown = panel->shownText();
    EXPECT_NE(shown, whole);
    EXPECT_TRUE(shown.startsWith("Hall")) << shown.toStdString();
    // The cut must spare both ends: the start tells which command it was, the end carries the
    // result code.
    EXPECT_TRUE(shown.endsWith("~DIM~8 completed rc=99")) << shown.toStdString();
    EXPECT_LE(panel->fontMetrics().horizontalAdvance(shown), panel->contentsRect().width());
    EXPECT_EQ(panel->toolTip(), whole);
    // A text that fits is shown whole, and the tip must be emptied again, or it would still hold
    // the long text before it.
    app.status.setPanel(1, "Lamp~A~1~ON completed rc=0");
    EXPECT_EQ(panel->shownText(), "Lamp~A~1~ON completed rc=0");
    EXPECT_EQ(panel->toolTip(), "");
}

// The pages at this run's scale and font: each inside the area its tab gives it, and tidy.
using WindowLayout = WindowWorld;

TEST_F(WindowLayout, EveryPageFitsItsTabAreaAndIsTidy) {
    for (int page = 0; page < 4; ++page) {
        SCOPED_TRACE(page);
        showPage(page);
        QWidget* shown = tabs().currentWidget();
        // geometry() is in the parent's coordinates, so it is compared with the parent's rect(),
        // which starts at 0,0.
        const QRect area = shown->parentWidget()->rect();
        EXPECT_TRUE(area.contains(shown->geometry()))
            << shown->width() << "x" << shown->height() << " in " << area.width() << "x"
            << area.height();
        ExpectTidyLayout(shown);
    }
    // The builder is opened by a click and not by a tab index, so the loop above does not cover
    // it.
    pressNew();
    QWidget* builder = window().menuBuilderPage();
    EXPECT_TRUE(builder->parentWidget()->rect().contains(builder->geometry()));
    ExpectTidyLayout(builder);
}

TEST_F(WindowLayout, TheWindowsButtonsAndPanelsHoldTheirText) {
    for (int i = 0; i < 3; ++i) {
        QPushButton* b = window().button(i);
        EXPECT_GE(b->width(), b->sizeHint().width()) << i;
        // A button needs 4 pixels beyond the font's line height: with a line of 16 pixels, at
        // least 20.
        EXPECT_GE(b->height(), b->fontMetrics().height() + 4) << i;
    }
    for (int n = 1; n <= 3; ++n) {
        StatusPanel* panel = window().statusBar()->panel(n);
        // contentsRect() leaves out the frame, so this is the height that remains for the text.
        EXPECT_GE(panel->contentsRect().height(), panel->fontMetrics().height()) << n;
    }
    EXPECT_GE(tabs().tabBar()->height(), tabs().tabBar()->fontMetrics().height());
}

} // namespace
} // namespace domira::test
