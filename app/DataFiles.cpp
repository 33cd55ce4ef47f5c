#include "app/DataFiles.h"

#include <cstdlib>
#include <optional>

#include "base/Messages.h"
#include "console/Console.h"
#include "console/Files.h"

namespace talvor {
namespace {

constexpr const char* kVariable = "TALVOR";
constexpr std::string_view kUserSubdir = "talvor/";
constexpr std::string_view kSharedDir = "../share/talvor/";

constexpr std::string_view kProgramName = "talvor";
constexpr std::string_view kSearchOrder = "Data files, looked for in this order:";
constexpr std::string_view kSearchVariable = "Data files, looked for only in the directory that TALVOR names:";
constexpr std::string_view kCurrentDirectory = "the current directory";
constexpr std::string_view kVariableUnusable = " (TALVOR names no directory that can be searched)";
constexpr std::string_view kNotFound = "not found";

std::string WithSlash(std::string dir) {
  if (!dir.ends_with('/')) dir += "/";
  return dir;
}

// The name on disk of a regular file `dir` + `name`, found in any case.
std::optional<std::string> FoundIn(std::string_view dir, std::string_view name) {
  const std::string path = std::string(dir) + std::string(name);
  if (!FileExists(path)) return std::nullopt;
  return FindPath(path);
}

std::string UserDir(const EnvironmentLookup& env) {
  // Relative values are to be ignored: they would name another directory in
  // every directory the program is started from.
  if (const char* config = env("XDG_CONFIG_HOME"); config && config[0] == '/')
    return WithSlash(config) + std::string(kUserSubdir);
  if (const char* home = env("HOME"); home && home[0] == '/')
    return WithSlash(home) + ".config/" + std::string(kUserSubdir);
  return {};
}

}  // namespace

DataDirs FindDataDirs(const EnvironmentLookup& env, const std::string& exeDir) {
  DataDirs dirs;
  if (const char* value = env(kVariable); value && *value) {
    dirs.fromVariable = true;
    dirs.program = DataDirFromValue(value);
    return dirs;
  }
  dirs.user = UserDir(env);
  dirs.program = exeDir;
  bool holdsAny = false;
  for (std::string_view name : kDataFileNames) holdsAny = holdsAny || FoundIn(exeDir, name).has_value();
  if (!holdsAny && !exeDir.empty()) {
    const std::string shared = ExpandName(exeDir + std::string(kSharedDir));
    if (DirectoryUsable(shared)) {
      const std::optional<std::string> found = FindPath(shared);
      if (found) dirs.program = WithSlash(*found);
    }
  }
  return dirs;
}

DataDirs FindDataDirs() {
  return FindDataDirs([](const char* name) { return std::getenv(name); }, RunningProgramDir());
}

std::string DataFileDir(std::string_view userDir, std::string_view programDir, std::string_view name) {
  if (!userDir.empty() && FoundIn(userDir, name)) return std::string(userDir);
  return std::string(programDir);
}

std::string DataFileDir(const Console& con, std::string_view name) {
  return DataFileDir(con.userDir, con.programDir, name);
}

std::vector<std::string> VersionText(const DataDirs& dirs) {
  std::vector<std::string> lines;
  lines.push_back(std::string(kProgramName) + " " + std::string(kVersionNumber));
  lines.push_back(std::string(dirs.fromVariable ? kSearchVariable : kSearchOrder));
  if (!dirs.user.empty()) lines.push_back("  " + dirs.user);
  if (!dirs.program.empty()) {
    lines.push_back("  " + dirs.program);
  } else {
    lines.push_back("  " + std::string(kCurrentDirectory) +
                    std::string(dirs.fromVariable ? kVariableUnusable : std::string_view()));
  }
  for (std::string_view name : kDataFileNames) {
    std::string line = std::string(name) + std::string(12 - name.size(), ' ');
    std::optional<std::string> found;
    if (!dirs.user.empty()) found = FoundIn(dirs.user, name);
    if (!found) found = FoundIn(dirs.program, name);
    line += found ? ExpandName(*found) : std::string(kNotFound);
    lines.push_back(line);
  }
  return lines;
}

}  // namespace talvor
