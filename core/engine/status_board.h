#pragma once

#include "platform/ui_sink.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace domira {

// The three status-bar panels and the status label that other programs read; every change goes
// to the windows first, then to the label's observers (the command interface's data link).
class StatusBoard {
public:
    explicit StatusBoard(UiSink& ui) : ui_(ui) {}

    // Panels 1 to 3; any other number is ignored.
    void setPanel(int panel, std::string text);
    const std::string& panel(int panel) const { return panels_.at(panel - 1); }

    void setLabel(std::string text);
    const std::string& label() const { return label_; }
    void observeLabel(std::function<void(const std::string&)> observer) {
        labelObservers_.push_back(std::move(observer));
    }

    // Why the latest command failed, as the log told it (the port and the system's words): set
    // just before each command's outcome reaches the label, empty for one with nothing to add.
    // Callers that see a failure in the label read it there.
    void setReason(std::string text) {
        reason_ = std::move(text);
        for (const auto& observer : reasonObservers_)
            observer(reason_);
    }
    const std::string& reason() const { return reason_; }
    void observeReason(std::function<void(const std::string&)> observer) {
        reasonObservers_.push_back(std::move(observer));
    }

    // Why the queue is held, so that commands wait ("paused: the Options page is open on the
    // desktop"); empty while it runs. Told only when it changes.
    void setHeld(std::string text) {
        if (text == held_)
            return;
        held_ = std::move(text);
        for (const auto& observer : heldObservers_)
            observer(held_);
    }
    const std::string& held() const { return held_; }
    void observeHeld(std::function<void(const std::string&)> observer) {
        heldObservers_.push_back(std::move(observer));
    }

    // The power line as it happens: direction "sent" for each command performed, "heard" for
    // each decoded incoming transmission, with the text the label shows for it.
    void reportTraffic(const std::string& direction, const std::string& text) {
        for (const auto& observer : trafficObservers_)
            observer(direction, text);
    }
    void observeTraffic(std::function<void(const std::string&, const std::string&)> observer) {
        trafficObservers_.push_back(std::move(observer));
    }

private:
    UiSink& ui_;
    std::array<std::string, 3> panels_{"", "Interface Time:", "Comm 1"};
    std::string label_;
    std::string reason_;
    std::string held_;
    std::vector<std::function<void(const std::string&)>> reasonObservers_;
    std::vector<std::function<void(const std::string&)>> heldObservers_;
    std::vector<std::function<void(const std::string&)>> labelObservers_;
    std::vector<std::function<void(const std::string&, const std::string&)>> trafficObservers_;
};

} // namespace domira
