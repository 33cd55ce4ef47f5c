#pragma once
// File names on a file system that distinguishes case, for a program whose
// command line is upper-cased and whose texts are code page 437: every part of
// a path is taken as typed when it exists and otherwise by the one entry that
// matches it without regard to case.
//
// A name on Linux is bytes in the locale's character set (mostly UTF-8). A
// name typed, scripted or read from a file is code page 437 and is converted
// before it is looked up; a name read from disk is converted to code page 437
// only to be shown, and opened by its own bytes. A name handed around may hold
// both kinds of part (the data directory as found on disk, followed by a typed
// script name): a part that does not exist converted is taken as the bytes it
// already is.
#include <optional>
#include <vector>
#include <string>
#include <string_view>

#include "console/NameCodec.h"

namespace talvor {

// A name cut into directory (up to and including the last "/"), base name and
// extension (from the last "." of the part after the directory, dot included).
struct NameParts {
  std::string directory;
  std::string base;
  std::string extension;
};
NameParts SplitName(std::string_view name);

// The absolute form of a name: the current directory put in front of a relative
// one, "." and ".." resolved on the text, repeated "/" folded.
std::string ExpandName(std::string_view name);
// The expanded name split as SplitName splits it; the directory ends in "/".
// No part is cut: the PC's 67-, 8- and 4-character limits do not apply here.
NameParts ExpandAndSplit(std::string_view name);
// The parts of the expanded name; the directory ends in "/".
std::string DirectoryPart(std::string_view name);
std::string NamePart(std::string_view name);
std::string ExtensionPart(std::string_view name);

bool HasWildcards(std::string_view name);

// The path as it stands on disk: each part converted to the locale's set when
// that exists, else its bytes as they are when those exist, otherwise the
// first entry in byte order that equals it without regard to case. nullopt
// when some part is found none of these ways, and for a name that holds a NUL
// byte (the system would read it only up to the NUL: another name).
std::optional<std::string> FindPath(std::string_view name,
                                    const NameCodec& codec = NameCodec::FromLocale());

// A regular file of that name exists (directories, FIFOs and devices do not
// count; a link counts by what it points to). With "*" or "?" in the last
// part: some regular file matches it (NameMatches).
bool FileExists(std::string_view name);
// The entries of the directory of `name` (found as FindPath finds it) that the
// last part of `name`, a pattern, matches (NameMatches), each as directory plus
// entry on disk, in byte order; "." and ".." only for a pattern that asks for
// them by a leading ".". Empty when none matches or the directory is not found.
std::vector<std::string> MatchingNames(std::string_view name);
// The directory of the expanded name can be opened and searched: 0, or the
// errno that stops it (ENOENT when some part of it is not found, EINVAL for a
// name that holds a NUL byte, which no file's name can).
int DirectorySearchError(std::string_view name);
bool DirectoryUsable(std::string_view name);

// The data directory: the environment variable `variable` when set and not empty
// (blanks and tabs around it removed), as an absolute directory ending in "/", or
// empty when that directory cannot be searched; otherwise the directory of the
// running program. Directories named in another case are found as FindPath does.
std::string FindProgramDir(const char* variable);
// The two halves of it: the directory a value of the variable names (as
// above; empty when it cannot be searched), and that of the running program.
std::string DataDirFromValue(std::string_view value);
std::string RunningProgramDir();

}  // namespace talvor
