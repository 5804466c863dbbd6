#pragma once

#include <cstdint>

namespace domira {

struct Domira;

void CP290_Send_Direct(Domira& app, int16_t& rc, int16_t& House, int16_t& Unit, int16_t& Cmd,
                       int16_t& Level);
void CP290_Get_Base_House_Code(Domira& app, int16_t& rc, bool SyncFlag, int16_t& CP290DayOfWeek,
                               int16_t& CP290Hours, int16_t& CP290Minutes);
void CP290_Set_Clock(Domira& app, int16_t& rc, int16_t& XComm_DayOfWeek, int16_t& XComm_Hours,
                     int16_t& XComm_Minutes);
void CP290_Sync_Clock(Domira& app, int16_t& rc);

} // namespace domira
