#include "sim/StateFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace talvor::sim {
namespace {

constexpr int64_t kMaxHz = 99'999'999'999;
// The later rigs' channel names: up to 8 characters.
constexpr std::size_t kMaxNameLength = 8;

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

bool ReadNumber(const std::string& word, int64_t low, int64_t high, int64_t& value) {
  if (word.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(word.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < low || v > high) return false;
  value = v;
  return true;
}

bool ReadMode(const std::string& word, char& mode) {
  if (word.size() != 1 || word[0] < '0' || word[0] > '9') return false;
  mode = word[0];
  return true;
}

bool ReadChannelData(const std::vector<std::string>& w, ChannelData& data) {
  int64_t hz = 0;
  if (w.size() < 4 || w.size() > 5 || !ReadNumber(w[2], 0, kMaxHz, hz) || !ReadMode(w[3], data.mode)) {
    return false;
  }
  data.hz = hz;
  if (w.size() == 5) {
    if (w[4].size() != 5 || w[4].find_first_not_of("0123456789") != std::string::npos) return false;
    data.extra = w[4];
  }
  return true;
}

// One setting line; false when it is not one.
bool ApplyLine(const std::vector<std::string>& w, RigCore& core) {
  RigState& st = core.state();
  const std::string& key = w[0];
  int64_t n = 0;
  if (key == "model") return w.size() == 2;
  if (key == "vfoa" || key == "vfob") {
    const int vfo = key == "vfoa" ? kVfoA : kVfoB;
    if (w.size() != 3 || !ReadNumber(w[1], 0, kMaxHz, n) || !ReadMode(w[2], st.vfoMode[vfo])) return false;
    st.vfoHz[vfo] = n;
    return true;
  }
  if (key == "memory" || key == "memorytx") {
    ChannelData data;
    if (!ReadNumber(w.size() > 1 ? w[1] : "", 0, core.model().channels - 1, n) || !ReadChannelData(w, data)) {
      return false;
    }
    MemoryChannel& m = st.memories[static_cast<std::size_t>(n)];
    (key == "memory" ? m.rx : m.tx) = data;
    return true;
  }
  if (key == "name") {
    // The name's words, one blank between them: a state line cannot keep more.
    if (w.size() < 3 || !ReadNumber(w[1], 0, core.model().channels - 1, n)) return false;
    std::string name = w[2];
    for (std::size_t i = 3; i < w.size(); ++i) name += " " + w[i];
    if (name.size() > kMaxNameLength) return false;
    st.memories[static_cast<std::size_t>(n)].name = name;
    return true;
  }
  if (w.size() != 2) return false;
  const struct {
    const char* key;
    int* number;
    int64_t low, high;
  } numbers[] = {
      {"function", &st.rxFunction, 0, 2},
      {"txfunction", &st.txFunction, 0, 2},
      {"channel", &st.channel, 0, core.model().channels - 1},
      {"offset", &st.offsetHz, -kMaxOffsetHz, kMaxOffsetHz},
  };
  for (const auto& entry : numbers) {
    if (key != entry.key) continue;
    if (!ReadNumber(w[1], entry.low, entry.high, n)) return false;
    *entry.number = static_cast<int>(n);
    return true;
  }
  const struct {
    const char* key;
    bool* flag;
  } flags[] = {
      {"rit", &st.rit},       {"xit", &st.xit},           {"lock", &st.locked},
      {"scan", &st.scanning}, {"split", &st.split},       {"transmit", &st.transmitting},
      {"autoinfo", &st.autoInfo},
  };
  for (const auto& entry : flags) {
    if (key != entry.key) continue;
    if (!ReadNumber(w[1], 0, 1, n)) return false;
    *entry.flag = n == 1;
    return true;
  }
  return false;
}

std::string DataWords(const ChannelData& d) {
  return std::to_string(d.hz) + " " + d.mode + " " + d.extra;
}

}  // namespace

std::string StateText(const RigCore& core) {
  const RigState& st = core.state();
  std::string text = "# rigsim state\nmodel " + std::string(core.model().key.empty() ? core.model().id : core.model().key) + "\n";
  text += "vfoa " + std::to_string(st.vfoHz[kVfoA]) + " " + st.vfoMode[kVfoA] + "\n";
  text += "vfob " + std::to_string(st.vfoHz[kVfoB]) + " " + st.vfoMode[kVfoB] + "\n";
  text += "function " + std::to_string(st.rxFunction) + "\n";
  text += "txfunction " + std::to_string(st.txFunction) + "\n";
  text += "channel " + std::to_string(st.channel) + "\n";
  text += "offset " + std::to_string(st.offsetHz) + "\n";
  const std::pair<const char*, bool> flags[] = {
      {"rit", st.rit},           {"xit", st.xit},     {"lock", st.locked},
      {"scan", st.scanning},     {"split", st.split}, {"transmit", st.transmitting},
      {"autoinfo", st.autoInfo},
  };
  for (const auto& [key, on] : flags) text += std::string(key) + (on ? " 1\n" : " 0\n");
  for (std::size_t i = 0; i < st.memories.size(); ++i) {
    const MemoryChannel& m = st.memories[i];
    if (!m.rx.Empty()) text += "memory " + std::to_string(i) + " " + DataWords(m.rx) + "\n";
    if (!m.tx.Empty()) text += "memorytx " + std::to_string(i) + " " + DataWords(m.tx) + "\n";
    if (!m.name.empty()) text += "name " + std::to_string(i) + " " + m.name + "\n";
  }
  return text;
}

bool ApplyStateText(std::string_view text, RigCore& core, std::string& error) {
  core.PowerOn();
  std::istringstream in{std::string(text)};
  int lineNumber = 0;
  for (std::string line; std::getline(in, line);) {
    ++lineNumber;
    const std::vector<std::string> words = Words(line);
    if (words.empty() || words[0][0] == '#') continue;
    if (!ApplyLine(words, core)) {
      error = "line " + std::to_string(lineNumber) + ": " + line;
      return false;
    }
  }
  // Memory mode plays what the selected channel holds.
  core.SelectChannel(core.state().channel);
  return true;
}

std::string StateModelId(std::string_view text) {
  std::istringstream in{std::string(text)};
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> words = Words(line);
    if (words.size() == 2 && words[0] == "model") return words[1];
  }
  return {};
}

bool ReadTextFile(const std::string& path, std::string& text, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  std::ostringstream all;
  all << in.rdbuf();
  text = all.str();
  return true;
}

bool SaveStateFile(const std::string& path, const RigCore& core, std::string& error) {
  const std::string temp = path + ".tmp" + std::to_string(::getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << StateText(core);
    out.close();
    if (!out) {
      error = temp + ": " + std::strerror(errno);
      std::remove(temp.c_str());
      return false;
    }
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    error = path + ": " + std::strerror(errno);
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace talvor::sim
