#pragma once
// TALVOR_SERVE: the rig offered to other station software in hamlib's rigctld
// network protocol, on the loopback interface only (the protocol has no login).
// The server never waits itself: its descriptors are watched by the Poller
// beside the caller's, in the waits that may serve (app/RigctlProtocol.h
// answers the requests).
#include <cstdint>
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
  // The mark of a client's request and of TALVOR's reply in the CAT trace.
  static constexpr char kTraceRequest = '?';
  static constexpr char kTraceReply = '=';

  // Listens on 127.0.0.1:`port` (0: a free one). Null, with the system's
  // reason in `why`, when it cannot. `link` is where the trace is found.
  static std::unique_ptr<RigServer> Listen(uint16_t port, RigctlProtocol& protocol, Exchange& link,
                                           std::string* why);
  ~RigServer() override;
  RigServer(const RigServer&) = delete;
  RigServer& operator=(const RigServer&) = delete;

  uint16_t Port() const { return port_; }
  std::size_t Clients() const { return clients_.size(); }

  void Collect(std::vector<pollfd>& fds) override;
  void Ready(const std::vector<pollfd>& fds) override;

 private:
  struct Client {
    int fd = -1;
    int number = 0;  // for the trace
    std::string in;
    std::string out;
    bool discarding = false;  // the rest of an overlong line, up to its LF
    bool gone = false;
    RigctlClient state;
  };
  RigServer(int fd, uint16_t port, RigctlProtocol& protocol, Exchange& link)
      : listenFd_(fd), port_(port), protocol_(protocol), link_(link) {}

  void Accept();
  void Receive(Client& client);
  // Answers the complete lines held, one at a time, each once the answer
  // before it has gone out.
  void ServeLines(Client& client);
  void Send(Client& client);
  void Trace(char mark, const Client& client, std::string_view text);
  void Close(Client& client);

  int listenFd_;
  uint16_t port_;
  RigctlProtocol& protocol_;
  Exchange& link_;
  int nextNumber_ = 1;
  std::vector<std::unique_ptr<Client>> clients_;
  // The clients in the order Collect handed out their descriptors.
  std::vector<Client*> collected_;
};

}  // namespace talvor
