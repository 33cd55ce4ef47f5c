#include "memory/MemoryTransfer.h"

#include "rig/Frequency.h"

namespace talvor {

void BeginMemoryTransfer(Rig& rig) {
  rig.transferLocked = true;
  if (rig.limits.idDigits == "003") {
    SelectVfo(rig, '0');
    rig.link.SendCommand("LK0");
  } else {
    rig.link.SendCommand("LK1");
  }
}

void EndMemoryTransfer(Rig& rig) {
  rig.link.SendCommand("LK0");
  rig.transferLocked = false;
}

}  // namespace talvor
