#pragma once

#include <cstdint>

namespace domira {

// The interface operations the command engine calls. The real set forwards to the drivers, the
// monitor and the clock operations; tests of the engine put a double here.
class InterfaceOps {
public:
    virtual ~InterfaceOps() = default;
    virtual void OpenPort() = 0;
    virtual void ClosePort() = 0;
    virtual bool portOpen() = 0;
    virtual int waitingCount() = 0;
    virtual void ServeIncoming() = 0;
    // Each of these returns its result: a ResultCode or a run-time error number.
    virtual int16_t Cp290Send(int16_t house, int16_t unit, int16_t cmd, int16_t level) = 0;
    virtual int16_t Cm11aSend(int16_t house, int16_t unit, int16_t cmd, int16_t level) = 0;
    virtual int16_t Cp290ReadStatus(bool setPcClock, int16_t& dayOfWeek, int16_t& hours,
                                    int16_t& minutes) = 0;
    virtual int16_t Cm11aReadStatus(bool setPcClock, int16_t& hours, int16_t& minutes) = 0;
    virtual int16_t RefreshInterfaceClock() = 0;
    virtual int16_t SyncInterfaceClock() = 0;
};

} // namespace domira
