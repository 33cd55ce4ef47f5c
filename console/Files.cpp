#include "console/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/TextLines.h"
#include "console/CommandLine.h"
#include "console/Console.h"

namespace talvor {
namespace {

// Empty parts are kept, so joining the parts with "/" gives the name back: "/a/" becomes "", "a",
// "". Even an empty name yields one empty part, which lets ExpandName call back() on the result.
std::vector<std::string> SplitPath(std::string_view name) {
  std::vector<std::string> parts;
  std::size_t pos = 0;
  while (pos <= name.size()) {
    const std::size_t slash = name.find('/', pos);
    const std::size_t end = slash == std::string_view::npos ? name.size() : slash;
    parts.emplace_back(name.substr(pos, end - pos));
    if (slash == std::string_view::npos) break;
    pos = slash + 1;
  }
  return parts;
}

// An empty prefix means the current directory, but opendir would fail on an empty name.
std::string SearchDir(const std::string& path) { return path.empty() ? "." : path; }

// No file's name holds a NUL byte; the system would take such a name only up
// to it, and so stand for another file.
bool HoldsNul(std::string_view name) { return name.find('\0') != std::string_view::npos; }

// Entry names of a directory; empty when it cannot be read.
std::vector<std::string> ReadEntries(const std::string& dir) {
  // The order is whatever readdir delivers, so callers that need a stable result sort or take the
  // smallest. "." and ".." are among the names.
  std::vector<std::string> names;
  DIR* d = opendir(SearchDir(dir).c_str());
  if (d == nullptr) return names;
  while (const dirent* e = readdir(d)) names.emplace_back(e->d_name);
  closedir(d);
  return names;
}

// stat follows links: a link to a regular file counts, one that points nowhere does not.
bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// lstat looks at the link itself, so Walk also finds a link whose target is gone.
bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

std::string CurrentDirectory() {
  std::vector<char> buf(4096);
  while (getcwd(buf.data(), buf.size()) == nullptr) {
    // Every failure of getcwd is retried with a doubled buffer, whatever its cause; after the try
    // with 2 MiB the root stands in.
    if (buf.size() > (1u << 20)) return "/";
    buf.resize(buf.size() * 2);
  }
  return buf.data();
}

// A name followed part by part on disk, as far as its parts are found.
struct PathWalk {
  std::vector<std::string> parts;   // as given
  std::vector<std::string> onDisk;  // the parts found, in order
  std::vector<bool> asBytes;        // found as the bytes the part already was

