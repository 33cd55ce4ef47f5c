// The parsers of outside settings text: the network port name (tcp:HOST:PORT),
// the line's speed and framing, and TALVOR_SERVE's port. The whole input is
// handed to each of them. A parse either refuses or gives values inside their
// ranges, and the values written out again parse back to themselves.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "app/RigServer.h"
#include "fuzz/FuzzSupport.h"
#include "link/LineSettings.h"
#include "link/NetworkPort.h"

namespace {

using talvor::fuzz::Shown;

void CheckNetworkName(std::string_view text) {
  std::string error;
  const std::optional<talvor::NetworkAddress> address = talvor::ParseNetworkName(text, &error);
  if (!address) {
    FUZZ_CHECK(!error.empty(), "refused without a reason: " + Shown(text));
    return;
  }
  FUZZ_CHECK(talvor::IsNetworkName(text), Shown(text));
  FUZZ_CHECK(!address->host.empty(), "empty host from " + Shown(text));
  // Digits only (leading zeros kept as written), 1 to 65535.
  const std::string& port = address->port;
  FUZZ_CHECK(!port.empty() && port.size() <= 5 &&
                 std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
                 std::stol(port) >= 1 && std::stol(port) <= 65535,
             "port " + Shown(port) + " from " + Shown(text));
  for (const char c : address->host) {
    const auto u = static_cast<unsigned char>(c);
    FUZZ_CHECK(u > ' ' && u != 0x7F && c != '[' && c != ']',
               "host " + Shown(address->host) + " from " + Shown(text));
  }
  FUZZ_CHECK(address->bracketed || address->host.find(':') == std::string::npos,
             "unbracketed host with a colon " + Shown(address->host));
  // Written out the canonical way, the address reads back as itself.
  const std::string again = "tcp:" + (address->bracketed ? "[" + address->host + "]" : address->host) +
                            ":" + address->port;
  const auto reread = talvor::ParseNetworkName(again, nullptr);
  FUZZ_CHECK(reread && reread->host == address->host && reread->port == address->port &&
                 reread->bracketed == address->bracketed,
             Shown(text) + " written as " + Shown(again));
}

void CheckLine(std::string_view text) {
  if (const std::optional<int> baud = talvor::ParseBaud(text)) {
    FUZZ_CHECK(std::find(std::begin(talvor::kBauds), std::end(talvor::kBauds), *baud) !=
                   std::end(talvor::kBauds),
               std::to_string(*baud) + " from " + Shown(text));
    FUZZ_CHECK(std::to_string(*baud) == text, "baud " + std::to_string(*baud) + " from " + Shown(text));
  }
  if (const std::optional<talvor::Framing> framing = talvor::ParseFraming(text)) {
    FUZZ_CHECK(*framing == talvor::Framing::k8N2 || *framing == talvor::Framing::k8N1, Shown(text));
    const talvor::LineSettings line{4800, *framing};
    const std::string written = line.Text();
    const std::string name = written.substr(written.rfind(' ') + 1);
    FUZZ_CHECK(name.size() == 3 && ::strncasecmp(name.c_str(), std::string(text).c_str(), 3) == 0,
               Shown(text) + " written as " + Shown(written));
    FUZZ_CHECK(talvor::ParseFraming(name) == framing, Shown(text) + " written as " + Shown(name));
  }
}

void CheckServePort(std::string_view text) {
  const std::optional<uint16_t> port = talvor::ParseServePort(text);
  if (!port) return;
  FUZZ_CHECK(*port >= 1, Shown(text));
  // Digits only; leading zeros are allowed by the rule, so the value and not
  // the text is what must come back.
  FUZZ_CHECK(std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }),
             Shown(text));
  FUZZ_CHECK(talvor::ParseServePort(std::to_string(*port)) == port,
             Shown(text) + " gives " + std::to_string(*port));
  FUZZ_CHECK(std::stoul(std::string(text)) == *port, Shown(text) + " gives " + std::to_string(*port));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckNetworkName(text);
  CheckLine(text);
  CheckServePort(text);
  return 0;
}
