#pragma once

#include "core/mqtt/module_view.h"

#include <optional>
#include <string>

namespace domira::mqtt {

// The bridge's topics under its base topic; A1 is written A/1.
class Topics {
public:
    explicit Topics(std::string base) : base_(std::move(base)) {}

    const std::string& base() const { return base_; }
    std::string status() const { return base_ + "/status"; }
    // Online while the X10 interface answers, offline after it failed to.
    std::string interface() const { return base_ + "/interface"; }
    std::string command() const { return base_ + "/command"; }
    std::string result() const { return base_ + "/result"; }
    std::string set(X10Address a) const { return module(a) + "/set"; }
    std::string state(X10Address a) const { return module(a) + "/state"; }
    std::string event(X10Address a) const { return module(a) + "/event"; }
    std::string houseEvent(char house) const { return base_ + "/x10/" + house + "/event"; }
    // A security device's topics by its address ("S3F"): state, battery, event.
    std::string rf(const std::string& address, const char* leaf) const {
        return base_ + "/rf/" + address + "/" + leaf;
    }
    // Subscription filter of every set topic.
    std::string allSets() const { return base_ + "/x10/+/+/set"; }

    // The address of a set topic; nothing for any other topic, a bad house or unit among them.
    std::optional<X10Address> parseSet(const std::string& topic) const;

private:
    std::string module(X10Address a) const {
        return base_ + "/x10/" + a.house + "/" + std::to_string(a.unit);
    }
    std::string base_;
};

} // namespace domira::mqtt
