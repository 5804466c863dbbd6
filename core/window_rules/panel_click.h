#pragma once

#include <string>

namespace domira {

struct Domira;

// What a click on a status-bar panel means: decided by the first four characters of its text
// (letter case counts), not by the panel's number.
enum class PanelKind { Port, Clock, Other };

PanelKind ClassifyPanelText(const std::string& text);

// The user clicked panel 1, 2 or 3 of staStatus: the port's state, or an offer to refresh the
// clock display.
void StatusPanelClick(Domira& app, int panel);

} // namespace domira
