#pragma once
// Handlers of the transceiver commands. Each reads its parameters from
// rig.con.cmd (the parsed command line).
#include <cstdint>

#include "rig/Rig.h"

namespace talvor {

// Switches
void CmdLock(Rig& rig);
void CmdScan(Rig& rig);
void CmdSplit(Rig& rig);
void CmdRit(Rig& rig);
void CmdXit(Rig& rig);
// Frequency entry and tuning
void CmdVfo(Rig& rig);
void CmdVfoMemory(Rig& rig);
void CmdStep(Rig& rig);
void CmdUp(Rig& rig);
void CmdDown(Rig& rig);
// Mode, transmit, direct access
void CmdMode(Rig& rig);
void CmdTx(Rig& rig);
void CmdRx(Rig& rig);
void CmdPtt(Rig& rig);
void CmdInformation(Rig& rig);
void CmdTscom(Rig& rig);
// The line editor's tuning keys (Home, End, PgUp, PgDn, arrows).
void TuningKey(Rig& rig, uint8_t scan);
// Ctrl-V at the prompt.
void SendVoice(Rig& rig);

}  // namespace talvor
