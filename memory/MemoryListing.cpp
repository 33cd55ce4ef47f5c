#include "memory/MemoryListing.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "memory/MemoryFile.h"
#include "memory/MemoryTransfer.h"
#include "rig/Cat.h"
#include "rig/Modes.h"
#include "rig/Status.h"

namespace talvor {

namespace {

constexpr int kNoResponseExit = 1111;
// DUMP's grid is the same for every model: indexes 0 to 99.
constexpr int kDumpRows = 25;
constexpr int kDumpColumns = 4;
constexpr std::size_t kDumpCell = 19;
// LIST keeps its lines off the last column, where the cursor would wrap.
constexpr std::size_t kListWidth = 79;

// Reads the receive data of one channel into `record`, running `meanwhile`
// while the command is out: empty when the answer is no MR record (a channel
// the model does not have answers "?"), which shows as an empty channel.
// False when the rig did not answer: the program is ending.
bool ReadChannel(Rig& rig, int index, std::optional<cat::MrAnswer>& record,
                 const std::function<void()>& meanwhile) {
  std::string answer;
  const cat::MemoryFormat memory = rig.rigSpec.Memory();
  if (!rig.link.Query(cat::ReadMemory('0', index, memory), answer, meanwhile)) {
    rig.con.ExitProgram(kNoResponseExit);
    return false;
  }
  rig.lastAnswer = answer;
  record = cat::DecodeMr(answer, memory);
  return true;
}

bool Filled(const std::optional<cat::MrAnswer>& record) { return record && !record->Empty(); }

// The label is the channel the rig says it answered for; an answer that names
// none takes the index that was asked for.
std::string Label(int index, const std::optional<cat::MrAnswer>& record) {
  const int shown = record ? record->channel : index;
  return TwoDigits(shown) + ": ";
}

// Frequency and mode of a filled channel: "14.250.00 USB".
std::string ChannelData(const cat::MrAnswer& record, const RigSpec& rigSpec) {
  return ShownFrequency(record.hz) + " " + std::string(ModeName(record.mode, rigSpec));
}

// LIST's pages: a page holds one line less than the text window, so that the
// pause line never scrolls the page's first line away.
// Ctrl-C at the pause stops the listing there, as between two channels.
class PageCounter {
 public:
  PageCounter(Console& con, AbortWatch& abort) : con_(con), abort_(abort) {}
  // False when Ctrl-C answered the pause: no further line is to be shown.
  bool Count() {
    if (lines_ + 1 < PageLines()) {
      ++lines_;
      return true;
    }
    lines_ = 0;
    if (!con_.PauseForKey()) return true;
    abort_.aborted = true;
    return false;
  }
  // Whether counting `more` lines would pause for a key.
  bool PausesWithin(std::size_t more) const {
    return more > 0 && lines_ + static_cast<int>(more) >= PageLines();
  }

 private:
  int PageLines() const {
    const Rect window = con_.screen.WindowRect();
    return window.bottom - window.top;
  }
  Console& con_;
  AbortWatch& abort_;
  int lines_ = 0;
};

// What one channel puts on the screen, held back until the next command is
// on the wire: between an answer and the next command there is then nothing
// but the answer's reading. The order on the screen stays as it was.
class HeldScreen {
 public:
  explicit HeldScreen(Console& con, PageCounter* page = nullptr) : con_(con), page_(page) {}
  HeldScreen(const HeldScreen&) = delete;
  HeldScreen& operator=(const HeldScreen&) = delete;
  void Write(std::string text) { parts_.push_back({std::move(text), false}); }
  void WriteLn(std::string text) { parts_.push_back({std::move(text), true}); }
  // Lines held, each counted on LIST's page when it is written.
  std::size_t Lines() const {
    return static_cast<std::size_t>(
        std::count_if(parts_.begin(), parts_.end(), [](const Part& p) { return p.line; }));
  }
  void Flush() {
    for (const Part& part : parts_) {
      if (!part.line) {
        con_.Write(part.text);
        continue;
      }
      con_.WriteLn(part.text);
      if (page_ && !page_->Count()) break;
    }
    parts_.clear();
  }
  // For a Query: the flush, while its command is out.
  const std::function<void()>& flush() const { return flush_; }

 private:
  struct Part {
    std::string text;
    bool line;
  };
  Console& con_;
  PageCounter* page_;
  std::vector<Part> parts_;
  const std::function<void()> flush_ = [this] { Flush(); };
};

}  // namespace

void DumpChannels(Rig& rig) {
  Console& con = rig.con;
  BeginMemoryTransfer(rig);
  con.UseWholeScreen();
  AbortWatch abort(con);
  HeldScreen held(con);
  // A row once begun is completed: Ctrl-C is looked at only between rows.
  for (int row = 0; row < kDumpRows && !abort.aborted; ++row) {
    for (int column = 0; column < kDumpColumns; ++column) {
      const int index = row + kDumpRows * column;
      std::optional<cat::MrAnswer> record;
      // Above the model's last channel there is nothing to ask for.
      if (index <= rig.rigSpec.memCh && !ReadChannel(rig, index, record, held.flush())) return;
      std::string cell = Label(index, record);
      if (Filled(record)) cell += ChannelData(*record, rig.rigSpec);
      held.Write(PadOrCut(cell, kDumpCell));
      abort.Poll();
    }
    // The last row ends without a line break, so 25 rows fill 25 lines unscrolled.
    if (row + 1 < kDumpRows) held.WriteLn({});
  }
  held.Flush();
  if (abort.aborted) {
    con.WriteLn();
    con.WriteLn(" MEMORY DUMP aborted by ^C");
  }
  EndMemoryTransfer(rig);
  con.WaitForKey();
  con.Tell(Reaction::ScreenUsed);
}

void ListChannels(Channels& channels) {
  Rig& rig = channels.rig;
  Console& con = rig.con;
  BeginMemoryTransfer(rig);
  con.UseWholeScreen();
  AbortWatch abort(con);
  PageCounter page(con, abort);
  HeldScreen held(con, &page);
  // An int, not the index's own width: with MemCh 255 an 8-bit counter never ends.
  for (int index = 0; index <= rig.rigSpec.memCh && !abort.aborted; ++index) {
    std::optional<cat::MrAnswer> record;
    if (!ReadChannel(rig, index, record, held.flush())) return;
    // Ctrl-C at a pause while the command was out: this channel is not shown.
    if (abort.aborted) break;
    const std::string label = Label(index, record);
    if (!Filled(record)) {
      held.WriteLn(PadOrCut(label, kListWidth));
    } else {
      const auto channel = static_cast<uint8_t>(index);
      // A channel without notes shows the name the rig keeps for it.
      std::string note = channels.notes.FirstNote(channel);
      if (note.empty()) note = record->name;
      const std::string line = label + ChannelData(*record, rig.rigSpec) + "  " + note;
      held.WriteLn(line.substr(0, kListWidth));
      // Further notes stand alone on their lines, without the channel data.
      for (std::string note = channels.notes.NextNote(); !note.empty(); note = channels.notes.NextNote())
        held.WriteLn(note);
    }
    // A page that these lines fill waits for a key: no wait to make while a
    // command is out, so they are shown now, and the pause comes where it did.
    if (page.PausesWithin(held.Lines())) held.Flush();
    abort.Poll();
  }
  held.Flush();
  if (abort.aborted) {
    con.WriteLn();
    con.WriteLn(" MEMORY LIST aborted by ^C");
  }
  EndMemoryTransfer(rig);
  con.PauseAndRedraw();
}

}  // namespace talvor
