#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

namespace Framework {

// An event handler: a code pointer and the object it is called on. A closure
// with no code is unset, and raising it is skipped. It holds either
//
// - a bound method, which does not own its object (the caller keeps the
//   object alive while the closure may be raised):
//
//     struct Log { void OnMatch(TObject*, const CPPStringArray&, unsigned, unsigned); };
//     component.OnMatching = MatchingEvent::Bind<&Log::OnMatch>(&log);
//
// - or any callable (a lambda, a function object, a function pointer), which
//   the closure owns and shares with its copies:
//
//     component.OnMatching = [&](TObject*, const CPPStringArray& parts, unsigned, unsigned) {
//       seen.push_back(parts[0]);
//     };
//
// Two closures are equal when they call the same code on the same object:
// the same method on the same object, or copies of one assigned callable. Two
// callables assigned separately are different handlers even when they are
// equal lambdas, as two methods of one class are. Copies share the callable's
// state: a mutable lambda counts for all of them.
template <typename Signature>
class Closure;

template <typename R, typename... Args>
class Closure<R(Args...)> {
 public:
  using Code = R (*)(void* object, Args... args);

  Closure() = default;
  // Unset, as a default closure. Implicit, as the next one, so that callers
  // can write `OnGrepping = nullptr` and `OnGrepping = [&](...) {...}`.
  Closure(std::nullptr_t) {}

  // Takes ownership of a copy of `callable`. A callable that tests false (a
  // null function pointer, an empty std::function) gives an unset closure.
  template <typename F,
            typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Closure> &&
                                        std::is_invocable_r_v<R, std::decay_t<F>&, Args...>>>
  Closure(F&& callable) {
    using Stored = std::decay_t<F>;
    if constexpr (std::is_constructible_v<bool, const Stored&>) {
      if (!static_cast<bool>(callable)) return;
    }
    auto owned = std::make_shared<Stored>(std::forward<F>(callable));
    object_ = owned.get();
    code_ = [](void* self, Args... args) -> R {
      return (*static_cast<Stored*>(self))(std::forward<Args>(args)...);
    };
    owner_ = std::move(owned);
  }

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

  // Calls the handler. The caller checks that it is assigned first. An owned
  // callable stays alive until it returns, even when it assigns another
  // handler to the event that holds this closure. A bound method pays
  // nothing for that: it has no owner to hold.
  R operator()(Args... args) const {
    if (!owner_) return code_(object_, std::forward<Args>(args)...);
    const std::shared_ptr<void> keepAlive = owner_;
    return code_(keepAlive.get(), std::forward<Args>(args)...);
  }

  friend bool operator==(const Closure& a, const Closure& b) {
    return a.object_ == b.object_ && a.code_ == b.code_;
  }
  friend bool operator!=(const Closure& a, const Closure& b) { return !(a == b); }

 private:
  Closure(void* object, Code code) : object_(object), code_(code) {}

  void* object_ = nullptr;
  Code code_ = nullptr;
  // Owns an assigned callable (object_ points into it); null for a bound method.
  std::shared_ptr<void> owner_;
};

}  // namespace Framework
