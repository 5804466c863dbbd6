#pragma once

#include <cstdint>

namespace domira {

// The interface operations the command engine calls. The real set forwards to the drivers, the
// monitor and the clock operations; tests of the engine put a double here.
class InterfaceOps {
public:
    virtual ~InterfaceOps() = default;
    virtual void CommPort_OPEN() = 0;
    virtual void CommPort_CLOSE() = 0;
    virtual bool portOpen() = 0;
    virtual int waitingCount() = 0;
    virtual void Process_INBOUND() = 0;
    virtual void CP290_Send_Direct(int16_t& rc, int16_t House, int16_t Unit, int16_t Cmd,
                                   int16_t Level) = 0;
    virtual void CM11A_Send_Direct(int16_t& rc, int16_t House, int16_t Unit, int16_t Cmd,
                                   int16_t Level) = 0;
    virtual void CP290_Get_Base_House_Code(int16_t& rc, bool SyncFlag, int16_t& DayOfWeek,
                                           int16_t& Hours, int16_t& Minutes) = 0;
    virtual void CM11A_Status_Request(int16_t& rc, bool SyncFlag, int16_t& Hours,
                                      int16_t& Minutes) = 0;
    virtual void CommPort_CLOCK_REFRESH(int16_t& rc) = 0;
    virtual void CommPort_CLOCK_SYNC(int16_t& rc) = 0;
};

} // namespace domira
