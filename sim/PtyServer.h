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
#include <vector>

#include "sim/RigCore.h"
#include "sim/WireTime.h"

namespace talvor::sim {

struct ServerOptions {
  std::string linkPath;  // symbolic link to the slave, removed at the end
  std::string logPath;   // one line per command: microseconds, a blank, the command
  // One line per command heard and per answer written, with CLOCK_MONOTONIC
  // microseconds: "C first last end text" and "A first last text". Kept in
  // memory and written out while the line is idle and at the end, so that
  // recording costs the line no time.
  std::string timingPath;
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
    int64_t readNs;         // when the read that brought it returned
  };
  struct OutChar {
    char c;
    int64_t dueNs;  // when it is written to the line
    // The first byte of an answer, and the ";" that closes one.
    bool answerFirst = false;
    bool answerLast = false;
  };

  // The rig takes one character that has fully arrived at `atThirds`, read
  // off the line by a read() that returned at `readNs`.
  void Take(char c, int64_t atThirds, int64_t readNs);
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
  void ReadLine();
  void WriteDue(int64_t nowNs);
  void LogCommand(std::string_view command);
  // The timing record: the answers among the bytes a write() that returned
  // at `writtenNs` took (`written` of `bytes.size()`; the rest is lost).
  void RecordWritten(const std::vector<OutChar>& bytes, std::size_t written, int64_t writtenNs);
  void FlushTiming();
  // On a stop signal: what the line has brought is still heard (each
  // character at its slot, its answers written), so that the record and the
  // log hold every command sent before the stop.
  void Finish();
  std::string Noise();
  int64_t NextDeadline() const;  // -1: none

  RigCore& core_;
  ServerOptions options_;
  std::string slavePath_;
  int master_ = -1;
  int slave_ = -1;  // held open so that the line never hangs up between clients
  int log_ = -1;
  int timing_ = -1;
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
  // The timing record: what is not written out yet, when the line last did
  // anything, the command the rig is hearing (-1 before its first byte) and
  // the answers on their way with the time the first byte of the one in
  // front was written.
  std::string timingText_;
  int64_t lastActivityNs_ = 0;
  int64_t commandFirstNs_ = -1;
  int64_t commandLastNs_ = 0;
  int64_t commandEndNs_ = 0;
  std::deque<std::string> answerTexts_;
  int64_t answerFirstNs_ = 0;
  uint32_t noiseState_ = 0x2545F491u;
};

}  // namespace talvor::sim
