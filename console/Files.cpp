#include "console/Files.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "base/TextLines.h"
#include "console/CommandLine.h"
#include "console/Console.h"

namespace talvor {
namespace {

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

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

std::string SearchDir(const std::string& path) { return path.empty() ? "." : path; }

// Entry names of a directory; empty when it cannot be read.
std::vector<std::string> ReadEntries(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(SearchDir(dir).c_str());
  if (d == nullptr) return names;
  while (const dirent* e = readdir(d)) names.emplace_back(e->d_name);
  closedir(d);
  return names;
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string CurrentDirectory() {
  std::vector<char> buf(4096);
  while (getcwd(buf.data(), buf.size()) == nullptr) {
    if (buf.size() > (1u << 20)) return "/";
    buf.resize(buf.size() * 2);
  }
  return buf.data();
}

}  // namespace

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

std::string DirectoryPart(std::string_view name) { return SplitName(ExpandName(name)).directory; }
std::string NamePart(std::string_view name) { return SplitName(ExpandName(name)).base; }
std::string ExtensionPart(std::string_view name) { return SplitName(ExpandName(name)).extension; }

bool HasWildcards(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

std::string ShownName(std::string_view diskName) {
  std::string shown = IsUtf8(diskName) ? Utf8ToCp437(diskName) : std::string(diskName);
  for (char& c : shown)
    if (static_cast<uint8_t>(c) < 0x20 || c == 0x7F) c = '?';
  return shown;
}

std::optional<std::string> FindPath(std::string_view name) {
  const std::vector<std::string> parts = SplitPath(name);
  std::string path;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    if (!part.empty()) {
      struct stat st {};
      if (lstat((path + part).c_str(), &st) == 0) {
        path += part;
      } else {
        std::optional<std::string> chosen;
        for (const std::string& entry : ReadEntries(path))
          if (EqualIgnoringCase(entry, part) && (!chosen || entry < *chosen)) chosen = entry;
        if (!chosen) return std::nullopt;
        path += *chosen;
      }
    }
    if (i + 1 < parts.size()) path += "/";
  }
  return path;
}

bool FileExists(std::string_view name) {
  if (!HasWildcards(name)) {
    const std::optional<std::string> found = FindPath(name);
    return found && IsRegularFile(*found);
  }
  const NameParts parts = SplitName(name);
  std::string pattern = parts.base + parts.extension;
  // "*.*" means every file, with or without an extension.
  if (pattern == "*.*") pattern = "*";
  const std::optional<std::string> dir = parts.directory.empty() ? std::optional<std::string>("")
                                                                 : FindPath(parts.directory);
  if (!dir) return false;
  for (const std::string& entry : ReadEntries(*dir)) {
    if (fnmatch(pattern.c_str(), entry.c_str(), FNM_CASEFOLD) == 0 && IsRegularFile(*dir + entry))
      return true;
  }
  return false;
}

bool DirectoryUsable(std::string_view name) {
  const std::optional<std::string> dir = FindPath(DirectoryPart(name));
  if (!dir || access(dir->c_str(), R_OK | X_OK) != 0) return false;
  DIR* d = opendir(dir->c_str());
  if (d == nullptr) return false;
  closedir(d);
  return true;
}

std::string FindProgramDir(const char* variable) {
  const char* value = std::getenv(variable);
  if (value != nullptr && *value != '\0') {
    std::string dir = TrimBoth(value, " \t");
    if (!dir.ends_with('/')) dir += "/";
    if (!DirectoryUsable(dir)) return {};
    const std::optional<std::string> found = FindPath(DirectoryPart(dir));
    return found ? *found : std::string();
  }
  std::vector<char> buf(4096);
  const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  return DirectoryPart(std::string_view(buf.data(), static_cast<std::size_t>(n)));
}

bool Console::ResolveFile(std::string& name, std::string_view defaultExt) {
  NameParts parts = SplitName(name);
  if (parts.extension.empty() || parts.extension == ".") parts.extension = std::string(defaultExt);
  name = parts.directory + parts.base + parts.extension;
  if (!HasWildcards(name)) {
    const std::optional<std::string> found = FindPath(name);
    if (found && IsRegularFile(*found)) {
      name = *found;
      return true;
    }
  }
  if (!pickerAllowed || !pickFile) {
    WriteLn(" File " + ShownName(name) + " doesn't exist");
    return false;
  }
  if (!FileExists(name)) name = parts.directory + "*" + parts.extension;
  const bool chosen = pickFile(name);
  return chosen && !name.empty();
}

}  // namespace talvor
