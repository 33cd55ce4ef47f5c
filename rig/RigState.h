#pragma once
// What TALVOR knows of the transceiver and when it learnt it. The one owner of
// the picture: the status poll, the rig server's gets and TALVOR's own
// commands all write it here, and the panel, the commands and the server read
// it; none of them keeps a copy.
#include <cstdint>
#include <optional>
#include <string>

#include "base/Clock.h"
#include "link/Exchange.h"
#include "rig/ModelLimits.h"
#include "rig/RigStatus.h"

namespace talvor {

class RigState {
 public:
  RigState(Exchange& link, Clock& clock, const RigSpec& rigSpec)
      : link_(link), clock_(clock), rigSpec_(rigSpec) {}
  RigState(const RigState&) = delete;
  RigState& operator=(const RigState&) = delete;

  // The picture as last learnt; no exchange.
  const RigStatus& Status() const { return status_; }

  // The status poll: "IF", then "FA", "FB" and the memory frequency when the
  // current frequency moved since they were last read (or since Forget).
  // False when IF was not answered; otherwise `answer` holds its answer. An
  // answer of another length changes nothing.
  bool Poll(std::string& answer);

  // The picture, when the IF answer Fresh last asked for came less than
  // `maxAgeNs` ago; else IF is asked again, alone (the stored frequencies stay
  // as they are). Nothing when it is not answered or not understood. The
  // poll's answers feed the picture but do not renew this age: the poll runs on
  // the panel's and the prompt's schedule, and a run of gets costs the rig
  // the same exchanges whether or not the panel is shown.
  std::optional<RigStatus> Fresh(int64_t maxAgeNs);
  // Whether Fresh would answer without an exchange.
  bool IsFresh(int64_t maxAgeNs) const;

  // What a command TALVOR sent has changed, known without asking. Learning
  // keeps what is known: the picture stays as young as it was, and a reader
  // redraws only what changed.
  void LearnFrequency(char vfo, int64_t hz);  // 'A' or 'B' loaded with hz
  // 'A', 'B' or 'M' now in use, its frequency and mode taken from what is
  // known of it; false when either is not known.
  bool LearnVfo(char function);
  void LearnMode(char mode);                  // the mode digit now set on the VFO in use
  void LearnVfoMode(char vfo, char mode);     // the mode digit of VFO 'A' or 'B'
  void LearnSplit(bool split);
  void LearnTransmitting(bool transmitting);
  void LearnLock(bool locked);  // what "LK" answered
  // The mode of VFO 'A' or 'B' as known; nothing when it is not.
  std::optional<char> ModeOf(char vfo) const;
  // Whether something was learnt, or the rig server's IF answered, less than
  // `maxAgeNs` ago (and not forgotten since): the picture is then what the
  // rig holds, as a client that tunes it keeps it.
  bool TaughtWithin(int64_t maxAgeNs) const;

  // The next Fresh asks the rig; nothing else is forgotten.
  void AskAgain() { ifAtNs_.reset(); }
  // What is known may no longer hold: the next poll reads the stored
  // frequencies again, the next Fresh asks the rig, and whoever draws the
  // picture draws all of it (Forgotten() tells them).
  void Forget();
  // How often Forget was called: a reader that drew the picture remembers
  // the count it drew at.
  uint64_t Forgotten() const { return forgotten_; }

  // The length of the last IF answer, 0 when it could not be read (or none
  // came yet). A wider one than the family's comes from a kit, which answers
  // as a later rig but has no memory channels.
  std::size_t IfLength() const { return ifLength_; }
  // Takes `status` as the picture, as if the rig had said so; what was
  // learnt about the stored frequencies and the IF answer's age stays.
  void Suppose(const RigStatus& status) { status_ = status; }

 private:
  // Takes the fields of an IF answer into the picture; false when it is not one.
  bool TakeIf(const std::string& answer);
  void ReadStoredFrequencies();

  Exchange& link_;
  Clock& clock_;
  const RigSpec& rigSpec_;
  RigStatus status_;
  // The current frequency (hertz) when VFO A, VFO B and the memory frequency
  // were last read; none when they are to be read at the next poll.
  std::optional<int64_t> storedReadFor_;
  // When the IF answer Fresh last asked for came; none after Forget or before
  // the first.
  std::optional<int64_t> ifAtNs_;
  uint64_t forgotten_ = 0;
  std::size_t ifLength_ = 0;
  // When something was last learnt; none after Forget or before the first.
  std::optional<int64_t> taughtAtNs_;
  void Taught() { taughtAtNs_ = clock_.NowNs(); }
};

}  // namespace talvor
