#include "interfaces/real_interface_ops.h"

#include "engine/domira.h"

namespace domira {

namespace {

// Placeholder until the drivers land: the port never opens and nothing answers.
class PendingOps : public InterfaceOps {
public:
    void CommPort_OPEN() override {}
    void CommPort_CLOSE() override {}
    bool portOpen() override { return false; }
    int waitingCount() override { return 0; }
    void Process_INBOUND() override {}
    void CP290_Send_Direct(int16_t& rc, int16_t, int16_t, int16_t, int16_t) override { rc = 99; }
    void CM11A_Send_Direct(int16_t& rc, int16_t, int16_t, int16_t, int16_t) override { rc = 99; }
    void CP290_Get_Base_House_Code(int16_t& rc, bool, int16_t&, int16_t&, int16_t&) override {
        rc = 99;
    }
    void CM11A_Status_Request(int16_t& rc, bool, int16_t&, int16_t&) override { rc = 99; }
    void CommPort_CLOCK_REFRESH(int16_t& rc) override { rc = 99; }
    void CommPort_CLOCK_SYNC(int16_t& rc) override { rc = 99; }
};

} // namespace

std::unique_ptr<InterfaceOps> MakeRealInterfaceOps(Domira&) {
    return std::make_unique<PendingOps>();
}

} // namespace domira
