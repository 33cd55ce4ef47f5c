#pragma once
// The rig on a pseudo-terminal: the line between a RigCore and whatever program
// opens the slave side, with the faults and the wire timing tests ask for.
// One thread, asleep in poll() until a byte, a signal or a deadline.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "sim/RigCore.h"
#include "sim/WireTime.h"

namespace talvor::sim {

struct ServerOptions {
  std::string linkPath;  // symbolic link to the slave, removed at the end
  std::string logPath;   // one line per command: microseconds, a blank, the command
  std::string savePath;  // the state, rewritten after every command
  int64_t answerDelayNs = 0;
  bool dribble = false;  // answers in pieces with pauses
  bool noise = false;    // stray bytes after every answer
  bool pace = false;     // every byte takes its 4800-baud 8N2 time, both ways
};

class PtyServer {
 public:
  PtyServer(RigCore& core, ServerOptions options);
  ~PtyServer();
  PtyServer(const PtyServer&) = delete;
  PtyServer& operator=(const PtyServer&) = delete;

  // Opens the pseudo-terminal, the log and the link; takes SIGTERM, SIGINT and
  // SIGHUP over so that they end Run() in order.
  bool Open(std::string& error);
  const std::string& slavePath() const { return slavePath_; }
  // Serves until one of those signals; the exit code.
  int Run();

 private:
  struct InChar {
    char c;
    int64_t slotEndThirds;  // when its last stop bit is in
  };
  struct OutChar {
    char c;
    int64_t dueNs;  // when it is written to the line
  };

  // The rig takes one character that has fully arrived at `atThirds`.
  void Take(char c, int64_t atThirds);
  void Schedule(std::string_view answer, int64_t readyThirds);
  void Queue(std::string_view bytes, int64_t readyThirds);
  void ReadLine(int64_t nowNs);
  void WriteDue(int64_t nowNs);
  void LogCommand(std::string_view command);
  std::string Noise();
  int64_t NextDeadline() const;  // -1: none

  RigCore& core_;
  ServerOptions options_;
  std::string slavePath_;
  int master_ = -1;
  int slave_ = -1;  // held open so that the line never hangs up between clients
  int log_ = -1;
  int signals_ = -1;
  bool linked_ = false;
  std::deque<InChar> inbound_;
  std::deque<OutChar> outbound_;
  WireLine toRig_;
  WireLine fromRig_;
  int64_t lastReadyThirds_ = 0;  // answers leave in the order they were made
  uint32_t noiseState_ = 0x2545F491u;
};

}  // namespace talvor::sim
