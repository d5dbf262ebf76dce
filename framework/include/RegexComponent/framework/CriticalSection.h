#pragma once

#include <mutex>

namespace Framework {

// The framework's critical section: blocks until free, works from any thread
// and lets the owning thread enter again. It also meets the standard Lockable
// requirements, so std::lock_guard and std::unique_lock can hold it.
class TCriticalSection {
 public:
  void Enter() { mutex_.lock(); }
  void Leave() { mutex_.unlock(); }
  bool TryEnter() { return mutex_.try_lock(); }

  void lock() { Enter(); }
  void unlock() { Leave(); }
  bool try_lock() { return TryEnter(); }

 private:
  std::recursive_mutex mutex_;
};

}  // namespace Framework
