#pragma once
// MEMORY: memory mode, channel selection, CLEAR, DUMP and LIST; GET and PUT
// (rig/MemoryFile.h) are its sub-commands too.
#include "rig/Rig.h"

namespace talvor {

void CmdMemory(Rig& rig, const CommandLine& cmd);

}  // namespace talvor
