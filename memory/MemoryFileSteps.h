#pragma once
// The steps that MEMORY GET and MEMORY PUT take whatever the layout of the
// file: the memory file of this program or the CSV of other programs. What
// differs between the layouts is only the text of the file.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rig/Rig.h"
#include "rig/Cat.h"

namespace talvor {

// The exit code of a rig that stops answering during a transfer.
inline constexpr int kNoResponseExit = 1111;

// PUT's refusal of a symbolic link that somebody else made in a directory
// that others may write in and that is sticky (ReplacingFile), before the name
// of the link.
inline constexpr std::string_view kForeignLink = "Not following another user's link in a shared directory: ";

// A name whose extension is .CSV, in any case: GET and PUT read and write
// CHIRP's generic CSV for it instead of the memory-file layout.
bool IsCsvName(std::string_view name);

// The lines PUT writes, each without its line end.
class PutLayout {
 public:
  virtual ~PutLayout() = default;
  virtual std::vector<std::string> Header() = 0;
  // A channel that PUT takes for empty.
  virtual void Skip() {}
  // A filled channel: its receive half and, on a channel that keeps transmit
  // data (RigSpec::firstSplitChannel and above), its transmit half.
  virtual std::vector<std::string> Channel(int index, const cat::MrAnswer& rx, const cat::MrAnswer* tx) = 0;
  virtual std::vector<std::string> Trailer() = 0;
};
// Both write the notes from the store as they stand when the channel is written.
std::unique_ptr<PutLayout> MemoryFileLayout(ChannelNotes& notes);
std::unique_ptr<PutLayout> CsvLayout(ChannelNotes& notes);

// GET's write of one half of a channel ('0' receive, '1' transmit data) and the
// progress line. False when the program has ended: a send that does not get
// out (the line held off) would cost its time-out on every channel that follows.
// `name` is the channel's note, which a later rig keeps as the channel's name.
bool WriteChannelHalf(Rig& rig, char half, int channel, int64_t hz, char mode, std::string_view name = {});
// The close of one level of GET: the abort line after Ctrl-C, then the summary.
void SummariseGet(Console& con, bool aborted, int stored, const std::string& name);

}  // namespace talvor
