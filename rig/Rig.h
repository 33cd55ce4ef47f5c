#pragma once
// The transceiver side of the program's state, and the link it talks over.
#include <cstdint>
#include <functional>
#include <string>

#include "console/Console.h"
#include "link/Exchange.h"
#include "rig/ChannelNotes.h"
#include "rig/RigSpec.h"
#include "rig/RigStatus.h"

namespace talvor {

struct Rig {
  Rig(Exchange& link, Console& con) : link(link), con(con) {}
  Exchange& link;
  Console& con;

  RigSpec spec;
  RigStatus status;
  RigStatus snapshot;  // the state last taken into account
  std::string lastAnswer;
  ChannelNotes notes;
  uint16_t tuningStep = 0;  // Hz
  bool autoRange = true;

  // Panel scale, computed when the frame is drawn.
  int32_t scaleStart = 0, scaleEnd = 0, kHzPerCell = 0;

  // Ends the program through the exit chain (1111 when the rig stops answering).
  std::function<void(int code)> exitProgram;
};

}  // namespace talvor
