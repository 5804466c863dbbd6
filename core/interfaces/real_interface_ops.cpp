/*
 * Joins the InterfaceOps interface to the functions that work on the real serial port. RealOps
 * keeps no state but a reference to the application, which it hands to each function it calls;
 * results and reference parameters pass through unchanged, and so do exceptions.
 */
#include "core/interfaces/real_interface_ops.h"

#include "core/engine/domira.h"
#include "core/interfaces/clock_ops.h"
#include "core/interfaces/cm11a_driver.h"
#include "core/interfaces/cp290_driver.h"
#include "core/interfaces/incoming_monitor.h"
#include "core/interfaces/serial_link.h"

namespace domira {

namespace {

// Forwards every operation to the serial link, the drivers, the monitor and the clock operations.
class RealOps : public InterfaceOps {
public:
    explicit RealOps(Domira& app) : app_(app) {}
    // The namespace prefix is needed here and below: inside the class the plain name finds the
    // member, which hides the free function of the same name.
    void OpenPort() override { domira::OpenPort(app_); }
    void ClosePort() override { domira::ClosePort(app_); }
    bool portOpen() override { return app_.platform.serial.isOpen(); }
    int waitingCount() override { return app_.platform.serial.waitingCount(); }
    void ServeIncoming() override { domira::ServeIncoming(app_); }
    int16_t Cp290Send(int16_t house, int16_t unit, int16_t cmd, int16_t level) override {
        return domira::Cp290Send(app_, house, unit, cmd, level);
    }
    int16_t Cm11aSend(int16_t house, int16_t unit, int16_t cmd, int16_t level) override {
        return domira::Cm11aSend(app_, house, unit, cmd, level);
    }
    int16_t Cp290ReadStatus(bool setPcClock, int16_t& dayOfWeek, int16_t& hours,
                            int16_t& minutes) override {
        return domira::Cp290ReadStatus(app_, setPcClock, dayOfWeek, hours, minutes);
    }
    int16_t Cm11aReadStatus(bool setPcClock, int16_t& hours, int16_t& minutes) override {
        return domira::Cm11aReadStatus(app_, setPcClock, hours, minutes);
    }
    int16_t RefreshInterfaceClock() override { return domira::RefreshInterfaceClock(app_); }
    int16_t SyncInterfaceClock() override { return domira::SyncInterfaceClock(app_); }

private:
    // Not owned: the application must outlive this object, also when the caller of
    // MakeRealInterfaceOps holds it through the returned pointer.
    Domira& app_;
};

} // namespace

std::unique_ptr<InterfaceOps> MakeRealInterfaceOps(Domira& app) {
    return std::make_unique<RealOps>(app);
}

} // namespace domira
