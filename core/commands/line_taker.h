#pragma once

#include <string>

namespace domira {

// Where a line the user chose goes: the command queue. False when it takes no more.
class LineTaker {
public:
    virtual ~LineTaker() = default;
    virtual bool take(std::string line) = 0;
};

} // namespace domira
