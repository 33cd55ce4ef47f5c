#pragma once
// TALVOR_SERVE: the rig offered to other station software in hamlib's rigctld
// network protocol, on the loopback interface only (the protocol has no login).
// The server never waits itself: its descriptors are watched by the Poller
// beside the caller's, in the waits that may serve (app/RigctlProtocol.h
// answers the requests). Reading takes no time: each line read is queued, and
// the Poller has the queues served one request at a time, a client after
// another, looking at the keyboard between two, so that no client's flood
// stands between the operator and the rig.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/RigctlProtocol.h"
#include "base/Poller.h"
#include "link/Exchange.h"

namespace talvor {

// TALVOR_SERVE's value: a TCP port number from 1 to 65535, digits only.
std::optional<uint16_t> ParseServePort(std::string_view text);

class RigServer final : public PollWatcher {
 public:
  static constexpr std::size_t kMaxClients = 8;
  // The longest request line taken, without its line end.
  static constexpr std::size_t kMaxLine = 1024;
  // The lines a client may have waiting for their answers; a line past them
  // is answered RigctlProtocol::TooMany() as it arrives.
  static constexpr std::size_t kMaxQueued = 64;
  // A line begun and not ended for longer than this holds a slot that others
  // could use: its client is disconnected. A client that sends nothing is
  // never disconnected.
  static constexpr int64_t kUnfinishedLineNs = 30'000'000'000;
  // The replies held for a client that does not read them; from this much on
  // nothing more is read from it until they have gone.
  static constexpr std::size_t kMaxUnsent = 16 * 1024;
  // The mark of a client's request and of TALVOR's reply in the CAT trace.
  static constexpr char kTraceRequest = '?';
  static constexpr char kTraceReply = '=';

  // Listens on 127.0.0.1:`port` (0: a free one). Null, with the system's
  // reason in `why`, when it cannot. `link` is where the trace is found; the
  // age of a line runs on the protocol's clock, the program's.
  static std::unique_ptr<RigServer> Listen(uint16_t port, RigctlProtocol& protocol, Exchange& link,
                                           std::string* why);
  ~RigServer() override;
  RigServer(const RigServer&) = delete;
  RigServer& operator=(const RigServer&) = delete;

  uint16_t Port() const { return port_; }
  std::size_t Clients() const { return clients_.size(); }

  // PollWatcher: reading, writing, accepting and the age of unfinished lines
  // in Ready, which makes no exchange but the RX of a keyed client that goes;
  // the requests in ServeOne and ServeTurn.
  void Collect(std::vector<pollfd>& fds) override;
  void Ready(const std::vector<pollfd>& fds) override;
  int64_t DeadlineNs() override;
  bool Pending() override;
  void ServeOne() override;
  void ServeTurn() override;

 private:
  struct Request {
    std::string line;
    bool tooLong = false;
  };
  struct Client {
    int fd = -1;
    int number = 0;  // for the trace
    std::string partial;  // the line being received, up to its LF
    // When the first byte of that line came; -1 while no line is begun.
    int64_t lineBeganNs = -1;
    bool discarding = false;  // the rest of an overlong line, up to its LF
    std::deque<Request> queued;
    std::string out;
    bool ended = false;  // it sends no more: closed once its lines are answered
    bool gone = false;
    RigctlClient state;
  };
  RigServer(int fd, uint16_t port, RigctlProtocol& protocol, Exchange& link)
      : listenFd_(fd), port_(port), protocol_(protocol), link_(link) {}

  void Accept();
  void Receive(Client& client);
  // The bytes received cut into lines and queued.
  void Take(Client& client, std::string_view bytes);
  void Queue(Client& client, Request request);
  // A client's next line may be answered: one is queued and the answer
  // before it has gone out.
  static bool Servable(const Client& client);
  void Serve(Client& client);
  void Send(Client& client);
  void Trace(char mark, const Client& client, std::string_view text);
  void Close(Client& client);
  // Closes the clients that went, quit, were cut off or ended with nothing left.
  void Sweep();

  int listenFd_;
  uint16_t port_;
  RigctlProtocol& protocol_;
  Exchange& link_;
  int nextNumber_ = 1;
  // The client served last, by its number: the turn goes on after it.
  int lastServed_ = 0;
  std::vector<std::unique_ptr<Client>> clients_;
  // The clients in the order Collect handed out their descriptors.
  std::vector<Client*> collected_;
};

}  // namespace talvor
