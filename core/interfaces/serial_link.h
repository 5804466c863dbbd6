#pragma once

#include <cstdint>
#include <string>

namespace domira {

struct Domira;

// "600,N,8,1" for the CP290, "4800,N,8,1" for the CM11A and CP10A.
std::string LineSettings(int16_t interfaceType);

// Opens the port of the CommPort setting unless it is open; a failure is shown once per error
// number and kept in the link's portError.
void OpenPort(Domira& app);
void ClosePort(Domira& app);
// Clears the slots of the expected reply.
void ClearReply(Domira& app);
// Collects reply bytes until the expected number are there or waitSeconds passed, letting
// events run meanwhile. Returns Ok, NoResponse (nothing came), ReplyIncomplete (too few came)
// or the number of a port error.
int16_t ReadReply(Domira& app, int16_t waitSeconds);
// The CP290's attention sequence, after discarding what is waiting.
void SendCp290Sync(Domira& app);
// Whether the four bytes from the reply's checksumStart add up to the fifth.
bool Cp290ChecksumOk(const Domira& app);
// Sets the PC clock to the given time, keeping its seconds; returns Ok or the error's number.
int16_t SetPcTime(Domira& app, int16_t hours, int16_t minutes);

// One byte to the interface.
void WriteByte(Domira& app, int value);

// Prepares the reply buffer for a read of `expected` bytes.
void StartReply(Domira& app, int16_t expected);

// A house or unit index 0..15; any other value is a fault of the caller (RunError 5).
int16_t CheckedIndex(int16_t index, const char* what);

} // namespace domira
