#pragma once

#include <iosfwd>
#include <stdexcept>
#include <string>

// Output that must not be lost: standard output checked after each write, and
// files replaced whole or not at all.

namespace rxc {

// Standard output did not take what rxc wrote to it: a full disk, a closed
// descriptor, a pipe whose reader went away while SIGPIPE is ignored. rxc
// stops, says so on standard error and exits with status 2.
class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws OutputError, naming the system's reason, when `out` has failed. Call
// it right after a write and a flush, while errno still tells why.
void CheckOutput(const std::ostream& out);

// Replaces the file `path` (or the file a symbolic link `path` leads to) with
// `text`: writes a new file beside it, flushes it to the disk and renames it
// over `path`, so that `path` holds either its old bytes or all of `text`,
// never a part. A new file gets the permissions of the one it replaces, or
// the umask's. Throws std::runtime_error naming `path` and the reason when
// any step fails; the new file is then removed.
void ReplaceFile(const std::string& path, const std::string& text);

}  // namespace rxc
