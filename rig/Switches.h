#pragma once
// LOCK, SCAN, SPLIT, RIT and XIT: switches whose state lives in the transceiver.
#include "rig/Rig.h"

namespace talvor {

void CmdLock(Rig& rig);
void CmdScan(Rig& rig);
void CmdSplit(Rig& rig);
void CmdRit(Rig& rig);
void CmdXit(Rig& rig);

}  // namespace talvor
