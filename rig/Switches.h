#pragma once
// LOCK, SCAN, SPLIT, RIT and XIT: switches whose state lives in the transceiver.
#include "rig/Rig.h"

namespace talvor {

void CmdLock(Rig& rig, const CommandLine& cmd);
void CmdScan(Rig& rig, const CommandLine& cmd);
void CmdSplit(Rig& rig, const CommandLine& cmd);
void CmdRit(Rig& rig, const CommandLine& cmd);
void CmdXit(Rig& rig, const CommandLine& cmd);

}  // namespace talvor
