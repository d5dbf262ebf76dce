#pragma once

#include <utility>

namespace RegexComponent::internal {

// Gives `target` a value for the life of the guard and puts the previous value
// back on every way out, exceptions included.
template <typename T>
class ScopedAssign {
 public:
  ScopedAssign(T& target, T value) : target_(target), saved_(std::exchange(target, value)) {}
  ~ScopedAssign() { target_ = saved_; }
  ScopedAssign(const ScopedAssign&) = delete;
  ScopedAssign& operator=(const ScopedAssign&) = delete;

 private:
  T& target_;
  T saved_;
};

// Copies `source` into `target` when the guard goes, on every way out.
template <typename T>
class AssignOnExit {
 public:
  AssignOnExit(T& target, const T& source) : target_(target), source_(source) {}
  ~AssignOnExit() { target_ = source_; }
  AssignOnExit(const AssignOnExit&) = delete;
  AssignOnExit& operator=(const AssignOnExit&) = delete;

 private:
  T& target_;
  const T& source_;
};

}  // namespace RegexComponent::internal
