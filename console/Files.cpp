#include "console/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/Cp437.h"
#include "base/TextLines.h"
#include "console/CommandLine.h"
#include "console/Console.h"

namespace talvor {
namespace {

// A character of a code page 437 name: below 80h the codes are ASCII, control
// codes included (their PC glyphs do not make them letters of a name).
char32_t Cp437Char(uint8_t code) { return code < 0x80 ? code : cp437::ToUnicode(code); }

std::u32string Cp437Chars(std::string_view cp437) {
  std::u32string chars;
  chars.reserve(cp437.size());
  for (char c : cp437) chars.push_back(Cp437Char(static_cast<uint8_t>(c)));
  return chars;
}

// The characters of text that IsUtf8 has accepted.
std::u32string DecodeUtf8(std::string_view s) {
  std::u32string chars;
  for (std::size_t i = 0; i < s.size();) {
    const auto lead = static_cast<uint8_t>(s[i]);
    const std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = n == 1 ? lead : n == 2 ? lead & 0x1F : n == 3 ? lead & 0x0F : lead & 0x07;
    for (std::size_t k = 1; k < n && i + k < s.size(); ++k)
      c = (c << 6) | (static_cast<uint8_t>(s[i + k]) & 0x3F);
    chars.push_back(c);
    i += n;
  }
  return chars;
}

// Lower case for every letter of code page 437 and for its partner, which is
// often outside code page 437 (â and Â, ÿ and Ÿ, the Greek letters): a name
// typed in code page 437 must find the name on disk in either case.
char32_t FoldCase(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 0x20;
  if (c < 0x80) return c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;     // À-Þ but ×
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;  // Α-Ω
  switch (c) {
    case 0x0178: return 0x00FF;  // Ÿ
    case 0x0191: return 0x0192;  // Ƒ
    case 0x1E9E: return 0x00DF;  // capital sharp s
    case 0x03C2: return 0x03C3;  // final sigma
    case 0x00B5: return 0x03BC;  // micro sign, code page 437's µ
    case 0x2126: return 0x03C9;  // ohm sign
    case 0x212A: return 'k';     // Kelvin sign
    case 0x212B: return 0x00E5;  // Angstrom sign
    default: return c;
  }
}

std::u32string Folded(std::u32string chars) {
  for (char32_t& c : chars) c = FoldCase(c);
  return chars;
}

// The bytes converted from one character set to another, or nothing when
// some character has no form in the target set.
std::optional<std::string> Convert(const std::string& to, const std::string& from,
                                   std::string_view in) {
  iconv_t cd = iconv_open(to.c_str(), from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out(in.size() * 4 + 16, '\0');
  char* inAt = const_cast<char*>(in.data());
  std::size_t inLeft = in.size();
  char* outAt = out.data();
  std::size_t outLeft = out.size();
  bool ok = iconv(cd, &inAt, &inLeft, &outAt, &outLeft) != static_cast<std::size_t>(-1);
  // A stateful set may have a shift sequence to close.
  if (ok) ok = iconv(cd, nullptr, nullptr, &outAt, &outLeft) != static_cast<std::size_t>(-1);
  iconv_close(cd);
  if (!ok) return std::nullopt;
  out.resize(out.size() - outLeft);
  return out;
}

bool NamesUtf8(std::string_view codeset) {
  constexpr std::array<const char*, 7> kUtf8Sets{"UTF-8",  "UTF8",     "ANSI_X3.4-1968", "ASCII",
                                                 "US-ASCII", "646", ""};
  const std::string set(codeset);
  for (const char* s : kUtf8Sets)
    if (strcasecmp(set.c_str(), s) == 0) return true;
  return false;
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

// No file's name holds a NUL byte; the system would take such a name only up
// to it, and so stand for another file.
bool HoldsNul(std::string_view name) { return name.find('\0') != std::string_view::npos; }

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

bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

std::string CurrentDirectory() {
  std::vector<char> buf(4096);
  while (getcwd(buf.data(), buf.size()) == nullptr) {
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

PathWalk Walk(std::string_view name, const NameCodec& codec) {
  PathWalk walk;
  walk.parts = SplitPath(name);
  if (HoldsNul(name)) return walk;
  std::string path;
  for (std::size_t i = 0; i < walk.parts.size(); ++i) {
    const std::string& part = walk.parts[i];
    std::string found;
    bool asBytes = false;
    if (!part.empty()) {
      const std::string converted = codec.ToDisk(part);
      if (Exists(path + converted)) {
        found = converted;
      } else if (converted != part && Exists(path + part)) {
        found = part;
        asBytes = true;
      } else {
        const std::u32string wanted = Folded(Cp437Chars(part));
        std::optional<std::string> chosen;
        for (const std::string& entry : ReadEntries(path))
          if ((!chosen || entry < *chosen) && Folded(codec.Characters(entry)) == wanted)
            chosen = entry;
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
    const bool disk = i < walk.asBytes.size() && walk.asBytes[i];
    shown += disk ? codec.Shown(walk.parts[i]) : walk.parts[i];
  }
  return shown;
}

}  // namespace

NameCodec NameCodec::FromLocale() {
  // The environment's locale, not the one the program has set: before the
  // terminal is taken the program still runs in the C locale.
  locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return NameCodec("UTF-8");
  NameCodec codec(nl_langinfo_l(CODESET, locale));
  freelocale(locale);
  return codec;
}

NameCodec::NameCodec(std::string_view codeset) {
  if (NamesUtf8(codeset)) return;
  const std::string set(codeset);
  // A set iconv does not know cannot be converted: names are then taken as UTF-8.
  iconv_t cd = iconv_open(set.c_str(), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return;
  iconv_close(cd);
  codeset_ = set;
}

std::string NameCodec::ToDisk(std::string_view cp437) const {
  if (IsUtf8()) return Cp437ToUtf8(cp437);
  std::string disk;
  for (char c : cp437) {
    const std::string utf8 = Cp437ToUtf8(std::string_view(&c, 1));
    const std::optional<std::string> converted = Convert(codeset_, "UTF-8", utf8);
    disk += converted ? *converted : utf8;
  }
  return disk;
}

std::u32string NameCodec::Characters(std::string_view disk) const {
  if (IsUtf8()) return talvor::IsUtf8(disk) ? DecodeUtf8(disk) : Cp437Chars(disk);
  const std::optional<std::string> utf8 = Convert("UTF-8", codeset_, disk);
  return utf8 && talvor::IsUtf8(*utf8) ? DecodeUtf8(*utf8) : Cp437Chars(disk);
}

std::string NameCodec::Shown(std::string_view disk) const {
  std::string shown;
  bool first = true;
  for (const std::string& part : SplitPath(disk)) {
    if (!first) shown += '/';
    first = false;
    for (char32_t c : Characters(part)) {
      if (c < 0x20 || c == 0x7F) {
        shown += '?';
      } else if (c < 0x80) {
        shown += static_cast<char>(c);
      } else {
        const std::optional<uint8_t> code = cp437::FromUnicode(c);
        shown += code ? static_cast<char>(*code) : '?';
      }
    }
  }
  return shown;
}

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

NameParts ExpandAndSplit(std::string_view name) { return SplitName(ExpandName(name)); }
std::string DirectoryPart(std::string_view name) { return ExpandAndSplit(name).directory; }
std::string NamePart(std::string_view name) { return ExpandAndSplit(name).base; }
std::string ExtensionPart(std::string_view name) { return ExpandAndSplit(name).extension; }

bool HasWildcards(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

std::string ShownName(std::string_view diskName) { return NameCodec::FromLocale().Shown(diskName); }

bool NameMatches(std::string_view pattern, std::string_view diskName, const NameCodec& codec) {
  std::string_view last = pattern.substr(pattern.rfind('/') + 1);
  // Every name, with or without an extension.
  if (last == "*.*") last = "*";
  const std::u32string p = Folded(Cp437Chars(last));
  const std::u32string n = Folded(codec.Characters(diskName));
  // A hidden name is only found by a pattern that names its dot.
  if (!n.empty() && n[0] == U'.' && !p.empty() && (p[0] == U'*' || p[0] == U'?')) return false;
  // Greedy with one step back to the latest "*": linear in practice, never exponential.
  std::size_t pi = 0, ni = 0, star = std::u32string::npos, resume = 0;
  while (ni < n.size()) {
    if (pi < p.size() && p[pi] == U'*') {
      star = pi++;
      resume = ni;
    } else if (pi < p.size() && (p[pi] == U'?' || p[pi] == n[ni])) {
      ++pi;
      ++ni;
    } else if (star != std::u32string::npos) {
      pi = star + 1;
      ni = ++resume;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == U'*') ++pi;
  return pi == p.size();
}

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
  const NameCodec codec = NameCodec::FromLocale();
  if (!HasWildcards(name)) {
    const std::optional<std::string> found = FindPath(name, codec);
    if (found && IsRegularFile(*found)) {
      name = *found;
      return true;
    }
  }
  if (!pickerAllowed || !pickFile) {
    WriteLn(" File " + ShownAsGiven(name, codec) + " doesn't exist");
    return false;
  }
  if (!FileExists(name)) name = parts.directory + "*" + parts.extension;
  const bool chosen = pickFile(name);
  return chosen && !name.empty();
}

}  // namespace talvor
