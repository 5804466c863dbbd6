#pragma once

#include <QString>

class QButtonGroup;
class QWidget;

namespace domira {

// The name a screen reader says for the control, and what it is for. An empty name keeps the
// one the control has (its caption).
void Describe(QWidget* control, const QString& name, const QString& description);

// Tab reaches a group of option buttons at its checked one; the arrow keys move within it.
void TabToCheckedOption(QButtonGroup* group);

} // namespace domira
