#pragma once

#include <algorithm>

// A configuration-window page on the fake platform: the engine world, a window double, and the
// one QApplication of the test program (offscreen).

#include "tests/core/engine/engine_world.h"

#include "core/window_rules/window_controls.h"
#include "ui/screen_units.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace domira::test {

inline QApplication& QtApp() {
    static int argc = 1;
    static char name[] = "domira-pages-test";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Never destroyed: Qt's test input devices outlive every static and would crash at exit
    // after the application had gone.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// What the pages do to the window around them.
class RecordingWindow : public WindowControls {
public:
    bool okCancel = true;
    std::array<bool, 4> tabs{true, true, true, true};
    std::vector<std::pair<int, int>> moves;

    void setOkCancelEnabled(bool on) override { okCancel = on; }
    void setTabEnabled(int index, bool on) override { tabs.at(static_cast<size_t>(index)) = on; }
    bool tabEnabled(int index) const override { return tabs.at(static_cast<size_t>(index)); }
    void moveWindow(int left, int top) override { moves.emplace_back(left, top); }
};

template <class Page> struct PageWorld : EngineWorld {
    RecordingWindow window;
    Page* page = nullptr;

    PageWorld() { QtApp(); }
    ~PageWorld() { delete page; }
    void makePage() {
        delete page;
        page = new Page(app, window);
    }
    template <class W> W* find(const QString& name) const {
        W* w = page->template findChild<W*>(name);
        if (!w)
            ADD_FAILURE() << "no control " << name.toStdString();
        return w;
    }
    std::vector<std::string> queue() const { return EngineWorld::queue(); }
};

// Every visible control lies inside its parent (below the title of a group box), overlaps no
// visible sibling, and has room for its text: what a cramped layout gets wrong first.
inline void ExpectTidyLayout(const QWidget* root) {
    const QList<QWidget*> all = root->findChildren<QWidget*>();
    for (const QWidget* w : all) {
        if (w->isHidden() || !w->parentWidget() || w->inherits("QMenu"))
            continue;
        const QString name = w->objectName();
        if (name.isEmpty())
            continue; // parts of a composite control
        const QRect parent = w->parentWidget()->rect();
        EXPECT_TRUE(parent.contains(w->geometry())) << name.toStdString() << " leaves its frame";
        if (auto* box = qobject_cast<const QGroupBox*>(w->parentWidget());
            box && !box->title().isEmpty()) {
            EXPECT_GE(w->y(), GroupBoxContents(box).top())
                << name.toStdString() << " sits on the title of " << box->title().toStdString();
        }
        for (const QWidget* other : all) {
            if (other == w || other->parentWidget() != w->parentWidget() || other->isHidden() ||
                other->objectName().isEmpty() || other->objectName() < name)
                continue;
            EXPECT_FALSE(w->geometry().intersects(other->geometry()))
                << name.toStdString() << " overlaps " << other->objectName().toStdString();
        }
        if (auto* b = qobject_cast<const QAbstractButton*>(w)) {
            const bool indicator = w->inherits("QCheckBox") || w->inherits("QRadioButton");
            const int needed = indicator ? b->sizeHint().width()
                                         : b->fontMetrics().horizontalAdvance(b->text()) + 4;
            EXPECT_LE(needed, w->width()) << name.toStdString() << " clips its caption";
        } else if (auto* l = qobject_cast<const QLabel*>(w); l && l->wordWrap()) {
            EXPECT_LE(l->heightForWidth(l->width()), l->height())
                << name.toStdString() << " clips its text";
        } else if (l) {
            // The widest of its lines, each on a line of its own.
            int widest = 0;
            for (const QString& line : l->text().split('\n'))
                widest = std::max(widest, l->fontMetrics().horizontalAdvance(line));
            EXPECT_LE(widest, l->contentsRect().width()) << name.toStdString() << " clips its text";
        }
    }
}

} // namespace domira::test
