#pragma once

#include <utility>

namespace Framework {

// A bound method: the object a handler lives on and the member function to
// call on it. A closure with no code is unset, and raising it is skipped.
//
//   struct Log { void OnMatch(TObject*, const CPPStringArray&, unsigned, unsigned); };
//   component.OnMatching = MatchingEvent::Bind<&Log::OnMatch>(&log);
//
// The closure does not own the object; the caller keeps it alive while the
// closure may be raised.
template <typename Signature>
class Closure;

template <typename R, typename... Args>
class Closure<R(Args...)> {
 public:
  using Code = R (*)(void* object, Args... args);

  Closure() = default;

  template <auto Method, typename Object>
  static Closure Bind(Object* object) {
    return Closure(object, [](void* self, Args... args) -> R {
      return (static_cast<Object*>(self)->*Method)(std::forward<Args>(args)...);
    });
  }

  // True when a handler is assigned.
  explicit operator bool() const { return code_ != nullptr; }
  void* Object() const { return object_; }
  Code CodePointer() const { return code_; }

  // Calls the handler. The caller checks that it is assigned first.
  R operator()(Args... args) const { return code_(object_, std::forward<Args>(args)...); }

  friend bool operator==(const Closure& a, const Closure& b) {
    return a.object_ == b.object_ && a.code_ == b.code_;
  }
  friend bool operator!=(const Closure& a, const Closure& b) { return !(a == b); }

 private:
  Closure(void* object, Code code) : object_(object), code_(code) {}

  void* object_ = nullptr;
  Code code_ = nullptr;
};

}  // namespace Framework
