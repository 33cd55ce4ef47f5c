#pragma once
// MEMORY: memory mode, channel selection, CLEAR, DUMP and LIST; GET and PUT
// (memory/MemoryFile.h) are its sub-commands too.
#include "console/CommandLine.h"
#include "memory/Channels.h"

namespace talvor {

void CmdMemory(Channels& channels, const CommandLine& cmd);

}  // namespace talvor
