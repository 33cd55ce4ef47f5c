#pragma once
// What MEMORY GET and MEMORY PUT keep beyond a single call.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace talvor {

struct MemoryFileState {
  // The nesting of GET: 0 outside it, 1 in the GET that was typed (or run by a
  // script), one more in each included file.
  int getDepth = 0;
  // The channel index the next data line goes to. Set to 0 by the outermost GET
  // only, so that an included file goes on where the including one stands. A
  // full-width integer: it must be able to stand past a MemCh of 255.
  int currentChannel = 0;
  // Ctrl-C in any level of the GET that was typed: every level stops.
  bool getAborted = false;
  // The warning that the channels ran out with lines left has been given in
  // this GET: the levels around the one that gave it stay quiet.
  bool channelsRanOut = false;
  // Device and inode of the file that each GET level reads, outermost first:
  // a file that includes itself, directly or through others, is told by them.
  std::vector<std::pair<uint64_t, uint64_t>> openFiles;
  // The hidden file a PUT is writing, for as long as it exists under that name.
  // Every way out of the program removes it (the exit chain ends with _exit, so
  // no destructor would), and the user's earlier file stays as it was.
  std::string temporaryFile;
};

}  // namespace talvor
