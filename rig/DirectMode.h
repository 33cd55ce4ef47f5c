#pragma once
// TSCOM: typed lines go to the transceiver as they are; answers come back unread.
#include "rig/Rig.h"

namespace talvor {

void CmdTscom(Rig& rig, const CommandLine& cmd);

}  // namespace talvor
