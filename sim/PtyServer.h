#pragma once
// The rig on a pseudo-terminal: the line between a RigCore and whatever program
// opens the slave side, with the faults and the wire timing tests ask for. Or
// the rig behind a serial-to-network server: the same line offered to one TCP
// client at a time on a port of 127.0.0.1.
// One thread, asleep in poll() until a byte, a client, a signal or a deadline.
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
  bool pace = false;     // every byte takes its wire time at the rig's line settings, both ways
  // The rig's line settings. On a pseudo-terminal, with checkLine, the rig
  // hears nothing while the slave is set otherwise, as a rig at another speed
  // would only see garbage.
  int baud = 4800;
  bool twoStopBits = true;  // 8N2; 8N1 without
  bool checkLine = false;
  // Serve on 127.0.0.1 at this port instead of a pseudo-terminal; 0 lets the
  // system pick one. -1: a pseudo-terminal.
  int listenPort = -1;
};

class PtyServer {
 public:
  PtyServer(RigCore& core, ServerOptions options);
  ~PtyServer();
  PtyServer(const PtyServer&) = delete;
  PtyServer& operator=(const PtyServer&) = delete;

  // Opens the pseudo-terminal (or the listening socket), the log and the
  // link; takes SIGTERM, SIGINT and SIGHUP over so that they end Run() in order.
  bool Open(std::string& error);
  const std::string& slavePath() const { return slavePath_; }
  // The port listened on, once open; -1 on a pseudo-terminal.
  int listenPort() const { return listenPort_; }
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
  bool OpenPty(std::string& error);
  bool OpenListener(std::string& error);
  // The descriptor the rig's bytes go in and out by: the master, or the
  // client connected now (-1 while there is none).
  int LineFd() const { return listener_ >= 0 ? client_ : master_; }
  // Whether the client set the slave to the rig's own speed and framing; a
  // change either way is noted on standard error.
  bool LineMatches();
  void Accept();
  void DropClient();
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
  int listener_ = -1;
  int client_ = -1;
  int listenPort_ = -1;
  bool linked_ = false;
  bool lineMatched_ = true;
  std::deque<InChar> inbound_;
  std::deque<OutChar> outbound_;
  WireLine toRig_;
  WireLine fromRig_;
  int64_t lastReadyThirds_ = 0;  // answers leave in the order they were made
  uint32_t noiseState_ = 0x2545F491u;
};

}  // namespace talvor::sim
