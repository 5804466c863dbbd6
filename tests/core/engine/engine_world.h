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
    // Thrown by the next send, as a serial-layer failure.
    int throwOnSend = 0;
    // Thrown by the next interface clock setting, which lets its failures through.
    int throwOnSync = 0;
    bool syncFlagSeen = false;
    // Thrown by every waiting count, as by a port that is not open or whose device vanished.
    int throwOnWaiting = 0;

    void CommPort_OPEN() override {
        calls.push_back("open");
        open = true;
    }
    void CommPort_CLOSE() override {
        calls.push_back("close");
        open = false;
    }
    bool portOpen() override { return open; }
    int waitingCount() override {
        if (throwOnWaiting)
            throw RunError(throwOnWaiting, "Device error");
        return waiting;
    }
    void Process_INBOUND() override {
        calls.push_back("inbound");
        if (waiting > 0)
            --waiting;
    }
    void CP290_Send_Direct(int16_t& rc, int16_t h, int16_t u, int16_t c, int16_t l) override {
        send("cp290", rc, h, u, c, l);
    }
    void CM11A_Send_Direct(int16_t& rc, int16_t h, int16_t u, int16_t c, int16_t l) override {
        send("cm11a", rc, h, u, c, l);
    }
    void CP290_Get_Base_House_Code(int16_t& rc, bool sync, int16_t&, int16_t&, int16_t&) override {
        calls.push_back("cp290 clock");
        syncFlagSeen = sync;
        rc = clockRc;
    }
    void CM11A_Status_Request(int16_t& rc, bool sync, int16_t&, int16_t&) override {
        calls.push_back("cm11a status");
        syncFlagSeen = sync;
        rc = clockRc;
    }
    void CommPort_CLOCK_REFRESH(int16_t& rc) override {
        calls.push_back("refresh");
        rc = clockRc;
    }
    void CommPort_CLOCK_SYNC(int16_t& rc) override {
        calls.push_back("sync");
        if (throwOnSync) {
            int n = throwOnSync;
            throwOnSync = 0;
            throw RunError(n, "Device error");
        }
        rc = clockRc;
    }

private:
    void send(const char* driver, int16_t& rc, int16_t h, int16_t u, int16_t c, int16_t l) {
        calls.push_back(std::string(driver) + " " + std::to_string(h) + " " + std::to_string(u) +
                        " " + std::to_string(c) + " " + std::to_string(l));
        if (duringSend)
            duringSend();
        if (throwOnSend) {
            int n = throwOnSend;
            throwOnSend = 0;
            throw RunError(n, "Device error");
        }
        rc = sendRc;
    }
};

// The engine on a virtual platform, defaults set and the service loop wired, not yet started.
struct EngineWorld {
    fake::FakeWorld world;
    fake::FakeUi ui;
    fake::UnusedSerial serial;
    Platform platform{world, world, world, serial, ui, world};
    Domira app{platform};
    RecordingOps ops;

    EngineWorld() {
        app.ops = &ops;
        Set_Defaults(app.state, "/nonexistent/domira/");
        DeriveWaits(app.state);
        INIT_House_Array(app.HouseCodeTable);
        app.Timer1->onTick = [this] { Timer1_Tick(app); };
        app.Timer2->onTick = [this] { Timer2_Tick(app); };
    }

    // Waits like a driver: pumps events for `ms` of virtual time.
    void replyWait(int ms) {
        int64_t end = world.nowMs() + ms;
        while (world.nowMs() < end)
            world.waitForEvents(static_cast<int>(end - world.nowMs()));
    }
    std::vector<std::string> queue() const {
        std::vector<std::string> lines;
        for (size_t i = 0; i < app.lstCommandStack.size(); ++i)
            lines.push_back(app.lstCommandStack.at(i));
        return lines;
    }
};

} // namespace domira::test
