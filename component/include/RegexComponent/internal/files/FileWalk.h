#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <boost/regex.hpp>

// A wildcard file walk that runs a compiled expression over the bytes of each
// named file. It knows nothing of components, locks or events: callers wrap it.
//
//   FileWalkSettings settings;
//   settings.recursive = true;
//   settings.onError = [](const std::string& file, const std::string& why) { ... };
//   unsigned matches = GrepFileTree("logs/*.log", expression, flags, settings,
//       [](const std::string& file, const boost::match_results<const char*>& m,
//          const FileText& text) {
//         std::size_t offset = m[0].first - text.bytes.data();
//         return true;  // false ends the walk
//       });

namespace RegexComponent::internal {

class LiteralPrefilter;

// The bytes of the file being walked. `bytes` is valid during the handler
// call that receives it. To keep the bytes longer, keep a copy of `owner`:
// the walk reads the next file into the same buffer only when nobody else
// holds it, and otherwise into a new one, so held bytes never change.
struct FileText {
  std::string_view bytes;
  std::shared_ptr<const void> owner;
};

// Called once per match, in walk order. `file` is the file's name as reported
// (see GrepFileTree). `match` holds the whole match and its sub-expressions as
// pointers into `text.bytes`, so the offset of sub-expression i is
// match[i].first - text.bytes.data(). `match` is valid only during the call.
// Returns false to stop the walk.
using FileMatchHandler = std::function<bool(
    const std::string& file, const boost::match_results<const char*>& match, const FileText& text)>;

// Called once per file that holds at least one match, in walk order. Returns
// false to stop the walk.
using FileFoundHandler = std::function<bool(const std::string& file, const FileText& text)>;

// Called for each file or directory that the walk meant to search and could
// not, with its name (composed as file names are; "." for the current
// directory) and a sentence saying why. The walk goes on afterwards.
using FileErrorHandler = std::function<void(const std::string& name, const std::string& error)>;

// Called with the bytes of each file after it is read and before the engine
// runs on it; false means the file cannot hold a match and the engine is not
// run on it. It must answer true whenever the engine might find a match.
using FilePrefilter = std::function<bool(std::string_view fileText)>;

// Files larger than this are skipped and reported rather than read: the walk
// holds a whole file in memory, and some files report sizes of terabytes
// (/proc/kcore) or never end. 16 GiB leaves every ordinary file readable;
// on a machine with less memory the allocation fails first, and that file
// is skipped and reported in the same way.
constexpr std::uint64_t kDefaultMaxFileBytes = std::uint64_t{16} << 30;

// Directories held open at once. Only the deepest levels of the walk stay
// open; the others are closed and opened again through ".." on the way back.
constexpr unsigned kDefaultOpenDirectories = 32;

struct FileWalkSettings {
  // Also walk every directory below the starting one.
  bool recursive = false;
  // Told of each file or directory skipped for an error; may be empty.
  FileErrorHandler onError;
  // May be empty: every file goes to the engine.
  FilePrefilter prefilter;
  // May be null: increased by one for each file read and searched (by the
  // prefilter or the engine), whether or not it holds a match, as the walk
  // goes; a handler, or another thread, may read it.
  std::atomic<unsigned>* searched = nullptr;
  // May be null: a literal every match holds (prefilter/LiteralPrefilter.h).
  // Where no match can cross a line, the engine then runs over the lines of a
  // file that hold it rather than over the whole file, with the same results.
  const LiteralPrefilter* literal = nullptr;
  // Files larger than this (by their reported size or by what reading them
  // delivers) are skipped and reported.
  std::uint64_t maxFileBytes = kDefaultMaxFileBytes;
  // GrepFileTree only: a match with a sub-expression at a larger offset is
  // not handed over; its file is reported and the rest of it skipped. The
  // component passes the largest offset its 32-bit positions can carry.
  std::uint64_t maxMatchOffset = UINT64_MAX;
  // The most directory descriptors open at once (values below 2 count as 2).
  // Besides them the walk holds at most one more: a file being read, or the
  // duplicate of a directory's descriptor while it is listed. None while a
  // handler runs.
  unsigned openDirectories = kDefaultOpenDirectories;
  // Test seam: called with a subdirectory's reported name (ending in '/')
  // after its parent was listed and just before it is opened.
  std::function<void(const std::string& directory)> beforeEnteringDirectory;
};

// Runs `expression` with `flags` over every file that `spec` names and calls
// `onMatch` for each match (boost::regex_grep semantics within one file: the
// matches do not overlap). An empty `onMatch` only counts.
//
// `spec` is a path whose last element is a name pattern in which `*` and `?`
// are the only wildcards (every other character, `[` and `\` included, stands
// for itself; case matters; `*` also matches a leading dot). The directory part
// (everything up to the last '/') may be empty, meaning the current directory,
// relative or absolute; it is opened as written, following symbolic links.
// With `settings.recursive`, the pattern is applied in that directory and in
// every directory below it, at any depth. Each directory below the starting
// one is opened through its parent's descriptor without following a link, so
// symbolic links to directories are never followed, not even one swapped in
// for a directory after its parent was listed.
//
// Reported names are the directory part exactly as written followed by the
// path below it: "d/*.txt" gives "d/a.txt", "d/sub/b.txt"; "*.txt" gives
// "a.txt", "sub/b.txt". They may be longer than PATH_MAX. Within a directory,
// names are visited in byte order, its matching files first, then its
// subdirectories, each one whole.
//
// Only regular files are read, including through a symbolic link to a
// regular file, and each is read to its end, whatever size it reports, up to
// `settings.maxFileBytes`. Empty files hold no match. Skipped silently:
// names that are directories, FIFOs, sockets or devices. Skipped and
// reported through `settings.onError`: dangling links and link loops, files
// and directories that cannot be opened, listed or read, names that vanish
// during the walk, directories replaced by something else or met again
// below themselves, files over the size limit or for which no memory can be
// had, and (GrepFileTree) files with a match beyond `maxMatchOffset`.
//
// Returns the number of matches found, counting the one for which `onMatch`
// returned false. Exceptions thrown by a handler, and by the engine other than
// std::bad_alloc (for example std::runtime_error when a match is too
// complex), pass to the caller after every file and buffer of the walk has
// been released. File-system errors never throw.
unsigned GrepFileTree(const std::string& spec, const boost::regex& expression,
                      boost::regex_constants::match_flag_type flags,
                      const FileWalkSettings& settings, const FileMatchHandler& onMatch);

// Walks the same files as GrepFileTree and calls `onFile` once for each file
// in which `expression` finds a match under `flags`. An empty `onFile` only
// counts. Returns the number of files holding a match, counting the one for
// which `onFile` returned false. Errors and exceptions as for GrepFileTree;
// `maxMatchOffset` does not apply.
unsigned FindFileTree(const std::string& spec, const boost::regex& expression,
                      boost::regex_constants::match_flag_type flags,
                      const FileWalkSettings& settings, const FileFoundHandler& onFile);

}  // namespace RegexComponent::internal
