#pragma once

#include <string>

namespace domira {

// One running Domira per settings file, with a bus or without: the folder that holds the file is
// locked for as long as the process lives (the lock goes with it, also after a kill), so a second
// instance cannot save over the first one's settings and states.
class InstanceLock {
public:
    // Locks the folder of settingsPath; false (and why in problem()) when another process holds it.
    bool take(const std::string& settingsPath);
    const std::string& problem() const { return problem_; }
    ~InstanceLock();

private:
    int fd_ = -1;
    std::string problem_;
};

} // namespace domira
