#pragma once

#include "core/engine/domira.h"
#include "core/x10/code_tables.h"
#include "platform/fake/fake_serial.h"
#include "platform/fake/fake_ui.h"
#include "platform/fake/fake_world.h"

namespace domira::fuzz {

// One virtual Domira per input: no real time passes, no real port is touched.
struct World {
    fake::FakeWorld world;
    fake::FakeUi ui;
    fake::FakeSerial serial{world};
    LinkTable links{linkname::Serial, serial};
    Platform platform{world, world, world, links, ui, world};
    Domira app{platform};

    World() {
        SetDefaults(app.state, "/nonexistent/");
        app.state.waitTime = 2;
        DeriveWaits(app.state);
    }
};

} // namespace domira::fuzz
