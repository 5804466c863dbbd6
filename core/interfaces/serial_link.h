#pragma once

#include <cstdint>
#include <string>

namespace domira {

struct Domira;

// "600,N,8,1" for the CP290, "4800,N,8,1" for the CM11A and CP10A.
std::string LineSettings(int16_t interfaceType);

void CommPort_OPEN(Domira& app);
void CommPort_CLOSE(Domira& app);
void INIT_Response_Buffer(Domira& app);
// Collects reply bytes into ResponseBuffer until ExpectedCount are there or WaitSeconds passed.
void CommPort_READ(Domira& app, int16_t& rc, int16_t WaitSeconds);
void CP290_Send_Sync(Domira& app);
void CP290_Verify_Checksum(Domira& app, bool& ok);
void Set_PC_Time(Domira& app, int16_t& rc, int16_t& XComm_Hours, int16_t& XComm_Minutes);

// One byte to the interface.
void WriteByte(Domira& app, int value);

// Prepares the reply buffer for a read of `expected` bytes.
void StartReply(Domira& app, int16_t expected);

// A house or unit index 0..15; any other value is a fault of the caller (RunError 5).
int16_t CheckedIndex(int16_t index, const char* what);

} // namespace domira
