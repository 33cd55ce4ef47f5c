#include "rig/ChannelNotes.h"

namespace talvor {

namespace {
constexpr std::size_t kMaxNote = 67;
}

void ChannelNotes::Append(uint8_t channel, std::string_view text) {
  records_.push_back(Record{channel, std::string(text.substr(0, kMaxNote))});
}

// Only the first run of the channel's records goes, and the store's last record
// always stays, even when it belongs to the channel: LIST shows it afterwards.
void ChannelNotes::RemoveChannel(uint8_t channel) {
  if (records_.empty()) return;
  std::size_t at = 0;
  while (at + 1 < records_.size() && records_[at].channel != channel) ++at;
  while (at + 1 < records_.size() && records_[at].channel == channel)
    records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(at));
  if (cursor_ >= records_.size()) cursor_ = records_.size() - 1;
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

}  // namespace talvor
