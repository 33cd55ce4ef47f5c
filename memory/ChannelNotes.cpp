#include "memory/ChannelNotes.h"

#include <algorithm>

namespace talvor {

namespace {
constexpr std::size_t kMaxNote = 67;
}

void ChannelNotes::Append(uint8_t channel, std::string_view text) {
  records_.push_back(Record{channel, std::string(text.substr(0, kMaxNote))});
}

// Every record of the channel goes, wherever it stands in the store, so that
// no stale note outlives a cleared or reloaded channel.
void ChannelNotes::RemoveChannel(uint8_t channel) {
  std::erase_if(records_, [channel](const Record& r) { return r.channel == channel; });
  cursor_ = records_.empty() ? 0 : std::min(cursor_, records_.size() - 1);
}

std::string ChannelNotes::FirstNote(uint8_t channel) {
  asked_ = channel;
  cursor_ = 0;
  if (records_.empty()) return {};
  for (std::size_t i = 0; i < records_.size(); ++i) {
    if (records_[i].channel == channel) {
      cursor_ = i;
      return records_[i].text;
    }
  }
  cursor_ = records_.size() - 1;
  return {};
}

std::string ChannelNotes::NextNote() {
  if (records_.empty() || cursor_ + 1 >= records_.size()) return {};
  ++cursor_;
  return records_[cursor_].channel == asked_ ? records_[cursor_].text : std::string();
}

std::vector<std::string> ChannelNotes::NotesOf(uint8_t channel) const {
  std::vector<std::string> texts;
  for (const Record& r : records_)
    if (r.channel == channel) texts.push_back(r.text);
  return texts;
}

}  // namespace talvor
