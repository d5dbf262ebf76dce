#pragma once

#include <sys/fsuid.h>
#include <unistd.h>

#include <functional>
#include <thread>

// Runs `work` on a thread to which permission bits apply, so that tests of
// unreadable files and directories also run as root, as CI does. For root,
// the thread takes the file-system identity of "nobody" (65534), which drops
// its power to override permissions; the file-system identity belongs to one
// thread only, so the rest of the process is untouched. Returns false, without
// running `work`, when the identity cannot be changed.
//
// Files the test means `work` to read must be readable by others, and the
// directories above them searchable by others.
inline bool RunUnprivileged(const std::function<void()>& work) {
  constexpr uid_t kNobody = 65534;
  bool ran = false;
  std::thread([&] {
    if (::geteuid() == 0) {
      ::setfsuid(kNobody);
      if (static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1))) != kNobody) return;
    }
    work();
    ran = true;
  }).join();
  return ran;
}
