#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/TempTree.h"

namespace RegexComponent {

// Lowers the soft limit on open descriptors for the life of the guard.
class DescriptorLimit {
 public:
  explicit DescriptorLimit(rlim_t limit) {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    struct rlimit lowered = saved_;
    lowered.rlim_cur = std::min(limit, saved_.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &lowered);
  }
  ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
  DescriptorLimit(const DescriptorLimit&) = delete;
  DescriptorLimit& operator=(const DescriptorLimit&) = delete;

 private:
  struct rlimit saved_;
};

// Makes `levels` directories nested below `top`, each named "d", with a file
// "hit.txt" holding "needle" at each depth in `filesAt` (0 is `top` itself).
// It works through descriptors, as the names soon pass PATH_MAX. Returns the
// names a walk of "<top>/*.txt" reports, relative to the root, in walk order.
inline std::vector<std::string> MakeChain(const TempTree& tree, const std::string& top, int levels,
                                          const std::set<int>& filesAt) {
  tree.MakeDirectory(top);
  std::vector<std::string> names;
  std::string prefix = top + "/";
  int fd = ::open(tree.At(top).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int depth = 0; fd >= 0; ++depth) {
    if (filesAt.count(depth) != 0) {
      const int file = ::openat(fd, "hit.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      if (file < 0 || ::write(file, "needle\n", 7) != 7) throw std::runtime_error("write failed");
      ::close(file);
      names.push_back(prefix + "hit.txt");
    }
    if (depth == levels) break;
    const int next =
        ::mkdirat(fd, "d", 0755) == 0 ? ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    ::close(fd);
    fd = next;
    prefix += "d/";
  }
  if (fd < 0) throw std::runtime_error("cannot make the chain");
  ::close(fd);
  return names;
}

// Removes what MakeChain made below `top`, bottom up through "..":
// removing by full names costs time in proportion to the square of the depth.
inline void RemoveChain(const std::string& top) {
  int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int depth = 0;
  for (int next; fd >= 0 && (next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) >= 0;
       ++depth) {
    ::close(fd);
    fd = next;
  }
  for (; fd >= 0 && depth >= 0; --depth) {
    ::unlinkat(fd, "hit.txt", 0);
    const int up = depth > 0 ? ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    ::close(fd);
    fd = up;
    if (fd >= 0) ::unlinkat(fd, "d", AT_REMOVEDIR);
  }
  if (fd >= 0) ::close(fd);
}

}  // namespace RegexComponent
