#pragma once

namespace domira {

struct Domira;

// One tick of the service loop (Timer2): at most one piece of work.
void Timer2_Tick(Domira& app);

// Empties the command queue; Timer2's period is restored in every case.
void Purge_Stack(Domira& app);

// Tray menu "Interface Clock (Use PC Time)" and "PC Clock (Use Interface Time)".
void mnuSync_Click(Domira& app);
void mnuSyncPC_Click(Domira& app);

} // namespace domira
