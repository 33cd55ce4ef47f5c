#include "memory/MemoryTransfer.h"

#include "rig/Cat.h"
#include "rig/Frequency.h"
#include "rig/Status.h"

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

bool MemoryTransfersOffered(Rig& rig, std::string_view word) {
  const std::string head = " MEMORY " + std::string(word) + ": memory transfers are not available on ";
  if (rig.rigSpec.memoryLayout == cat::MemoryLayout::None) {
    rig.con.WriteLn(head + "the " + rig.rigSpec.name + " (TALVOR knows no memory layout of this model)");
    return false;
  }
  if (rig.rigSpec.memoryLayout == cat::MemoryLayout::Later) {
    // A kit answers with a later rig's identity and a wider status answer, and
    // would let every channel read run into its time-out.
    if (rig.state.IfLength() == 0) PollStatus(rig);
    if (rig.state.IfLength() > cat::kShortestIf) {
      rig.con.WriteLn(head + "this rig (its status answer is a kit's: no memory channels)");
      return false;
    }
  }
  return true;
}

void EndMemoryTransfer(Rig& rig) {
  rig.link.SendCommand(cat::Lock(false));
  rig.transferLocked = false;
}

}  // namespace talvor
