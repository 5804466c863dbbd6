#pragma once

#include "core/engine/command_processor.h"
#include "core/engine/domira.h"
#include "platform/fake/fake_ui.h"
#include "platform/fake/fake_world.h"
#include "platform/fake/unused_serial.h"
#include "platform/platform.h"
#include "platform/serial_port.h"

#include <string>
#include <vector>

namespace domira::test {

// A queued line as the tests write it: "DDE=" before a line from the bus, "MQTT=" before one
// from MQTT.
inline std::string QueueText(const QueuedLine& line) {
    switch (line.source) {
    case CommandSource::Bus:
        return "DDE=" + line.text;
    case CommandSource::Mqtt:
        return "MQTT=" + line.text;
    case CommandSource::Web:
        return "WEB=" + line.text;
    case CommandSource::Schedule:
        return "SCHEDULE(" + line.origin + ")=" + line.text;
    case CommandSource::Program:
        break;
    }
    return line.text;
}
inline QueuedLine FromQueueText(std::string text) {
    for (auto [prefix, source] :
         {std::pair{"DDE=", CommandSource::Bus}, std::pair{"MQTT=", CommandSource::Mqtt},
          std::pair{"WEB=", CommandSource::Web}})
        if (text.starts_with(prefix))
            return QueuedLine{text.substr(std::string(prefix).size()), source, {}};
    return QueuedLine{std::move(text), CommandSource::Program, {}};
}
inline void ProcessCommand(Domira& app, const std::string& text) {
    domira::ProcessCommand(app, FromQueueText(text));
}

// The lines waiting in the queue, oldest first.
inline std::vector<std::string> QueuedLines(const CommandQueue& queue) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < queue.size(); ++i)
        lines.push_back(QueueText(queue.at(i)));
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
