#include "fuzz/FuzzSupport.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace talvor::fuzz {

std::string ShippedFile(const std::string& name) {
  static std::map<std::string, std::string> files;
  const auto it = files.find(name);
  if (it != files.end()) return it->second;
  std::ifstream in(std::string(TALVOR_SOURCE_DIR) + "/data/" + name, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "the shipped data file %s cannot be read\n", name.c_str());
    std::abort();
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return files[name] = bytes.str();
}

namespace {

std::string& MadeDir() {
  static std::string dir;
  return dir;
}

void RemoveMadeDir() {
  std::error_code ignored;
  if (!MadeDir().empty()) std::filesystem::remove_all(MadeDir(), ignored);
}

}  // namespace

std::string PrivateDir(std::initializer_list<const char*> files) {
  std::string& dir = MadeDir();
  if (!dir.empty()) return dir;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/talvor-fuzz-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  dir = pattern + "/";
  for (const char* name : files) std::ofstream(dir + name, std::ios::binary).flush();
  std::atexit(RemoveMadeDir);
  return dir;
}

}  // namespace talvor::fuzz
