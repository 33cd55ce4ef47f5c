#pragma once
// Comment lines attached to memory channels, in the order they were read.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rig/StationNotes.h"

namespace talvor {

class ChannelNotes final : public StationNotes {
 public:
  void Append(uint8_t channel, std::string_view text);
  // Deletes every record of the channel.
  void RemoveChannel(uint8_t channel);
  // The first note of the channel, or empty; leaves the cursor on it.
  std::string FirstNote(uint8_t channel) override;
  // The next record's text when it belongs to the channel of FirstNote, else empty.
  std::string NextNote();
  // Every record of the channel in store order, empty ones too (a split
  // channel's receive line without a note, before its transmit line's note).
  std::vector<std::string> NotesOf(uint8_t channel) const;
  bool Empty() const { return records_.empty(); }
  std::size_t Size() const { return records_.size(); }

 private:
  struct Record {
    uint8_t channel;
    std::string text;  // at most 67 characters
  };
  std::vector<Record> records_;
  std::size_t cursor_ = 0;
  uint8_t asked_ = 0;
};

}  // namespace talvor
