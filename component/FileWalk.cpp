#include <RegexComponent/internal/FileWalk.h>

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

namespace RegexComponent {
namespace {

namespace fs = std::filesystem;

// Owns an open file descriptor.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }

 private:
  int fd_;
};

// The whole contents of one regular file, read into memory. Files are read
// rather than mapped: a mapped file that another process truncates during the
// search would kill this process with SIGBUS.
class FileBytes {
 public:
  // Returns the contents of `name`, or nothing when it is not a regular file
  // (checked on the open descriptor, so a swap after an earlier check is seen)
  // or cannot be opened or read.
  static std::optional<FileBytes> Load(const std::string& name) {
    // O_NONBLOCK: should the name have become a FIFO since it was checked,
    // opening it must not wait for a writer. It has no effect on regular files.
    const FileDescriptor fd(::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info;
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
      return std::nullopt;
    }
    FileBytes bytes;
    if (!bytes.Read(fd.get(), static_cast<std::size_t>(info.st_size))) return std::nullopt;
    return bytes;
  }

  const char* begin() const { return copy_.data(); }
  const char* end() const { return copy_.data() + copy_.size(); }
  bool empty() const { return copy_.empty(); }

 private:
  FileBytes() = default;

  // Reads up to `size` bytes, fewer if the file has shrunk since it was
  // measured. Returns false on a read error.
  bool Read(int fd, std::size_t size) {
    copy_.resize(size);
    std::size_t got = 0;
    while (got < size) {
      const ssize_t n = ::read(fd, copy_.data() + got, size - got);
      if (n == 0) break;
      if (n < 0 && errno != EINTR) return false;
      if (n > 0) got += static_cast<std::size_t>(n);
    }
    copy_.resize(got);
    return true;
  }

  std::string copy_;
};

// Receives a file's name and bytes; returns false to stop the walk.
using FileVisitor = std::function<bool(const std::string& file, const FileBytes& bytes)>;

// fnmatch also gives `[` and `\` a meaning; escaping them leaves `*` and `?`
// as the only wildcards, so that names such as "report [draft].txt" can be
// given literally.
std::string ToFnmatchPattern(const std::string& pattern) {
  std::string escaped;
  escaped.reserve(pattern.size());
  for (const char c : pattern) {
    if (c == '[' || c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

// Returns the entries of `directory` sorted by their names' bytes; an empty
// list when it cannot be opened. A directory that fails part-way keeps the
// entries read so far.
std::vector<fs::directory_entry> SortedEntries(const std::string& directory) {
  std::vector<fs::directory_entry> entries;
  std::error_code error;
  for (fs::directory_iterator it(directory, fs::directory_options::skip_permission_denied, error);
       !error && it != fs::directory_iterator(); it.increment(error)) {
    entries.push_back(*it);
  }
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return a.path().filename().native() < b.path().filename().native();
  });
  return entries;
}

// True for a directory itself, false for a link to one, so that recursion
// never leaves the tree or runs round a link cycle. The entry's observers use
// the type the directory listing reported and ask the file system only when
// it reported none or a link: one lstat per entry was a fifth of a walk's time.
bool IsRealDirectory(const fs::directory_entry& entry) {
  std::error_code error;
  return !entry.is_symlink(error) && entry.is_directory(error);
}

// True for a regular file, directly or through links; dangling links and link
// loops report an error and count as no file. Only links cost a stat.
bool IsRegularFile(const fs::directory_entry& entry) {
  std::error_code error;
  return entry.is_regular_file(error);
}

// Loads `file` and hands it to `visit` unless it is unreadable or empty.
// Returns false when the visitor stops the walk.
bool VisitFile(const std::string& file, const FileVisitor& visit) {
  const std::optional<FileBytes> bytes = FileBytes::Load(file);
  return !bytes || bytes->empty() || visit(file, *bytes);
}

// Hands every file that `spec` names (see GrepFileTree) to `visit`, in walk
// order, until `visit` returns false. Directories are kept as name prefixes,
// each empty (the current directory) or ending in '/', so that a prefix plus
// an entry name is both the reported name and a path to open.
void WalkFiles(const std::string& spec, bool recursive, const FileVisitor& visit) {
  const std::size_t slash = spec.rfind('/');
  const std::string root = slash == std::string::npos ? std::string() : spec.substr(0, slash + 1);
  const std::string pattern = ToFnmatchPattern(spec.substr(root.size()));

  std::vector<std::string> pending{root};  // a stack: the next directory is at the back
  while (!pending.empty()) {
    const std::string prefix = std::move(pending.back());
    pending.pop_back();
    std::vector<std::string> subdirectories;
    for (const fs::directory_entry& entry : SortedEntries(prefix.empty() ? "." : prefix)) {
      const std::string name = entry.path().filename().native();
      if (recursive && IsRealDirectory(entry)) {
        subdirectories.push_back(prefix + name + '/');
      } else if (::fnmatch(pattern.c_str(), name.c_str(), 0) == 0 && IsRegularFile(entry) &&
                 !VisitFile(prefix + name, visit)) {
        return;
      }
    }
    // Reversed onto the stack, so each subdirectory is walked whole, in name order.
    pending.insert(pending.end(), subdirectories.rbegin(), subdirectories.rend());
  }
}

}  // namespace

unsigned GrepFileTree(const std::string& spec, bool recursive, const boost::regex& expression,
                      boost::regex_constants::match_flag_type flags,
                      const FileMatchHandler& onMatch) {
  unsigned found = 0;
  WalkFiles(spec, recursive, [&](const std::string& file, const FileBytes& bytes) {
    const char* const fileBegin = bytes.begin();
    bool goOn = true;
    const auto reportMatch = [&](const boost::match_results<const char*>& match) {
      goOn = !onMatch || onMatch(file, match, fileBegin);
      return goOn;
    };
    found += boost::regex_grep(reportMatch, bytes.begin(), bytes.end(), expression, flags);
    return goOn;
  });
  return found;
}

unsigned FindFileTree(const std::string& spec, bool recursive, const boost::regex& expression,
                      boost::regex_constants::match_flag_type flags,
                      const FileFoundHandler& onFile) {
  unsigned found = 0;
  WalkFiles(spec, recursive, [&](const std::string& file, const FileBytes& bytes) {
    if (!boost::regex_search(bytes.begin(), bytes.end(), expression, flags)) return true;
    ++found;
    return !onFile || onFile(file);
  });
  return found;
}

}  // namespace RegexComponent
