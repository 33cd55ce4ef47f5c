#pragma once
// A record of everything said on the line, for the operator who has to find out
// why a rig does not do what TALVOR told it: every command and answer with its
// time, the stray bytes thrown away before a command or in front of an answer,
// and every failure of the link, one line each, appended to a file of the
// user's choosing.
//
// Lines collect in memory and go to the file in one write when the exchange
// they belong to has ended, so that the file costs the line next to nothing.
// A file that cannot be written to stops the trace; the program goes on.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/Clock.h"

namespace talvor {

class CatTrace {
 public:
  // The mark in front of each line's text.
  static constexpr char kCommand = '>';    // to the rig, with its ";"
  static constexpr char kAnswer = '<';     // from the rig, with its ";"
  static constexpr char kDiscarded = '-';  // received unasked, thrown away (before a command, in front of an answer)
  static constexpr char kFailure = '!';    // a time-out, a device gone
  static constexpr char kNote = '#';       // the program's own, such as how the run ended

  // Opens `path` for appending (created if missing). On failure returns null
  // and, when `reason` is given, the system's text for the error.
  static std::unique_ptr<CatTrace> Open(const std::string& path, Clock& clock, std::string* reason);
  // A trace into a descriptor it now owns; times count from now.
  CatTrace(int fd, Clock& clock);
  ~CatTrace();
  CatTrace(const CatTrace&) = delete;
  CatTrace& operator=(const CatTrace&) = delete;

  // The run's first line: date, time, version, the device and its line
  // settings as given. Written at once.
  void Begin(std::string_view device, std::string_view lineSettings);
  void Command(std::string_view bytes) { Line(kCommand, bytes); }
  void Answer(std::string_view bytes) { Line(kAnswer, bytes); }
  void Discarded(std::string_view bytes) { Line(kDiscarded, bytes); }
  void Failure(std::string_view what) { Line(kFailure, what); }
  // One line: the milliseconds since the trace began, `mark` and `text`, with
  // every byte outside 32-126 written as \xNN. Kept until the next Flush.
  void Line(char mark, std::string_view text);
  // Hands what has collected to the file. A write that fails stops the trace.
  void Flush();

  bool Running() const { return fd_ >= 0; }
  // Why the trace stopped (the system's text), the first time it is asked
  // after a write failed; empty otherwise. The caller tells the user.
  std::string TakeStopReason();

 private:
  void Stop(int error);

  int fd_;
  Clock& clock_;
  int64_t startNs_;
  std::string pending_;
  std::string stopReason_;
};

// `bytes` with every byte outside 32-126 written as \xNN (upper-case hex).
std::string TraceText(std::string_view bytes);

}  // namespace talvor
