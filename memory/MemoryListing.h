#pragma once
// MEMORY DUMP and MEMORY LIST: every channel read and shown on the whole
// screen, and the Ctrl-C watch that the long memory runs share.
#include "memory/Channels.h"

namespace talvor {

// Ctrl-C between two steps of a run over the channels stops it after the step
// in progress; any other key typed meanwhile is read and dropped.
class AbortWatch {
 public:
  explicit AbortWatch(Console& con) : con_(con) {}
  // One key looked at, never waiting.
  void Poll() {
    if (con_.PollKey() == PollResult::KeyAbort) aborted = true;
  }
  bool aborted = false;

 private:
  Console& con_;
};

// The one-screen grid of channel indexes 0 to 99, four columns of 25 rows.
void DumpChannels(Rig& rig);
// Every channel with its notes, a page at a time.
void ListChannels(Channels& channels);

}  // namespace talvor
