#pragma once

#include <cstdint>

namespace domira {

struct Domira;

// Lets run-time errors of the serial layer through to its caller.
void CM11A_Send_Direct(Domira& app, int16_t& rc, int16_t& House, int16_t& Unit, int16_t& Cmd,
                       int16_t& Level);
void CM11A_Status_Request(Domira& app, int16_t& rc, bool SyncFlag, int16_t& InterfaceHours,
                          int16_t& InterfaceMinutes);
void CM11A_Set_Clock(Domira& app, int16_t& rc);

} // namespace domira
