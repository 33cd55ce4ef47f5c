#include "memory/MemoryTransfer.h"

#include "rig/Cat.h"
#include "rig/Frequency.h"

namespace talvor {

void BeginMemoryTransfer(Rig& rig) {
  rig.transferLocked = true;
  if (rig.limits.transferOnVfoA) {
    SelectVfo(rig, '0');
    rig.link.SendCommand(cat::Lock(false));
  } else {
    rig.link.SendCommand(cat::Lock(true));
  }
}

bool MemoryTransfersOffered(Rig& rig, std::string_view word) {
  if (rig.limits.memoryLayout != cat::MemoryLayout::None) return true;
  rig.con.WriteLn(" MEMORY " + std::string(word) + ": memory transfers are not available on the " +
                  rig.limits.name + " (TALVOR knows no memory layout of this model)");
  return false;
}

void EndMemoryTransfer(Rig& rig) {
  rig.link.SendCommand(cat::Lock(false));
  rig.transferLocked = false;
}

}  // namespace talvor
