#pragma once
// The transceiver side of the program's state, and the link it talks over.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "console/Console.h"
#include "link/Exchange.h"
#include "rig/ModelLimits.h"
#include "rig/RigState.h"

namespace talvor {

struct Rig {
  Rig(Exchange& link, Console& con) : link(link), con(con) {}
  Exchange& link;
  Console& con;

  RigSpec rigSpec;
  // What is known of the transceiver: the only picture of it there is.
  RigState state{link, con.clock, rigSpec};
  std::string lastAnswer;
  uint16_t tuningStep = 0;  // Hz
  // An IF answer that could not be read has been reported.
  bool unreadableIfTold = false;
  bool autoRange = true;

  // The front panel is locked for a memory transfer ("LK1" sent): set by
  // BeginMemoryTransfer, cleared by EndMemoryTransfer. Any end of the program
  // meanwhile unlocks the panel on the way out.
  bool transferLocked = false;
};

}  // namespace talvor
