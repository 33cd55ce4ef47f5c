#include "memory/MemoryCommand.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "memory/ChannelNumber.h"
#include "memory/MemoryFile.h"
#include "memory/MemoryListing.h"
#include "memory/MemoryTransfer.h"
#include "rig/Cat.h"
#include "rig/Frequency.h"
#include "rig/Status.h"

namespace talvor {

namespace {

constexpr std::string_view kUsage =
    " use MEMORY with : CLEAR, ON, DUMP, LIST, ## (Mem.ch.), GET, PUT";

void ReportMemoryMode(Rig& rig) {
  PollStatus(rig);
  rig.con.WriteLn(std::string(" MEMORY-Mode is ") + (rig.state.Status().vfoFunction == 'M' ? "ON" : "OFF") +
                  ". Selected Memorychannel is " + std::to_string(rig.state.Status().channel));
}

void MemoryModeOn(Rig& rig) {
  rig.con.WriteLn(" Ok, Memory Mode active");
  SelectVfo(rig, '2');
}

void SelectChannel(Rig& rig, int channel, std::string_view typed) {
  Console& con = rig.con;
  if (channel < 0 || channel > rig.rigSpec.memCh) {
    con.WriteLn(" Error, numeric value out of range [00-" + std::to_string(rig.rigSpec.memCh) + "]");
    return;
  }
  rig.link.SendCommand(cat::SelectChannel(channel, rig.rigSpec.Memory()));
  con.WriteLn(" Ok, switched to Memorychannel " + std::string(typed));
  PollStatus(rig);
  if (rig.state.Status().vfoFunction != 'M') con.ShowWarning("MEMORY-Mode currently not active");
  rig.con.Tell(Reaction::RigChanged);
}

// Every channel written empty, its notes with it. The channels are not read, so
// no lock is taken and a rig that stops answering goes unnoticed here.
void ClearAll(Channels& channels) {
  Rig& rig = channels.rig;
  Console& con = rig.con;
  if (!con.Confirm("Clear all memories")) {
    con.WriteLn(" NO Memories cleared");
    return;
  }
  con.WriteLn(" Ok, clearing all Memories");
  AbortWatch abort(con);
  // An int, not the index's own width: with MemCh 255 an 8-bit counter never ends.
  for (int index = 0; index <= rig.rigSpec.memCh && !abort.aborted; ++index) {
    std::string shown = std::to_string(index);
    if (shown.size() < 2) shown.insert(0, 1, ' ');
    // A carriage return alone: the next channel's line overwrites this one.
    con.Write(" Clearing Ch. " + shown + "\r");
    // No frequency and no mode: an empty channel.
    rig.link.SendCommand(cat::WriteMemory('0', index, 0, '0', rig.rigSpec.Memory()));
    channels.notes.RemoveChannel(static_cast<uint8_t>(index));
    abort.Poll();
  }
  // The last progress line stays on the screen: the prompt, or the next
  // script line's echo, starts on the line below it.
  con.WriteLn();
  if (abort.aborted) con.WriteLn(" MEMORY CLEAR aborted by ^C");
  // The station line shows the note of the channel in use, which may just have gone.
  con.Tell(Reaction::PanelStale);
}

}  // namespace

void CmdMemory(Channels& channels, const CommandLine& cmd) {
  Rig& rig = channels.rig;
  const std::string& word = cmd.param1;
  if (word.empty()) return ReportMemoryMode(rig);
  // The sub-command names in the order in which a prefix selects them.
  if (IsPrefixOf(word, "CLEAR")) {
    if (MemoryTransfersOffered(rig, "CLEAR")) ClearAll(channels);
    return;
  }
  if (IsPrefixOf(word, "ON")) return MemoryModeOn(rig);
  if (IsPrefixOf(word, "DUMP")) {
    if (MemoryTransfersOffered(rig, "DUMP")) DumpChannels(rig);
    return;
  }
  if (IsPrefixOf(word, "GET")) {
    if (MemoryTransfersOffered(rig, "GET")) MemoryGet(channels, cmd);
    return;
  }
  if (IsPrefixOf(word, "PUT")) {
    if (MemoryTransfersOffered(rig, "PUT")) MemoryPut(channels, cmd);
    return;
  }
  if (IsPrefixOf(word, "LIST")) {
    if (MemoryTransfersOffered(rig, "LIST")) ListChannels(channels);
    return;
  }
  if (const std::optional<int> channel = ChannelNumber(word))
    return SelectChannel(rig, *channel, word);
  rig.con.WriteLn(kUsage);
}

}  // namespace talvor
