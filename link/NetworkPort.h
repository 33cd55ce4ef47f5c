#pragma once
// The transceiver's serial line put on the network by a serial-to-network
// server (ser2net in raw mode, a remote shack), named tcp:HOST:PORT where a
// device would be named. The same two rings and the same exchange run over a
// TCP connection; there are no line settings to set, but a send still counts
// as drained only after the wire time of its characters at the line settings
// of the rig behind the server, as on a device.
#include <sys/socket.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Poller.h"
#include "link/LineSettings.h"
#include "link/ByteRing.h"
#include "link/SerialPort.h"

namespace talvor {

// Name lookup and connection together must be done within this time.
inline constexpr int64_t kConnectTimeoutNs = 5'000'000'000;

// A port name that means the network: "tcp:" in any case, then HOST:PORT.
bool IsNetworkName(std::string_view name);

struct NetworkAddress {
  std::string host;  // a name, an IPv4 address, or an IPv6 address without its brackets
  std::string port;  // decimal, 1 to 65535
  bool bracketed = false;
};
// HOST:PORT after "tcp:", HOST a name, an IPv4 address or an IPv6 address in
// brackets. nullopt, with the reason in `error` when given, for anything else.
std::optional<NetworkAddress> ParseNetworkName(std::string_view name, std::string* error);

struct SocketAddress {
  sockaddr_storage storage{};
  socklen_t length = 0;
};

// Looks a host name up and gives its addresses, or false and the reason. May
// block for as long as the name service takes: it runs on a thread of its own.
using HostLookup = std::function<bool(const std::string& host, const std::string& port,
                                      std::vector<SocketAddress>& found, std::string& error)>;
// getaddrinfo.
bool SystemLookup(const std::string& host, const std::string& port,
                  std::vector<SocketAddress>& found, std::string& error);

// The addresses of `address` by `deadlineNs`. A literal address needs no name
// service; a name is looked up by `lookup` on a thread whose answer is read
// through the poller, so that the deadline, and a signal that ends the wait,
// end it while the thread may still be waiting for the name service.
bool ResolveAddress(const NetworkAddress& address, Poller& poller, int64_t deadlineNs,
                    const HostLookup& lookup, std::vector<SocketAddress>& found,
                    std::string* error);
// Tries each address in turn until one takes the connection, all within the
// deadline. The connected non-blocking socket, or -1 and the reason of the
// last failure.
int ConnectFirst(const std::vector<SocketAddress>& addresses, Poller& poller, int64_t deadlineNs,
                 std::string* error);

class NetworkPort final : public SerialPort {
 public:
  // Looks the host up and connects within `timeoutNs`. On failure returns
  // null and, when `error` is given, the reason (the name's fault, the name
  // service's or the system's text, "Connection timed out" at the deadline);
  // the caller names the port in front of it.
  static std::unique_ptr<NetworkPort> Open(const std::string& name, const LineSettings& line,
                                           Poller& poller, std::string* error,
                                           int64_t timeoutNs = kConnectTimeoutNs,
                                           const HostLookup& lookup = SystemLookup);
  // Takes over a connected socket.
  NetworkPort(int fd, std::string name, const LineSettings& line, Poller& poller);
  ~NetworkPort() override;
  NetworkPort(const NetworkPort&) = delete;
  NetworkPort& operator=(const NetworkPort&) = delete;

  int fd() const { return fd_; }
  const std::string& name() const { return name_; }

  // SerialPort
  std::size_t RxCount() override;
  uint8_t ReadByte() override;
  // Reads and drops everything the socket holds.
  void FlushRx() override;
  // The transmit ring and the wire-time floor; never the socket's queue, which
  // counts what the far end has not acknowledged and would add a network round
  // trip to every send.
  std::size_t TxPending() override;
  std::size_t TxFree() override;
  void WriteBlock(std::string_view bytes) override;
  void WaitIo(int64_t deadlineNs) override;
  // The far end closed or reset the connection, or it broke.
  bool Vanished() const override { return vanished_; }
  // Closes the connection in order: what the ring still holds is dropped,
  // what the system has taken is delivered. Safe to call more than once.
  void Release() override;

 private:
  std::size_t Pump();
  std::size_t ReadIn();
  void WriteOut();

  int fd_;
  std::string name_;
  WireTime wire_;
  Poller& poller_;
  bool vanished_ = false;

  ByteRing rx_;
  ByteRing tx_;
};

}  // namespace talvor
