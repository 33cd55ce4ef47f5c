#pragma once
// Where the status panel finds the note it shows for the memory channel in
// use. The memory channels keep the notes; the panel only asks.
#include <cstdint>
#include <string>

namespace talvor {

class StationNotes {
 public:
  // The first note of the channel, or empty.
  virtual std::string FirstNote(uint8_t channel) = 0;

 protected:
  ~StationNotes() = default;
};

}  // namespace talvor
