#include <RegexComponent/internal/files/FileWalk.h>

#include <RegexComponent/internal/prefilter/PrefilteredCalls.h>

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace RegexComponent::internal {
namespace {

std::string ErrorText(int error) { return std::generic_category().message(error); }

// Owns an open file descriptor, or none.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    Reset(std::exchange(other.fd_, -1));
    return *this;
  }
  ~Descriptor() { Reset(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// Where a directory lives; a directory reached again below itself (a bind
// mount of an ancestor) or a descriptor reopened to the wrong place is told
// by it.
struct Identity {
  dev_t device;
  ino_t inode;
  bool operator<(const Identity& other) const {
    return device != other.device ? device < other.device : inode < other.inode;
  }
  bool operator==(const Identity& other) const {
    return device == other.device && inode == other.inode;
  }
};

Identity IdentityOf(const struct stat& info) { return {info.st_dev, info.st_ino}; }

// Memory for one file's bytes. It comes from malloc so that a failed
// allocation is a null pointer to report for that file, not an exception:
// sanitizer runtimes end the process when operator new fails.
class FileBuffer {
 public:
  FileBuffer() = default;
  ~FileBuffer() { std::free(data_); }
  FileBuffer(const FileBuffer&) = delete;
  FileBuffer& operator=(const FileBuffer&) = delete;

  char* data() { return data_; }
  std::size_t capacity() const { return capacity_; }

  // Makes room for at least `bytes`, dropping the contents. False when the
  // memory cannot be had; the buffer is then empty.
  bool Reserve(std::size_t bytes) {
    if (bytes <= capacity_) return true;
    std::free(data_);
    capacity_ = 0;
    data_ = static_cast<char*>(std::malloc(bytes));
    if (data_ == nullptr) return false;
    capacity_ = bytes;
    return true;
  }

  // Grows to `bytes`, keeping the contents. False (contents kept) when the
  // memory cannot be had.
  bool Grow(std::size_t bytes) {
    char* grown = static_cast<char*>(std::realloc(data_, bytes));
    if (grown == nullptr) return false;
    data_ = grown;
    capacity_ = bytes;
    return true;
  }

 private:
  char* data_ = nullptr;
  std::size_t capacity_ = 0;
};

// Reads whole files into one buffer that it reuses from file to file while
// nobody else holds it.
class FileReader {
 public:
  explicit FileReader(std::uint64_t maxBytes)
      : maxBytes_(static_cast<std::size_t>(
            std::min<std::uint64_t>(maxBytes, std::numeric_limits<std::size_t>::max() - 1))) {}

  // Reads `fd`, which reported `reportedSize`, to its end. Returns an empty
  // text and sets `error` when the file cannot be read whole.
  FileText Read(int fd, off_t reportedSize, std::string& error) {
    if (reportedSize > 0 && static_cast<std::uint64_t>(reportedSize) > maxBytes_) {
      error = TooLarge();
      return FileText();
    }
    FileBuffer& buffer = WritableBuffer();
    // One byte beyond the reported size lets the read that meets the end
    // find room without growing the buffer.
    const std::size_t wanted = std::min(
        std::max(static_cast<std::size_t>(reportedSize) + 1, kSmallestBuffer), maxBytes_ + 1);
    if (!buffer.Reserve(wanted)) {
      error = NoMemory(wanted);
      return FileText();
    }
    std::size_t size = 0;
    for (;;) {
      if (size == buffer.capacity() && !MakeRoom(buffer, error)) return FileText();
      const ssize_t got = ::read(fd, buffer.data() + size, buffer.capacity() - size);
      if (got == 0) break;
      if (got < 0) {
        if (errno == EINTR) continue;
        error = ErrorText(errno);
        return FileText();
      }
      size += static_cast<std::size_t>(got);
    }
    return FileText{std::string_view(buffer.data(), size), buffer_};
  }

 private:
  // Files that report no size (those under /proc) start with this much.
  static constexpr std::size_t kSmallestBuffer = std::size_t{64} * 1024;

  // The buffer to read the next file into: the last one, unless a holder of
  // an earlier FileText still reads it.
  FileBuffer& WritableBuffer() {
    if (!buffer_ || buffer_.use_count() > 1) buffer_ = std::make_shared<FileBuffer>();
    return *buffer_;
  }

  // The file delivers more than it reported: doubles the buffer, up to one
  // byte beyond the limit, so that a file over it is recognised.
  bool MakeRoom(FileBuffer& buffer, std::string& error) {
    if (buffer.capacity() > maxBytes_) {
      error = TooLarge();
      return false;
    }
    const std::size_t grown =
        buffer.capacity() > maxBytes_ / 2 ? maxBytes_ + 1 : buffer.capacity() * 2;
    if (!buffer.Grow(grown)) {
      error = NoMemory(grown);
      return false;
    }
    return true;
  }

  std::string TooLarge() const {
    return "larger than the limit of " + std::to_string(maxBytes_) + " bytes; not searched";
  }
  static std::string NoMemory(std::size_t bytes) {
    return "not enough memory to read it (" + std::to_string(bytes) + " bytes); not searched";
  }

  std::size_t maxBytes_;
  std::shared_ptr<FileBuffer> buffer_;
};

// Receives a file's name and bytes; returns false to stop the walk.
using FileVisitor = std::function<bool(const std::string& file, const FileText& text)>;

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

struct Entry {
  std::string name;
  unsigned char type;  // d_type: DT_UNKNOWN when the file system does not say
};

// Walks the tree one directory descriptor per level, opening each level
// through its parent's descriptor, so that neither depth nor the length of
// the composed names is limited. Only the deepest `openDirectories` levels
// stay open; the others are closed on the way down and reopened through ".."
// on the way back up, and a reopened level must be the directory it was.
class TreeWalker {
 public:
  TreeWalker(const std::string& spec, const FileWalkSettings& settings)
      : settings_(settings),
        reader_(settings.maxFileBytes),
        window_(std::max(2u, settings.openDirectories)) {
    const std::size_t slash = spec.rfind('/');
    start_ = slash == std::string::npos ? std::string() : spec.substr(0, slash + 1);
    pattern_ = ToFnmatchPattern(spec.substr(start_.size()));
  }

  // Hands every file to `visit`, in walk order, until `visit` returns false.
  void Run(const FileVisitor& visit) {
    if (!EnterStart() || !ScanTop(visit)) return;
    while (!levels_.empty()) {
      Level& top = levels_.back();
      if (top.next == top.subdirectories.size()) {
        Ascend();
      } else if (Descend(std::move(top.subdirectories[top.next++])) && !ScanTop(visit)) {
        return;
      }
    }
  }

  // Reports `name` as skipped for `why`.
  void Report(const std::string& name, const std::string& why) const {
    if (settings_.onError) settings_.onError(name, why);
  }

 private:
  struct Level {
    Descriptor fd;  // closed while the level is outside the window
    Identity identity;
    std::string name;          // in the parent; empty for the starting directory
    std::size_t prefixLength;  // path_ up to and including this level's '/'
    std::vector<std::string> subdirectories;
    std::size_t next = 0;  // the next subdirectory to walk
  };

  // The name under which a directory is reported: its prefix without the
  // final '/', "." for the current directory.
  static std::string DirectoryName(const std::string& prefix) {
    if (prefix.empty()) return ".";
    return prefix.size() > 1 && prefix.back() == '/' ? prefix.substr(0, prefix.size() - 1) : prefix;
  }

  Descriptor OpenStart() const {
    return Descriptor(
        ::open(start_.empty() ? "." : start_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  }

  // Opens the starting directory as written, following links.
  bool EnterStart() {
    Descriptor fd = OpenStart();
    struct stat info;
    if (!fd.IsOpen() || ::fstat(fd.get(), &info) != 0) {
      Report(DirectoryName(start_), ErrorText(errno));
      return false;
    }
    path_ = start_;
    Push(std::move(fd), IdentityOf(info), std::string());
    return true;
  }

  void Push(Descriptor fd, Identity identity, std::string name) {
    ancestors_.insert(identity);
    levels_.push_back(Level{std::move(fd), identity, std::move(name), path_.size(), {}, 0});
  }

  void Pop() {
    ancestors_.erase(levels_.back().identity);
    levels_.pop_back();
    firstOpen_ = std::min(firstOpen_, levels_.size());
    path_.resize(levels_.empty() ? 0 : levels_.back().prefixLength);
  }

  // Lists the deepest level, hands its matching files to `visit` and keeps
  // its subdirectories for later. False when `visit` stopped the walk.
  bool ScanTop(const FileVisitor& visit) {
    const int fd = levels_.back().fd.get();
    for (Entry& entry : List(fd)) {
      if (settings_.recursive && IsDirectory(fd, entry)) {
        levels_.back().subdirectories.push_back(std::move(entry.name));
      } else if (::fnmatch(pattern_.c_str(), entry.name.c_str(), 0) == 0 &&
                 !VisitEntry(fd, entry.name, entry.type, visit)) {
        return false;
      }
    }
    return true;
  }

  // Returns the entries of the directory open as `fd`, sorted by their names'
  // bytes. A listing that fails part-way keeps the entries read so far.
  std::vector<Entry> List(int fd) const {
    std::vector<Entry> entries;
    // fdopendir takes over the descriptor it is given: it gets a duplicate,
    // as `fd` is still needed to open the entries.
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    DIR* const dir = copy < 0 ? nullptr : ::fdopendir(copy);
    if (dir == nullptr) {
      const int error = errno;
      if (copy >= 0) ::close(copy);
      Report(DirectoryName(path_), "cannot list it: " + ErrorText(error));
      return entries;
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> closer(dir, &::closedir);
    for (;;) {
      errno = 0;
      const struct dirent* entry = ::readdir(dir);
      if (entry == nullptr) break;
      const char* name = entry->d_name;
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
      entries.push_back(Entry{name, entry->d_type});
    }
    if (errno != 0) Report(DirectoryName(path_), "cannot list all of it: " + ErrorText(errno));
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
  }

  // True for a directory itself, false for a link to one, so that recursion
  // never leaves the tree through a link. The listing's type is trusted;
  // only file systems that give none cost a status call.
  static bool IsDirectory(int fd, const Entry& entry) {
    if (entry.type != DT_UNKNOWN) return entry.type == DT_DIR;
    struct stat info;
    return ::fstatat(fd, entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISDIR(info.st_mode);
  }

  // Reads the entry `name` of the directory `fd` if it is a regular file,
  // directly or through links, and hands it to `visit`. Returns false when
  // `visit` stops the walk.
  bool VisitEntry(int fd, const std::string& name, unsigned char type, const FileVisitor& visit) {
    const std::size_t prefixLength = path_.size();
    path_ += name;
    const bool goOn = VisitFile(fd, name, type, visit);
    path_.resize(prefixLength);
    return goOn;
  }

  bool VisitFile(int fd, const std::string& name, unsigned char type, const FileVisitor& visit) {
    // Directories, FIFOs, sockets and devices are not read, and never opened.
    if (type != DT_REG && type != DT_LNK && type != DT_UNKNOWN) return true;
    struct stat info;
    if (type != DT_REG) {
      if (::fstatat(fd, name.c_str(), &info, 0) != 0) return Skip(ErrorText(errno));
      if (!S_ISREG(info.st_mode)) return true;
    }
    // O_NONBLOCK: should the name have become a FIFO since it was listed,
    // opening it must not wait for a writer. It has no effect on regular files.
    Descriptor file(::openat(fd, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.IsOpen() || ::fstat(file.get(), &info) != 0) return Skip(ErrorText(errno));
    if (!S_ISREG(info.st_mode)) return true;  // swapped for a special file since the listing
    std::string error;
    const FileText text = reader_.Read(file.get(), info.st_size, error);
    if (!error.empty()) return Skip(error);
    file.Reset();  // the handler may open files of its own
    return text.bytes.empty() || visit(path_, text);
  }

  // Reports the file being visited; the walk goes on.
  bool Skip(const std::string& why) {
    Report(path_, why);
    return true;
  }

  // Opens the subdirectory `name` of the deepest level and makes it the
  // deepest level. False, after a report, when it cannot be entered.
  bool Descend(std::string name) {
    const std::size_t parent = levels_.size() - 1;
    path_ += name;
    path_ += '/';
    if (settings_.beforeEnteringDirectory) settings_.beforeEnteringDirectory(path_);
    if (levels_.size() - firstOpen_ >= window_) levels_[firstOpen_++].fd.Reset();
    Descriptor fd(::openat(levels_[parent].fd.get(), name.c_str(),
                           O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info;
    std::string why;
    if (!fd.IsOpen()) {
      // O_NOFOLLOW fails with ELOOP on a link, O_DIRECTORY with ENOTDIR on a
      // file: the entry was a directory when its parent was listed.
      why = errno == ELOOP || errno == ENOTDIR
                ? "no longer a directory (replaced since its parent was listed); not entered"
                : ErrorText(errno);
    } else if (::fstat(fd.get(), &info) != 0) {
      why = ErrorText(errno);
    } else if (ancestors_.count(IdentityOf(info)) != 0) {
      why = "the same directory as one above it (a bind mount?); not entered again";
    }
    if (!why.empty()) {
      Report(DirectoryName(path_), why);
      path_.resize(levels_[parent].prefixLength);
      return false;
    }
    Push(std::move(fd), IdentityOf(info), std::move(name));
    return true;
  }

  // Leaves the deepest level. When its parent is outside the window, the
  // parent is reopened first, through "..".
  void Ascend() {
    const std::size_t child = levels_.size() - 1;
    if (child == 0 || levels_[child - 1].fd.IsOpen()) {
      Pop();
      return;
    }
    Descriptor parent(::openat(levels_[child].fd.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat info;
    const bool same = parent.IsOpen() && ::fstat(parent.get(), &info) == 0 &&
                      IdentityOf(info) == levels_[child - 1].identity;
    Pop();
    if (same) {
      levels_.back().fd = std::move(parent);
      firstOpen_ = levels_.size() - 1;
    } else {
      // The child was moved elsewhere: find the parent again from the top.
      parent.Reset();
      Reenter();
    }
  }

  // Opens the deepest level again by its names from the starting directory,
  // checking each step. Where a step fails, that directory is reported and
  // dropped with everything below it, and the walk goes on in its parent.
  void Reenter() {
    while (!levels_.empty()) {
      const std::size_t failed = ReopenDeepest();
      if (failed == levels_.size()) return;
      Report(DirectoryName(path_.substr(0, levels_[failed].prefixLength)),
             "moved or removed during the walk; the rest of it is not searched");
      while (levels_.size() > failed) Pop();
    }
  }

  // Returns the index of the first level that is no longer where it was, or
  // the number of levels when the deepest one is open again.
  std::size_t ReopenDeepest() {
    Descriptor fd = OpenStart();
    for (std::size_t i = 0; i < levels_.size(); ++i) {
      if (i > 0) {
        fd = Descriptor(::openat(fd.get(), levels_[i].name.c_str(),
                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      }
      struct stat info;
      if (!fd.IsOpen() || ::fstat(fd.get(), &info) != 0 ||
          !(IdentityOf(info) == levels_[i].identity)) {
        return i;
      }
    }
    levels_.back().fd = std::move(fd);
    firstOpen_ = levels_.size() - 1;
    return levels_.size();
  }

  const FileWalkSettings& settings_;
  FileReader reader_;
  const std::size_t window_;
  std::string start_;    // the directory part as written, "" or ending in '/'
  std::string pattern_;  // for fnmatch
  std::string path_;     // the reported name of the deepest level, ending in '/' or empty
  std::vector<Level> levels_;
  std::size_t firstOpen_ = 0;     // levels below this index have no open descriptor
  std::set<Identity> ancestors_;  // the identities in levels_
};

// True when a sub-expression of `match` starts beyond `maxOffset` bytes.
bool StartsBeyond(const boost::match_results<const char*>& match, const char* begin,
                  std::uint64_t maxOffset) {
  for (std::size_t i = 0; i < match.size(); ++i) {
    const auto& part = match[static_cast<int>(i)];
    if (part.matched && static_cast<std::uint64_t>(part.first - begin) > maxOffset) return true;
  }
  return false;
}

// Only the count itself is shared with a reader on another thread; it
// orders nothing else.
void CountSearched(const FileWalkSettings& settings) {
  if (settings.searched != nullptr) settings.searched->fetch_add(1, std::memory_order_relaxed);
}

const char* const kNoMemoryToSearch = "not enough memory to search it; the rest is not searched";

}  // namespace

unsigned GrepFileTree(const std::string& spec, const boost::regex& expression,
                      boost::regex_constants::match_flag_type flags,
                      const FileWalkSettings& settings, const FileMatchHandler& onMatch) {
  unsigned found = 0;
  TreeWalker walker(spec, settings);
  walker.Run([&](const std::string& file, const FileText& text) {
    CountSearched(settings);
    if (settings.prefilter && !settings.prefilter(text.bytes)) return true;
    const char* const begin = text.bytes.data();
    bool goOn = true;
    bool beyond = false;
    bool inHandler = false;  // a handler's own exceptions are not the file's fault
    const auto reportMatch = [&](const boost::match_results<const char*>& match) {
      if (StartsBeyond(match, begin, settings.maxMatchOffset)) {
        beyond = true;
        return false;
      }
      inHandler = true;
      goOn = !onMatch || onMatch(file, match, text);
      inHandler = false;
      return goOn;
    };
    try {
      found += PrefilteredGrep(settings.literal, reportMatch, begin, begin + text.bytes.size(),
                               expression, flags);
    } catch (const std::bad_alloc&) {
      if (inHandler) throw;
      walker.Report(file, kNoMemoryToSearch);
      return true;
    }
    if (beyond) {
      --found;  // regex_grep counted the match it was not allowed to hand over
      walker.Report(file, "holds a match beyond byte " + std::to_string(settings.maxMatchOffset) +
                              ", past the positions that can be reported; the rest of it is "
                              "not searched");
    }
    return goOn;
  });
  return found;
}

unsigned FindFileTree(const std::string& spec, const boost::regex& expression,
                      boost::regex_constants::match_flag_type flags,
                      const FileWalkSettings& settings, const FileFoundHandler& onFile) {
  unsigned found = 0;
  TreeWalker walker(spec, settings);
  walker.Run([&](const std::string& file, const FileText& text) {
    CountSearched(settings);
    if (settings.prefilter && !settings.prefilter(text.bytes)) return true;
    bool hit = false;
    try {
      hit = PrefilteredFind(settings.literal, text.bytes.data(),
                            text.bytes.data() + text.bytes.size(), expression, flags);
    } catch (const std::bad_alloc&) {
      walker.Report(file, kNoMemoryToSearch);
      return true;
    }
    if (!hit) return true;
    ++found;
    return !onFile || onFile(file, text);
  });
  return found;
}

}  // namespace RegexComponent::internal
