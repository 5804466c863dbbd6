#pragma once

#include "core/engine/domira.h"
#include "platform/fake/fake_ui.h"
#include "platform/fake/fake_world.h"
#include "platform/fake/unused_serial.h"
#include "platform/platform.h"
#include "platform/serial_port.h"

namespace domira::test {

// A main window on fakes.
struct AppWorld {
    fake::FakeWorld world;
    fake::UnusedSerial serial;
    fake::FakeUi ui;
    Platform platform{world, world, world, serial, ui, world};
    Domira app{platform};
};

} // namespace domira::test
