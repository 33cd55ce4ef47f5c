#pragma once
// Where the start-up script, the description file and the help file are read
// from. Each is looked for first in the user's own directory, so that a user's
// TALVOR.RUN needs no copy of the rest, and then in the program's directory;
// TALVOR set in the environment names the one directory instead.
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace talvor {

class Console;

inline constexpr std::array<std::string_view, 3> kDataFileNames = {"TALVOR.RUN", "TALVOR.ID", "TALVOR.HLP"};

struct DataDirs {
  // TALVOR named the directory: `user` is empty.
  bool fromVariable = false;
  // Empty, or absolute and ending in "/"; it need not exist.
  std::string user;
  // Empty (the current directory), or absolute and ending in "/".
  std::string program;
};

// A variable of the environment by name; nullptr when it is not set.
using EnvironmentLookup = std::function<const char*(const char* name)>;

// TALVOR, when set and not empty, names the one directory (as FindProgramDir
// finds it). Otherwise the user's directory is $XDG_CONFIG_HOME/talvor/, or
// $HOME/.config/talvor/ when XDG_CONFIG_HOME is unset, empty or relative (no
// user's directory without either), and the program's is `exeDir`, or
// ../share/talvor/ beside it when `exeDir` holds none of the data files and
// that directory can be searched: the layout of a package, the program in
// /usr/bin and its files in /usr/share/talvor.
DataDirs FindDataDirs(const EnvironmentLookup& env, const std::string& exeDir);
// The same for this process: its environment and /proc/self/exe.
DataDirs FindDataDirs();

// The directory that the data file `name` is read from: the user's when it
// holds a regular file of that name (in any case), else the program's, whose
// name a message about a missing file then shows.
std::string DataFileDir(std::string_view userDir, std::string_view programDir, std::string_view name);
std::string DataFileDir(const Console& con, std::string_view name);

// What `talvor --version` prints: the name and version, the directories
// looked in, in order, and where each data file was found.
std::vector<std::string> VersionText(const DataDirs& dirs);

}  // namespace talvor
