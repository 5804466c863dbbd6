#pragma once

#include "core/drivers/serial/serial_session.h"
#include "core/engine/domira.h"
#include "core/settings/state.h"
#include "core/x10/code_tables.h"
#include "platform/fake/fake_serial.h"
#include "platform/fake/fake_ui.h"
#include "platform/fake/fake_world.h"
#include "tests/support/app_world.h"
#include "tests/support/driver_access.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace domira::test {

// Keeps every text a status panel took, so a test sees the texts shown on the way.
class PanelRecordingUi : public fake::FakeUi {
public:
    std::vector<std::pair<int, std::string>> panelTexts;
    void panelChanged(int panel, const std::string& text) override {
        panelTexts.emplace_back(panel, text);
    }
    std::vector<std::string> textsOf(int panel) const {
        std::vector<std::string> texts;
        for (const auto& [p, t] : panelTexts)
            if (p == panel)
                texts.push_back(t);
        return texts;
    }
};

// The real serial link and drivers on a scripted serial device and a virtual clock, with the
// port already open so that bytes the interface sends are kept.
struct MonitorWorld {
    fake::FakeWorld world;
    PanelRecordingUi ui;
    fake::FakeSerial serial{world};
    LinkTable links{linkname::Serial, serial};
    Platform platform{world, world, world, links, ui, world};
    Domira app{platform};

    explicit MonitorWorld(int interfaceType = CM11A) {
        SetDefaults(app.state, "/nonexistent/domira/");
        DeriveWaits(app.state);
        app.state.interfaceType = interfaceType;
        app.state.monopolizeCommPort = true;
        app.state.logIncomingTransmissions = true;
        Session(app).open();
        serial.clearWritten();
        ui.panelTexts.clear();
    }

    // Bytes the interface sent before the call: waiting when it starts.
    void waiting(std::vector<uint8_t> bytes) {
        serial.arrive(std::move(bytes));
        world.advance(0);
    }
    // The text of log line i without its time stamp ("mm/dd hh:mm:ss").
    std::string logged(size_t i = 0) const {
        const auto& lines = app.transmissionLog.lines();
        return i < lines.size() ? lines[i].substr(14) : std::string("<no line>");
    }
    int writtenCount(uint8_t byte) const {
        auto bytes = serial.writtenBytes();
        return static_cast<int>(std::count(bytes.begin(), bytes.end(), byte));
    }
    std::vector<std::string> queue() const { return QueuedLines(app.commandQueue); }
};

} // namespace domira::test
