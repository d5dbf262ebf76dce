#pragma once

#include <functional>
#include <string>

#include <boost/regex.hpp>

// A wildcard file walk that runs a compiled expression over the bytes of each
// named file. It knows nothing of components, locks or events: callers wrap it.

namespace RegexComponent {

// Called once per match, in walk order. `file` is the file's name as reported
// (see GrepFileTree). `match` holds the whole match and its sub-expressions as
// pointers into the file's bytes, which start at `fileBegin`, so the offset of
// sub-expression i is match[i].first - fileBegin. The bytes and `match` are
// valid only during the call. Returns false to stop the walk.
using FileMatchHandler =
    std::function<bool(const std::string& file, const boost::match_results<const char*>& match,
                       const char* fileBegin)>;

// Called once per file that holds at least one match, in walk order. Returns
// false to stop the walk.
using FileFoundHandler = std::function<bool(const std::string& file)>;

// Runs `expression` with `flags` over every file that `spec` names and calls
// `onMatch` for each match (boost::regex_grep semantics within one file: the
// matches do not overlap). An empty `onMatch` only counts.
//
// `spec` is a path whose last element is a name pattern in which `*` and `?`
// are the only wildcards (every other character, `[` and `\` included, stands
// for itself; case matters; `*` also matches a leading dot). The directory part
// (everything up to the last '/') may be empty, meaning the current directory,
// relative or absolute. With `recursive`, the pattern is applied in that
// directory and in every directory below it; symbolic links to directories are
// not followed.
//
// Reported names are the directory part exactly as written followed by the
// path below it: "d/*.txt" gives "d/a.txt", "d/sub/b.txt"; "*.txt" gives
// "a.txt", "sub/b.txt". Within a directory, names are visited in byte order,
// its matching files first, then its subdirectories, each one whole.
//
// Only regular files are read, including through a symbolic link to a
// regular file; empty files hold no match. Skipped without an error: names
// that are directories, FIFOs, sockets or devices, dangling links and link
// loops, files and directories that cannot be opened or read, and names that
// vanish during the walk.
//
// Returns the number of matches found, counting the one for which `onMatch`
// returned false. Exceptions thrown by `onMatch` or by the engine (for
// example std::runtime_error when a match is too complex) pass to the caller
// after every file and buffer of the walk has been released. File-system
// errors never throw.
unsigned GrepFileTree(const std::string& spec, bool recursive, const boost::regex& expression,
                      boost::regex_constants::match_flag_type flags,
                      const FileMatchHandler& onMatch);

// Walks the same files as GrepFileTree and calls `onFile` once for each file
// in which `expression` finds a match under `flags`. An empty `onFile` only
// counts. Returns the number of files holding a match, counting the one for
// which `onFile` returned false. Exceptions pass as for GrepFileTree.
unsigned FindFileTree(const std::string& spec, bool recursive, const boost::regex& expression,
                      boost::regex_constants::match_flag_type flags,
                      const FileFoundHandler& onFile);

}  // namespace RegexComponent
