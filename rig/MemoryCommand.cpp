#include "rig/MemoryCommand.h"

#include "rig/MemoryFile.h"

namespace talvor {

// Placeholder until the memory command is built.
void CmdMemory(Rig& rig, const CommandLine& cmd) {
  if (IsPrefixOf(cmd.param1, "GET")) return MemoryGet(rig, cmd);
  if (IsPrefixOf(cmd.param1, "PUT")) return MemoryPut(rig, cmd);
  rig.con.WriteLn(" MEMORY is not available in this version");
}

}  // namespace talvor