  // Walk adds one entry for each part found and stops at the first one missing, so equal lengths
  // mean the whole name was found.
  bool Complete() const { return onDisk.size() == parts.size(); }
  std::string Path() const {
    std::string path;
    for (std::size_t i = 0; i < onDisk.size(); ++i) {
      if (i > 0) path += "/";
      path += onDisk[i];
    }
    return path;
  }
};

// Each part is tried converted to the disk's encoding, then as its own bytes, then by comparing
// every entry without regard to case. An exact name therefore wins over one that differs only in
// case.
PathWalk Walk(std::string_view name, const NameCodec& codec) {
  PathWalk walk;
  walk.parts = SplitPath(name);
  // The parts are already filled in, so ShownAsGiven can still print the name, while Complete() is
  // false.
  if (HoldsNul(name)) return walk;
  std::string path;
  for (std::size_t i = 0; i < walk.parts.size(); ++i) {
    const std::string& part = walk.parts[i];
    std::string found;
    bool asBytes = false;
    // An empty part, from a leading, trailing or doubled slash, stands for itself and needs no
    // lookup.
    if (!part.empty()) {
      const std::string converted = codec.ToDisk(part);
      if (Exists(path + converted)) {
        found = converted;
      } else if (converted != part && Exists(path + part)) {
        found = part;
        asBytes = true;
      } else {
        // Folding works on characters, since the same letter can have different bytes in code page
        // 437 and on disk.
        const std::u32string wanted = FoldedCase(Cp437Characters(part));
        std::optional<std::string> chosen;
        for (const std::string& entry : ReadEntries(path))
          if ((!chosen || entry < *chosen) && FoldedCase(codec.Characters(entry)) == wanted)
            chosen = entry;
        // Leaves onDisk shorter than parts, which marks the name as not found.
        if (!chosen) return walk;
        found = *chosen;
      }
    }
    walk.onDisk.push_back(found);
    walk.asBytes.push_back(asBytes);
    path += found;
    if (i + 1 < walk.parts.size()) path += "/";
  }
  return walk;
}

// A name as the user gave it, for a message: typed parts as they are, parts
// that were already names on disk (a data directory) in code page 437.
std::string ShownAsGiven(std::string_view name, const NameCodec& codec) {
  const PathWalk walk = Walk(name, codec);
  std::string shown;
  for (std::size_t i = 0; i < walk.parts.size(); ++i) {
    if (i > 0) shown += "/";
    // asBytes ends where the walk stopped; the parts beyond it count as typed.
    const bool disk = i < walk.asBytes.size() && walk.asBytes[i];
    shown += disk ? codec.Shown(walk.parts[i]) : walk.parts[i];
  }
  return shown;
}

}  // namespace

// The three pieces joined give the name back. Only the last dot of the last part splits:
// "/d/a.b.c" gives "/d/", "a.b" and ".c", and the extension keeps its dot.
NameParts SplitName(std::string_view name) {
  NameParts parts;
  const std::size_t slash = name.rfind('/');
  const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  parts.directory = std::string(name.substr(0, nameStart));
  const std::string_view rest = name.substr(nameStart);
  const std::size_t dot = rest.rfind('.');
  parts.base = std::string(rest.substr(0, dot));
  if (dot != std::string_view::npos) parts.extension = std::string(rest.substr(dot));
  return parts;
}

// Works on the text without asking the disk about links: ".." removes the part before it, and at
// the root it does nothing. With "/d" as current directory, "s/../f" becomes "/d/f" and "s/.."
// becomes "/d/".
std::string ExpandName(std::string_view name) {
  std::string full = name.starts_with('/') ? std::string(name) : CurrentDirectory() + "/" + std::string(name);
  std::vector<std::string> kept;
  const std::vector<std::string> parts = SplitPath(full);
  for (const std::string& p : parts) {
    if (p.empty() || p == ".") continue;
    if (p == "..") {
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(p);
  }
  std::string out;
  for (const std::string& p : kept) out += "/" + p;
  // A name that ends in a directory reference names that directory itself.
  const std::string& last = parts.back();
  if (out.empty() || last.empty() || last == "." || last == "..") out += "/";
  return out;
}

NameParts ExpandAndSplit(std::string_view name) { return SplitName(ExpandName(name)); }
std::string DirectoryPart(std::string_view name) { return ExpandAndSplit(name).directory; }
std::string NamePart(std::string_view name) { return ExpandAndSplit(name).base; }
std::string ExtensionPart(std::string_view name) { return ExpandAndSplit(name).extension; }

bool HasWildcards(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

// A relative name stays relative. Success says only that the entry exists, not that it is a
// regular file or can be read.
std::optional<std::string> FindPath(std::string_view name, const NameCodec& codec) {
  const PathWalk walk = Walk(name, codec);
  if (!walk.Complete()) return std::nullopt;
  return walk.Path();
}

bool FileExists(std::string_view name) {
  if (HoldsNul(name)) return false;
  const NameCodec codec = NameCodec::FromLocale();
  if (!HasWildcards(name)) {
    const std::optional<std::string> found = FindPath(name, codec);
    return found && IsRegularFile(*found);
  }
  // Only the last part acts as a pattern; wildcards in the directory are looked up as ordinary
  // characters.
  const NameParts parts = SplitName(name);
  const std::optional<std::string> dir = parts.directory.empty()
                                             ? std::optional<std::string>("")
                                             : FindPath(parts.directory, codec);
  if (!dir) return false;
  const std::string pattern = parts.base + parts.extension;
  for (const std::string& entry : ReadEntries(*dir))
    if (NameMatches(pattern, entry, codec) && IsRegularFile(*dir + entry)) return true;
  return false;
}

// Full or relative paths as on disk, sorted by bytes. Unlike FileExists this does not check the
// kind of entry, so directories can be among them. A directory that cannot be found or read gives
// an empty list, just like no match.
std::vector<std::string> MatchingNames(std::string_view name) {
  if (HoldsNul(name)) return {};
  const NameCodec codec = NameCodec::FromLocale();
  const NameParts parts = SplitName(name);
  const std::optional<std::string> dir = parts.directory.empty()
                                             ? std::optional<std::string>("")
                                             : FindPath(parts.directory, codec);
  std::vector<std::string> matches;
  if (!dir) return matches;
  const std::string pattern = parts.base + parts.extension;
  for (const std::string& entry : ReadEntries(*dir)) {
    if (NameMatches(pattern, entry, codec)) matches.push_back(*dir + entry);
  }
  std::sort(matches.begin(), matches.end());
  return matches;
}

int DirectorySearchError(std::string_view name) {
  if (HoldsNul(name)) return EINVAL;
  // Only the part up to the last "/" is tested: "a/b" checks "a/", so a directory must be given
  // with its slash to be checked itself.
  const std::optional<std::string> dir = FindPath(DirectoryPart(name));
  if (!dir) return ENOENT;
  DIR* d = opendir(dir->c_str());
  if (d == nullptr) return errno;
  closedir(d);
  // Without search permission its entries can be listed but not looked at.
  if (faccessat(AT_FDCWD, dir->c_str(), X_OK, AT_EACCESS) != 0) return errno;
  return 0;
}

bool DirectoryUsable(std::string_view name) { return DirectorySearchError(name) == 0; }

std::string DataDirFromValue(std::string_view value) {
  std::string dir = TrimBoth(value, " \t");
  if (!dir.ends_with('/')) dir += "/";
  if (!DirectoryUsable(dir)) return {};
  const std::optional<std::string> found = FindPath(DirectoryPart(dir));
  return found ? *found : std::string();
}

std::string RunningProgramDir() {
  std::vector<char> buf(4096);
  const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  return DirectoryPart(std::string_view(buf.data(), static_cast<std::size_t>(n)));
}

std::string FindProgramDir(const char* variable) {
  const char* value = std::getenv(variable);
  if (value != nullptr && *value != '\0') return DataDirFromValue(value);
  return RunningProgramDir();
}

bool Console::ResolveFile(std::string& name, std::string_view defaultExt) {
  NameParts parts = SplitName(name);
  if (parts.extension.empty() || parts.extension == ".") parts.extension = std::string(defaultExt);
  name = parts.directory + parts.base + parts.extension;
  const NameCodec codec = NameCodec::FromLocale();
  if (!HasWildcards(name)) {
    const std::optional<std::string> found = FindPath(name, codec);
    if (found && IsRegularFile(*found)) {
      name = *found;
      return true;
    }
  }
  if (!pickerAllowed || !services) {
    WriteLn(" File " + ShownAsGiven(name, codec) + " doesn't exist");
    return false;
  }
  const std::string asGiven = name;
  if (!FileExists(name)) name = parts.directory + "*" + parts.extension;
  const std::optional<bool> chosen = PickFile(name);
  if (!chosen) {  // no picker above this console
    name = asGiven;
    WriteLn(" File " + ShownAsGiven(name, codec) + " doesn't exist");
    return false;
  }
  return *chosen && !name.empty();
}

}  // namespace talvor
