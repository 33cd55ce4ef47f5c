#include "memory/MemoryTransfer.h"

#include "rig/Cat.h"
#include "rig/Frequency.h"

namespace talvor {

void BeginMemoryTransfer(Rig& rig) {
  rig.transferLocked = true;
  if (rig.rigSpec.transferOnVfoA) {
    SelectVfo(rig, '0');
    rig.link.SendCommand(cat::Lock(false));
  } else {
    rig.link.SendCommand(cat::Lock(true));
  }
}

void EndMemoryTransfer(Rig& rig) {
  rig.link.SendCommand(cat::Lock(false));
  rig.transferLocked = false;
}

}  // namespace talvor
