#pragma once

#include <thread>

#include <RegexComponent/RegularExpressionCustom.h>

namespace RegexComponent {

// True when another thread can take FileOperationLock now: false while this
// thread (or any other) holds it.
inline bool FileOperationLockIsFree() {
  bool free = false;
  std::thread([&free] {
    free = FileOperationLock->TryEnter();
    if (free) FileOperationLock->Leave();
  }).join();
  return free;
}

}  // namespace RegexComponent
