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
    void CommPort_OPEN() override { domira::CommPort_OPEN(app_); }
    void CommPort_CLOSE() override { domira::CommPort_CLOSE(app_); }
    bool portOpen() override { return app_.platform.serial.isOpen(); }
    int waitingCount() override { return app_.platform.serial.waitingCount(); }
    void Process_INBOUND() override { domira::Process_INBOUND(app_); }
    void CP290_Send_Direct(int16_t& rc, int16_t House, int16_t Unit, int16_t Cmd,
                           int16_t Level) override {
        domira::CP290_Send_Direct(app_, rc, House, Unit, Cmd, Level);
    }
    void CM11A_Send_Direct(int16_t& rc, int16_t House, int16_t Unit, int16_t Cmd,
                           int16_t Level) override {
        domira::CM11A_Send_Direct(app_, rc, House, Unit, Cmd, Level);
    }
    void CP290_Get_Base_House_Code(int16_t& rc, bool SyncFlag, int16_t& DayOfWeek, int16_t& Hours,
                                   int16_t& Minutes) override {
        domira::CP290_Get_Base_House_Code(app_, rc, SyncFlag, DayOfWeek, Hours, Minutes);
    }
    void CM11A_Status_Request(int16_t& rc, bool SyncFlag, int16_t& Hours,
                              int16_t& Minutes) override {
        domira::CM11A_Status_Request(app_, rc, SyncFlag, Hours, Minutes);
    }
    void CommPort_CLOCK_REFRESH(int16_t& rc) override { domira::CommPort_CLOCK_REFRESH(app_, rc); }
    void CommPort_CLOCK_SYNC(int16_t& rc) override { domira::CommPort_CLOCK_SYNC(app_, rc); }

private:
    Domira& app_;
};

} // namespace

std::unique_ptr<InterfaceOps> MakeRealInterfaceOps(Domira& app) {
    return std::make_unique<RealOps>(app);
}

} // namespace domira
