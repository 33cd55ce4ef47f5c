// rigsim: a transceiver of the family on a pseudo-terminal, or on a TCP port.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sim/PtyServer.h"
#include "sim/RigCore.h"
#include "sim/StateFile.h"

namespace {

constexpr const char kUsage[] =
    "usage: rigsim [options]\n"
    "Opens a pseudo-terminal with a simulated KENWOOD transceiver on it, prints the\n"
    "path of its slave side as the first line and serves it until killed.\n"
    "With --listen it serves the rig on a TCP port of 127.0.0.1 instead, as a\n"
    "serial-to-network server would, and prints the port as the first line.\n"
    "\n"
    "  --model NNN        identity and memory layout (default 004, the TS-440S), or\n"
    "                     the word of a kit that answers with another rig's identity:\n"
    "%s"
    "  --link PATH        symbolic link to the slave, removed on SIGTERM and SIGINT\n"
    "  --state FILE       load the rig's state from FILE\n"
    "  --save FILE        rewrite the whole state to FILE after every command\n"
    "  --log FILE         every command received, one a line, with the time in\n"
    "                     microseconds since 1970: \"1734850000123456 IF\"\n"
    "  --timing FILE      one line per command heard and per answer written, in\n"
    "                     microseconds of CLOCK_MONOTONIC: \"C first last end IF\"\n"
    "                     (the reads that brought its first byte and its \";\", the\n"
    "                     end of the \";\"'s slot), \"A first last ID004\" (the writes\n"
    "                     of its first byte and its \";\"); written when idle and at\n"
    "                     the end\n"
    "  --silent           never answer (commands still act)\n"
    "  --mute-after N     serve N commands, then act as if switched off\n"
    "  --answer-delay MS  every answer starts MS milliseconds after its command\n"
    "  --dribble          answers in pieces of 3 bytes, 40 ms apart\n"
    "  --noise            stray bytes after every answer\n"
    "  --pace             every byte takes its wire time at the rig's speed and framing\n"
    "                     (11/4800 s at 4800 8N2, 10/115200 s at 115200 8N1), both ways\n"
    "  --baud B           the rig's speed: 1200, 2400, 4800 (default), 9600, 19200,\n"
    "                     38400, 57600 or 115200\n"
    "  --framing F        the rig's framing: 8N2 (default) or 8N1\n"
    "                     With either, the rig hears nothing while the client has\n"
    "                     set the pseudo-terminal otherwise.\n"
    "  --listen PORT      serve on 127.0.0.1:PORT (0: a free port) to one client at\n"
    "                     a time; a second one is closed at once\n"
    "  --help             this text\n"
    "  --version          the simulator's version\n"
    "\n"
    "State file: one setting a line, \"#\" starts a comment; frequencies in Hz,\n"
    "modes as digits (1 LSB 2 USB 3 CW 4 FM 5 AM 6 FSK 7 CWN), channels as indexes:\n"
    "  model 004\n"
    "  vfoa 14250000 2\n"
    "  vfob 7050000 1\n"
    "  function 0           (0 VFO A, 1 VFO B, 2 memory)\n"
    "  txfunction 0\n"
    "  channel 0\n"
    "  offset 0             (RIT/XIT offset in Hz, -9990 to 9990)\n"
    "  rit 0  xit 0  lock 0  scan 0  split 0  transmit 0  autoinfo 0  (one a line)\n"
    "  memory 5 14250000 2 00000\n"
    "  memorytx 95 14300000 2 00000\n"
    "  name 5 DX NET        (a channel's name, up to 8 characters, on the rigs\n"
    "                        that keep one: 019, 020, 021, 023)\n"
    "\n"
    "Example, with hamlib: rigctl -m 2002 -r PATH -s 4800 f\n"
    "On the network:       rigsim --listen 0, then TALVOR_COM1=tcp:127.0.0.1:PORT\n";

void PrintUsage(std::FILE* to) {
  std::string models;
  for (const talvor::sim::RigModel& m : talvor::sim::AllModels()) {
    const std::string word = m.key.empty() ? std::string(m.id) : std::string(m.key);
    models += "                       " + word + " " + std::string(m.name) +
              (m.key.empty() ? "" : " (ID" + std::string(m.id) + ")") + "\n";
  }
  std::fprintf(to, kUsage, models.c_str());
}

[[noreturn]] void Fail(const std::string& message, int code) {
  std::fprintf(stderr, "rigsim: %s\n", message.c_str());
  if (code == 2) std::fputs("rigsim: --help lists the options\n", stderr);
  std::exit(code);
}

bool ReadBaud(const std::string& text, int& baud) {
  for (int b : {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200}) {
    if (text == std::to_string(b)) {
      baud = b;
      return true;
    }
  }
  return false;
}

bool ReadCount(const std::string& text, long long& value) {
  char* end = nullptr;
  value = std::strtoll(text.c_str(), &end, 10);
  return !text.empty() && *end == '\0' && value >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace talvor::sim;
  ServerOptions options;
  std::string modelId;
  std::string statePath;
  bool silent = false;
  long long muteAfter = -1;

  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    bool hasValue = false;
    if (const std::size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg.resize(eq);
      hasValue = true;
    }
    auto next = [&]() -> std::string {
      if (hasValue) return value;
      if (i + 1 >= argc) Fail(arg + " needs a value", 2);
      return argv[++i];
    };
    long long n = 0;
    if (arg == "--help") {
      PrintUsage(stdout);
      return 0;
    } else if (arg == "--version") {
      std::printf("rigsim (TALVOR) %s\n", TALVOR_VERSION_NUMBER);
      return 0;
    } else if (arg == "--model") {
      modelId = next();
    } else if (arg == "--link") {
      options.linkPath = next();
    } else if (arg == "--state") {
      statePath = next();
    } else if (arg == "--save") {
      options.savePath = next();
    } else if (arg == "--log") {
      options.logPath = next();
    } else if (arg == "--timing") {
      options.timingPath = next();
    } else if (arg == "--silent") {
      silent = true;
    } else if (arg == "--mute-after") {
      if (!ReadCount(next(), muteAfter)) Fail("--mute-after takes a count", 2);
    } else if (arg == "--answer-delay") {
      if (!ReadCount(next(), n)) Fail("--answer-delay takes milliseconds", 2);
      options.answerDelayNs = n * 1'000'000;
    } else if (arg == "--dribble") {
      options.dribble = true;
    } else if (arg == "--noise") {
      options.noise = true;
    } else if (arg == "--pace") {
      options.pace = true;
    } else if (arg == "--baud") {
      if (!ReadBaud(next(), options.baud))
        Fail("--baud takes 1200, 2400, 4800, 9600, 19200, 38400, 57600 or 115200", 2);
      options.checkLine = true;
    } else if (arg == "--framing") {
      const std::string framing = next();
      if (::strcasecmp(framing.c_str(), "8N2") == 0) {
        options.twoStopBits = true;
      } else if (::strcasecmp(framing.c_str(), "8N1") == 0) {
        options.twoStopBits = false;
      } else {
        Fail("--framing takes 8N2 or 8N1", 2);
      }
      options.checkLine = true;
    } else if (arg == "--listen") {
      if (!ReadCount(next(), n) || n > 65535) Fail("--listen takes a port number, 0 to 65535", 2);
      options.listenPort = static_cast<int>(n);
    } else {
      Fail("unknown option " + arg, 2);
    }
  }

  if (options.listenPort >= 0 && !options.linkPath.empty())
    Fail("--link names a pseudo-terminal; with --listen there is none", 2);

  std::string stateText;
  std::string error;
  if (!statePath.empty() && !ReadTextFile(statePath, stateText, error)) Fail(error, 1);
  if (modelId.empty()) modelId = StateModelId(stateText);
  const RigModel* model = modelId.empty() ? &DefaultModel() : FindModel(modelId);
  if (model == nullptr) Fail("no model " + modelId, 2);

  RigCore core(*model);
  if (!statePath.empty() && !ApplyStateText(stateText, core, error)) Fail(statePath + ": " + error, 1);
  core.SetSilent(silent);
  core.SetMuteAfter(muteAfter);

  PtyServer server(core, options);
  if (!server.Open(error)) Fail(error, 1);
  if (!options.savePath.empty() && !SaveStateFile(options.savePath, core, error)) Fail(error, 1);
  if (server.listenPort() >= 0) {
    std::printf("%d\n", server.listenPort());
  } else {
    std::printf("%s\n", server.slavePath().c_str());
  }
  std::fflush(stdout);
  return server.Run();
}
