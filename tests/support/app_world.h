#pragma once

#include "core/engine/domira.h"
#include "platform/fake/fake_ui.h"
#include "platform/fake/fake_world.h"
#include "platform/fake/unused_serial.h"
#include "platform/platform.h"
#include "platform/serial_port.h"

#include <string>
#include <vector>

namespace domira::test {

// The lines waiting in the queue, oldest first.
inline std::vector<std::string> QueuedLines(const CommandQueue& queue) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < queue.size(); ++i)
        lines.push_back(queue.at(i));
    return lines;
}

// A main window on fakes.
struct AppWorld {
    fake::FakeWorld world;
    fake::UnusedSerial serial;
    fake::FakeUi ui;
    LinkTable links{linkname::Serial, serial};
    Platform platform{world, world, world, links, ui, world};
    Domira app{platform};
};

} // namespace domira::test
