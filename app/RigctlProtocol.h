#pragma once
// The requests of hamlib's rigctld network protocol (protocol 1), as station
// software (WSJT-X, fldigi, loggers) sends them through hamlib's network rig,
// answered from the transceiver. One request line in, its whole answer out;
// the sockets are the server's (app/RigServer.h).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Clock.h"
#include "rig/Rig.h"
#include "rig/Cat.h"

namespace talvor {

// What the protocol remembers of one client.
struct RigctlClient {
  // This client's T keyed the transmitter and no T 0 has unkeyed it since.
  bool keyed = false;
  // q or Q: the connection is to be closed after the answer.
  bool quit = false;
};

class RigctlProtocol {
 public:
  // What the protocol knows of the rig is the rig's state; every set tells
  // it, so that the panel's next refresh and the next get show what was done.
  explicit RigctlProtocol(Rig& rig) : rig_(rig) {}

  // The answer to one request line (without its line end), each line of it
  // closed by LF.
  std::string Answer(std::string_view line, RigctlClient& client);

  // The answer to a line longer than the protocol takes.
  static std::string TooLong() { return "RPRT -1\n"; }
  // The answer to a line that finds its client's queue of lines full.
  static std::string TooMany() { return "RPRT -1\n"; }

  // The program's clock, which the rig's answers are timed on.
  Clock& clock() { return rig_.con.clock; }

  // A client went away: the transmitter it keyed is unkeyed.
  void Disconnected(RigctlClient& client);
  // Whether any client's T keeps the transmitter keyed.
  bool ClientKeyed() const { return keyedClients_ > 0; }

 private:
  // One request of the protocol as the table holds it (RigctlProtocol.cpp).
  struct Request;
  // What a request line gave its handler.
  struct Call {
    std::string_view vfo;  // the VFO name before the arguments; empty for none
    std::vector<std::string_view> args;
    RigctlClient& client;
    std::string_view Arg(std::size_t i) const { return i < args.size() ? args[i] : std::string_view{}; }
  };
  // The request a command word names, by its short or its long name; null for none.
  static const Request* FindRequest(std::string_view command);

  // The rig's state from an IF answer younger than half a second, or a fresh
  // one; during a memory transfer what is known, without an exchange. Nothing
  // when IF is not answered.
  std::optional<RigStatus> Status();
  // After a set: the next get reads the rig again, and so does the panel.
  void Changed();
  // FA or FB; nothing when it is not answered (or during a transfer's lock,
  // the last one read).
  std::optional<int64_t> ReadVfo(char vfo);
  void SetKeyed(RigctlClient& client, bool keyed);
  // The VFO in use as last learnt, without an exchange, by anybody's IF
  // answer or VFO change. 0 when nothing is known.
  char KnownVfo() const { return rig_.state.Status().vfoFunction; }
  // The VFO in use when a get may take it without an exchange: during a
  // transfer, or from a young IF answer; 0 otherwise.
  char VfoInUseWithoutAsking() const;

  std::string GetFrequency(std::string_view vfoName);
  std::string SetFrequency(std::string_view vfoName, std::string_view value);
  std::string GetMode();
  std::string SetMode(std::string_view mode, std::string_view width);
  std::string GetVfo();
  std::string SetVfo(std::string_view vfoName);
  std::string GetSplit();
  std::string SetSplit(std::string_view on, std::string_view txVfo);
  std::string GetSplitFrequency();
  std::string SetSplitFrequency(std::string_view value);
  std::string GetPtt();
  std::string SetPtt(std::string_view value, RigctlClient& client);
  std::string DumpState() const;

  Rig& rig_;
  int keyedClients_ = 0;
};

// A frequency as the protocol writes it (hertz, maybe with a fraction or an
// exponent), rounded to the hertz; nothing when it does not read.
std::optional<int64_t> ParseRigctlFrequency(std::string_view text);

}  // namespace talvor
