/*
 * Sets the texts a screen reader announces for a control, and keeps the Tab stop of a radio group
 * on its checked button, once when the group is wired up and again after each toggle.
 */
#include "ui/keyboard_access.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QWidget>

namespace domira {

void Describe(QWidget* control, const QString& name, const QString& description) {
    if (!name.isEmpty())
        control->setAccessibleName(name);
    control->setAccessibleDescription(description);
}

namespace {

void FollowCheckedOption(QButtonGroup* group) {
    const QList<QAbstractButton*> buttons = group->buttons();
    QAbstractButton* checked = group->checkedButton();
    for (QAbstractButton* b : buttons) {
        // Without a checked one the first stays in the Tab chain.
        const bool stop = checked ? b == checked : b == buttons.first();
        b->setFocusPolicy(stop ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

} // namespace

void TabToCheckedOption(QButtonGroup* group) {
    FollowCheckedOption(group);
    // The group is both sender and context, so the connection ends with it and the captured
    // pointer cannot dangle.
    QObject::connect(group, &QButtonGroup::buttonToggled, group,
                     [group](QAbstractButton*, bool) { FollowCheckedOption(group); });
}

} // namespace domira
