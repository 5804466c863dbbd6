#pragma once

#include "core/drivers/cm11a/cm11a_interface.h"
#include "core/drivers/cp290/cp290_interface.h"
#include "core/drivers/x10_interface.h"
#include "core/engine/domira.h"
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
struct RecordingOps {
    std::vector<std::string> calls;
    Result sendRc = Ok, clockRc = Ok;
    int waiting = 0;
    bool open = false;
    bool failOpen = false; // open() leaves the port closed, as a missing device does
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
    // Closing the port throws (a device gone).
    bool failClose = false;
};

// An interface of any model that keeps its calls in a RecordingOps.
class RecordingInterface : public X10Interface {
public:
    RecordingInterface(const InterfaceTraits& traits, RecordingOps& ops, InterfaceMemory& memory)
        : X10Interface(traits), ops_(ops), memory_(memory) {}

    void open() override {
        ops_.calls.push_back("open");
        ops_.open = !ops_.failOpen;
    }
    void close() override {
        if (ops_.failClose)
            throw RunError(errnum::DeviceLost, "Device gone");
        ops_.calls.push_back("close");
        ops_.open = false;
    }
    bool isOpen() override { return ops_.open; }
    int waitingCount() override {
        if (ops_.throwOnWaiting)
            throw RunError(ops_.throwOnWaiting, "Device error");
        return ops_.waiting;
    }
    int portError() const override { return memory_.portError; }
    void clearPortError() override { memory_.portError = 0; }
    std::string serveIncoming() override {
        ops_.calls.push_back("inbound");
        if (ops_.waiting > 0 && !ops_.incomingStuck)
            --ops_.waiting;
        if (ops_.duringIncoming)
            ops_.duringIncoming();
        return {};
    }
    Result send(const X10Command& c) override {
        ops_.calls.push_back((traits().commands == CommandSet::Cp290 ? "cp290 " : "cm11a ") +
                             std::to_string(c.house) + " " + std::to_string(c.unit) + " " +
                             std::to_string(c.function) + " " + std::to_string(c.level));
        if (ops_.duringSend)
            ops_.duringSend();
        if (ops_.throwOnSend) {
            int n = ops_.throwOnSend;
            ops_.throwOnSend = 0;
            throw RunError(n, "Device error");
        }
        // As a driver does, what a command performed put on the line is told.
        if (ops_.sendRc == Ok && events.sent)
            for (const PowerLineEvent& e :
                 traits().commands == CommandSet::Cp290 ? Cp290SentEvents(c) : Cm11aSentEvents(c))
                events.sent(e);
        return ops_.sendRc;
    }
    // A reading for the PC clock is the driver's status call; any other is the clock refresh.
    ClockReading readClock(bool setPcClock) override {
        if (!setPcClock)
            ops_.calls.push_back("refresh");
        else
            ops_.calls.push_back(traits().kind == CP290 ? "cp290 clock" : "cm11a status");
        ops_.syncFlagSeen = setPcClock;
        return ClockReading{ops_.clockRc};
    }
    bool learntFromStatus() const override { return memory_.monitoredHouseCode != -1; }
    Result setClock() override {
        ops_.calls.push_back("sync");
        if (ops_.throwOnSync) {
            int n = ops_.throwOnSync;
            ops_.throwOnSync = 0;
            throw RunError(n, "Device error");
        }
        return ops_.clockRc;
    }

private:
    RecordingOps& ops_;
    InterfaceMemory& memory_;
};

// The application's interfaces, of whatever model, record into ops.
inline void RecordInterfaceCalls(Domira& app, RecordingOps& ops) {
    app.makeInterface = [&ops](const InterfaceTraits& traits, const DriverContext& context) {
        return std::make_unique<RecordingInterface>(traits, ops, context.memory);
    };
}

// The engine on a virtual platform, defaults set and the service loop wired, not yet started.
struct EngineWorld : AppWorld {
    RecordingOps ops;

    EngineWorld() {
        RecordInterfaceCalls(app, ops);
        SetDefaults(app.state, "/nonexistent/domira/");
        DeriveWaits(app.state);
        // One line per period, as the loop paces them without prompt starts; the tests of
        // prompt starts switch them on.
        app.state.promptStart = false;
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
