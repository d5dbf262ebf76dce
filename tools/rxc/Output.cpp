#include "tools/rxc/Output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <system_error>

#include "tools/rxc/Lines.h"

namespace rxc {
namespace {

namespace fs = std::filesystem;

std::string Reason(int error) { return std::generic_category().message(error); }

[[noreturn]] void Fail(const std::string& path, const std::string& step, int error) {
  throw std::runtime_error(Visible(path) + ": not saved (" + step + ": " + Reason(error) +
                           "); what was there is left as it was");
}

// The file that a write to `path` should replace: the end of a chain of
// symbolic links, so that the link stays a link.
fs::path Target(const std::string& path) {
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(path, ec))) return path;
  const fs::path resolved = fs::weakly_canonical(path, ec);
  return ec ? fs::path(path) : resolved;
}

// The permissions for the new file: those of the file it replaces, else what
// the umask leaves of rw-rw-rw-, as for a file opened for writing.
mode_t ModeFor(const fs::path& target) {
  struct stat info {};
  if (::stat(target.c_str(), &info) == 0) return info.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// A new file beside the target, removed again unless Commit renamed it over
// the target: a failed write leaves no stray file behind.
class TempFile {
 public:
  TempFile(const fs::path& target, const std::string& shown) : shown_(shown) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    name_ = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    fd_ = ::mkostemp(name_.data(), O_CLOEXEC);
    if (fd_ < 0) Fail(shown_, "creating a file beside it", errno);
  }
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(name_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  void Write(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) Fail(shown_, "write", errno);
      done += static_cast<std::size_t>(n);
    }
  }

  // Gives the file its mode, puts it on the disk and renames it over `target`.
  void Commit(const fs::path& target, mode_t mode) {
    if (::fchmod(fd_, mode) != 0) Fail(shown_, "chmod", errno);
    if (::fsync(fd_) != 0) Fail(shown_, "fsync", errno);
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) Fail(shown_, "close", errno);
    if (::rename(name_.c_str(), target.c_str()) != 0) Fail(shown_, "rename", errno);
    committed_ = true;
  }

 private:
  std::string shown_;
  std::string name_;
  int fd_ = -1;
  bool committed_ = false;
};

}  // namespace

void CheckOutput(const std::ostream& out) {
  if (!out.fail()) return;
  const int error = errno;
  throw OutputError("cannot write to standard output: " +
                    (error != 0 ? Reason(error) : std::string("write error")));
}

void ReplaceFile(const std::string& path, const std::string& text) {
  const fs::path target = Target(path);
  TempFile temp(target, path);
  temp.Write(text);
  temp.Commit(target, ModeFor(target));
}

}  // namespace rxc
