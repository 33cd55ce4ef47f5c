#pragma once
// The transceiver side of the program's state, and the link it talks over.
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "console/Console.h"
#include "link/Exchange.h"
#include "rig/ChannelNotes.h"
#include "rig/ModelLimits.h"
#include "rig/RigStatus.h"

namespace talvor {

struct Rig {
  Rig(Exchange& link, Console& con) : link(link), con(con) {}
  Exchange& link;
  Console& con;

  RigSpec limits;
  RigStatus status;
  RigStatus snapshot;  // the state last taken into account
  std::string lastAnswer;
  ChannelNotes notes;
  uint16_t tuningStep = 0;  // Hz
  bool autoRange = true;

  // Panel scale, computed when the frame is drawn.
  int32_t scaleStart = 0, scaleEnd = 0, kHzPerCell = 0;
  // When the panel clock's second turns over, learnt from the clock checks
  // (StatusView.cpp), so that the clock can be written on time between polls.
  struct ClockPhase {
    std::time_t second = -1;    // the second seen last
    int64_t earliestNs = 0;     // it began after this clock time...
    int64_t latestNs = 0;       // ...and no later than this one
    int64_t lastCheckNs = 0;
  } clockPhase;

  // Ends the program through the exit chain (1111 when the rig stops answering).
  std::function<void(int code)> exitProgram;
  // The front panel is locked for a memory transfer ("LK1" sent): set by
  // BeginMemoryTransfer, cleared by EndMemoryTransfer. Any end of the program
  // meanwhile unlocks the panel on the way out.
  bool transferLocked = false;
};

}  // namespace talvor
