#pragma once

#include "core/engine/domira.h"
#include "core/engine/interface_ops.h"
#include "core/engine/service_loop.h"
#include "core/engine/startup.h"
#include "core/x10/code_tables.h"
#include "platform/fake/fake_ui.h"
#include "platform/fake/fake_world.h"
#include "platform/fake/unused_serial.h"
#include "platform/run_error.h"
#include "tests/support/app_world.h"

#include <functional>
#include <string>
#include <vector>

namespace domira::test {

// Records the interface operations the engine asks for and answers with scripted results.
class RecordingOps : public InterfaceOps {
public:
    std::vector<std::string> calls;
    int16_t sendRc = 0, clockRc = 0;
    int waiting = 0;
    bool open = false;
    // Runs inside every send, as a driver's reply wait would.
    std::function<void()> duringSend;
    // Serving takes no byte (as when a port problem keeps the monitor from reading).
    bool incomingStuck = false;
    // Runs inside every serving of incoming traffic, which waits for the rest of its bytes.
    std::function<void()> duringIncoming;
    // Thrown by the next send, as a serial-layer failure.
    int throwOnSend = 0;
    // Thrown by the next interface clock setting, which lets its failures through.
    int throwOnSync = 0;
    bool syncFlagSeen = false;
    // Thrown by every waiting count, as by a port that is not open or whose device vanished.
    int throwOnWaiting = 0;

    void OpenPort() override {
        calls.push_back("open");
        open = true;
    }
    void ClosePort() override {
        calls.push_back("close");
        open = false;
    }
    bool portOpen() override { return open; }
    int waitingCount() override {
        if (throwOnWaiting)
            throw RunError(throwOnWaiting, "Device error");
        return waiting;
    }
    void ServeIncoming() override {
        calls.push_back("inbound");
        if (waiting > 0 && !incomingStuck)
            --waiting;
        if (duringIncoming)
            duringIncoming();
    }
    int16_t Cp290Send(int16_t h, int16_t u, int16_t c, int16_t l) override {
        return send("cp290", h, u, c, l);
    }
    int16_t Cm11aSend(int16_t h, int16_t u, int16_t c, int16_t l) override {
        return send("cm11a", h, u, c, l);
    }
    int16_t Cp290ReadStatus(bool sync, int16_t&, int16_t&, int16_t&) override {
        calls.push_back("cp290 clock");
        syncFlagSeen = sync;
        return clockRc;
    }
    int16_t Cm11aReadStatus(bool sync, int16_t&, int16_t&) override {
        calls.push_back("cm11a status");
        syncFlagSeen = sync;
        return clockRc;
    }
    int16_t RefreshInterfaceClock() override {
        calls.push_back("refresh");
        return clockRc;
    }
    int16_t SyncInterfaceClock() override {
        calls.push_back("sync");
        if (throwOnSync) {
            int n = throwOnSync;
            throwOnSync = 0;
            throw RunError(n, "Device error");
        }
        return clockRc;
    }

private:
    int16_t send(const char* driver, int16_t h, int16_t u, int16_t c, int16_t l) {
        calls.push_back(std::string(driver) + " " + std::to_string(h) + " " + std::to_string(u) +
                        " " + std::to_string(c) + " " + std::to_string(l));
        if (duringSend)
            duringSend();
        if (throwOnSend) {
            int n = throwOnSend;
            throwOnSend = 0;
            throw RunError(n, "Device error");
        }
        return sendRc;
    }
};

// The engine on a virtual platform, defaults set and the service loop wired, not yet started.
struct EngineWorld : AppWorld {
    RecordingOps ops;

    EngineWorld() {
        app.ops = &ops;
        SetDefaults(app.state, "/nonexistent/domira/");
        DeriveWaits(app.state);
        // One line per period, as the loop paces them without prompt starts; the tests of
        // prompt starts switch them on.
        app.state.PromptStart = false;
        FillHouseCodeTable(app.link.houseCodes);
        app.exitTimer->onTick = [this] { ExitTimerTick(app); };
        app.serviceLoop.onTick = [this](TickKind kind) { ServiceTick(app, kind); };
    }

    // Waits like a driver: pumps events for `ms` of virtual time.
    void replyWait(int ms) {
        int64_t end = world.nowMs() + ms;
        while (world.nowMs() < end)
            world.waitForEvents(static_cast<int>(end - world.nowMs()));
    }
    std::vector<std::string> queue() const { return QueuedLines(app.commandQueue); }
};

} // namespace domira::test
