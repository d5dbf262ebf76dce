#pragma once

// CPPStringArray: the array of texts every event hands its handler as Parts.
//
// It reads like a std::vector<std::string>:
//
//   void OnGrep(TObject*, const CPPStringArray& parts, unsigned line, unsigned, bool&) {
//     const std::string& match = parts[0];         // the whole match
//     for (const std::string& part : parts) ...    // every element
//     std::vector<std::string> copy = parts;       // a plain vector, if one is wanted
//     if (parts == CPPStringArray{"b", "", "a", "cb"}) ...
//   }
//
// What is different is only the cost. The component's arrays start out as
// views into a text that nobody changes any more (the subject text of the
// operation, or the bytes of the file being walked), each element made into a
// std::string the first time it is read. A handler that reads the match but
// never the suffix (the rest of the subject text) never pays for copying it.
// view(i) reads an element without making it at all.
//
// Ownership: an array holds a share of the text its views point into, so a
// copy that a handler keeps stays valid after the event, after the component
// gets a new subject text and after the component is gone. Arrays built from
// strings ({…}, a vector, a count) own their strings like a vector.
//
// Threads: like the component, an array serves one thread at a time; reading
// an element may make it, which writes to the array.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace RegexComponent {

class RegularExpressionCustom;

class CPPStringArray {
  template <bool Const>
  class Iterator;

 public:
  using value_type = std::string;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = std::string&;
  using const_reference = const std::string&;
  using iterator = Iterator<false>;
  using const_iterator = Iterator<true>;

  CPPStringArray() = default;
  // `count` empty strings.
  explicit CPPStringArray(size_type count) { resize(count); }
  CPPStringArray(size_type count, const std::string& value);
  CPPStringArray(std::initializer_list<std::string> texts);
  // Implicit, so that code written for a std::vector<std::string> keeps working.
  CPPStringArray(const std::vector<std::string>& texts);  // NOLINT(google-explicit-constructor)
  CPPStringArray(std::vector<std::string>&& texts);       // NOLINT(google-explicit-constructor)

  // An empty array whose elements, added with AppendView, are views into
  // bytes that `owner` keeps alive and that never change while it does.
  explicit CPPStringArray(std::shared_ptr<const void> owner) : owner_(std::move(owner)) {}

  CPPStringArray(const CPPStringArray& other);
  CPPStringArray(CPPStringArray&& other) noexcept;
  CPPStringArray& operator=(const CPPStringArray& other);
  CPPStringArray& operator=(CPPStringArray&& other) noexcept;
  CPPStringArray& operator=(std::initializer_list<std::string> texts);
  ~CPPStringArray() { DestroyInline(); }

  // Appends an element that stays a view of `text` until it is first read.
  // `text` must lie in the bytes the owner keeps alive.
  void AppendView(std::string_view text) {
    if (reader_ != nullptr) Settle();
    if (size_ < kInlineElements) {
      ::new (static_cast<void*>(Inline() + size_)) Element{text, std::nullopt};
    } else {
      more_.push_back(Element{text, std::nullopt});
    }
    ++size_;
  }

  size_type size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // Element `i`, made into a string now if it is still a view. The reference
  // stays valid as long as the array and its size do.
  const std::string& operator[](size_type i) const {
    return Made(reader_ != nullptr ? ReadElement(i) : ElementAt(i));
  }
  std::string& operator[](size_type i) {
    return Made(reader_ != nullptr ? ReadElement(i) : ElementAt(i));
  }
  // As operator[], but throws std::out_of_range for an index past the end.
  const std::string& at(size_type i) const;
  std::string& at(size_type i);
  const std::string& front() const { return (*this)[0]; }
  std::string& front() { return (*this)[0]; }
  const std::string& back() const { return (*this)[size() - 1]; }
  std::string& back() { return (*this)[size() - 1]; }

  // The text of element `i` without making a string of it. Valid while the
  // array holds the element unchanged.
  std::string_view view(size_type i) const {
    return reader_ != nullptr && !IsRead(i) ? reader_(source_, i) : View(ElementAt(i));
  }

  iterator begin();
  iterator end();
  const_iterator begin() const;
  const_iterator end() const;
  const_iterator cbegin() const;
  const_iterator cend() const;

  void push_back(std::string text);
  // Appends a string made from `args`, as std::string's constructors take them.
  template <typename... Args>
  std::string& emplace_back(Args&&... args) {
    push_back(std::string(std::forward<Args>(args)...));
    return back();
  }
  void reserve(size_type count) {
    if (reader_ != nullptr) Settle();
    if (count > kInlineElements) more_.reserve(count - kInlineElements);
  }
  // New elements are empty strings.
  void resize(size_type count);
  void clear() { resize(0); }

  // Every element as a string: a copy of the whole array.
  operator std::vector<std::string>() const;  // NOLINT(google-explicit-constructor)

 private:
  friend class RegularExpressionCustom;

  // A view until it is read, then the string made from it (which a writer
  // may change: from then on the string is the element).
  struct Element {
    std::string_view text;
    mutable std::optional<std::string> made;
  };
  // Parts of an event have one element per group plus three; most
  // expressions have few groups, so most arrays never allocate. The first
  // elements live inside the array, the rest in `more_`: an array is made
  // and dropped for every event, and this keeps that to a few stores.
  static constexpr std::size_t kInlineElements = 8;

  // An array for an event, which the component passes to a handler by
  // reference and drops when the handler returns. It shares `*lender` only
  // when it is copied, which saves two atomic counter updates per event, and
  // element i is reader(source, i), read from the engine's results only when
  // asked for; a copy takes its own views of every element. `*lender` and
  // `source` must outlive the array, and `count` be at most kInlineElements.
  using PartReader = std::string_view (*)(const void* source, size_type i);
  struct Borrowing {};
  CPPStringArray(Borrowing, const std::shared_ptr<const void>* lender, const void* source,
                 PartReader reader, size_type count)
      : lender_(lender), source_(source), reader_(reader), size_(count) {}

  static std::string& Made(const Element& e) {
    if (!e.made) e.made.emplace(e.text);
    return *e.made;
  }
  static std::string_view View(const Element& e) {
    return e.made ? std::string_view(*e.made) : e.text;
  }
  Element* Inline() const { return std::launder(reinterpret_cast<Element*>(inline_)); }
  const Element& ElementAt(size_type i) const {
    return i < kInlineElements ? Inline()[i] : more_[i - kInlineElements];
  }
  // For an event's array: whether element i has been read into its slot.
  bool IsRead(size_type i) const { return ((read_ >> i) & 1U) != 0; }
  // For an event's array: element i, read into its slot if it is not yet.
  const Element& ReadElement(size_type i) const;
  // Makes an event's array an ordinary one, every element a view of its own.
  void Settle();
  // Destroys the elements in inline storage from `from` on; of an event's
  // array, those read into their slots.
  void DestroyInline(size_type from = 0) {
    if (reader_ != nullptr) {
      for (std::uint32_t slots = read_ >> from << from; slots != 0; slots &= slots - 1) {
        Inline()[__builtin_ctz(slots)].~Element();
      }
      return;
    }
    for (size_type i = from; i < size_ && i < kInlineElements; ++i) Inline()[i].~Element();
  }
  // The share of the text a copy must hold.
  std::shared_ptr<const void> Share() const { return lender_ != nullptr ? *lender_ : owner_; }

  std::shared_ptr<const void> owner_;
  const std::shared_ptr<const void>* lender_ = nullptr;
  // An event's array (see Borrowing): its source, and the slots read so far.
  const void* source_ = nullptr;
  PartReader reader_ = nullptr;
  mutable std::uint32_t read_ = 0;
  // Storage for the first elements, made only as far as size_ reaches: an
  // event's array costs a few stores per element it has, nothing for the rest.
  alignas(Element) mutable unsigned char inline_[kInlineElements * sizeof(Element)];
  std::vector<Element> more_;
  size_type size_ = 0;
};

inline bool operator==(const CPPStringArray& a, const CPPStringArray& b);
inline bool operator==(const CPPStringArray& a, const std::vector<std::string>& b);
inline bool operator==(const std::vector<std::string>& a, const CPPStringArray& b) {
  return b == a;
}
inline bool operator!=(const CPPStringArray& a, const CPPStringArray& b) { return !(a == b); }
inline bool operator!=(const CPPStringArray& a, const std::vector<std::string>& b) {
  return !(a == b);
}
inline bool operator!=(const std::vector<std::string>& a, const CPPStringArray& b) {
  return !(b == a);
}
inline bool operator<(const CPPStringArray& a, const CPPStringArray& b);

// A random-access iterator that makes each element it is dereferenced at.
template <bool Const>
class CPPStringArray::Iterator {
  using Array = std::conditional_t<Const, const CPPStringArray, CPPStringArray>;

 public:
  using iterator_category = std::random_access_iterator_tag;
  using value_type = std::string;
  using difference_type = std::ptrdiff_t;
  using reference = std::conditional_t<Const, const std::string&, std::string&>;
  using pointer = std::conditional_t<Const, const std::string*, std::string*>;

  Iterator() = default;
  Iterator(Array* array, size_type index) : array_(array), index_(index) {}
  // A mutable iterator converts to a constant one.
  operator Iterator<true>() const { return Iterator<true>(array_, index_); }  // NOLINT

  reference operator*() const { return (*array_)[index_]; }
  pointer operator->() const { return &**this; }
  reference operator[](difference_type n) const { return *(*this + n); }

  Iterator& operator++() { return *this += 1; }
  Iterator operator++(int) {
    Iterator before = *this;
    ++*this;
    return before;
  }
  Iterator& operator--() { return *this -= 1; }
  Iterator operator--(int) {
    Iterator before = *this;
    --*this;
    return before;
  }
  Iterator& operator+=(difference_type n) {
    index_ = static_cast<size_type>(static_cast<difference_type>(index_) + n);
    return *this;
  }
  Iterator& operator-=(difference_type n) { return *this += -n; }
  friend Iterator operator+(Iterator i, difference_type n) { return i += n; }
  friend Iterator operator+(difference_type n, Iterator i) { return i += n; }
  friend Iterator operator-(Iterator i, difference_type n) { return i -= n; }
  friend difference_type operator-(const Iterator& a, const Iterator& b) {
    return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
  }
  friend bool operator==(const Iterator& a, const Iterator& b) { return a.index_ == b.index_; }
  friend bool operator!=(const Iterator& a, const Iterator& b) { return a.index_ != b.index_; }
  friend bool operator<(const Iterator& a, const Iterator& b) { return a.index_ < b.index_; }
  friend bool operator>(const Iterator& a, const Iterator& b) { return b < a; }
  friend bool operator<=(const Iterator& a, const Iterator& b) { return !(b < a); }
  friend bool operator>=(const Iterator& a, const Iterator& b) { return !(a < b); }

 private:
  Array* array_ = nullptr;
  size_type index_ = 0;
};

// --- Out-of-line members, defined here so that code built against this
// header alone (a host that loads the package at run time) can use arrays.

inline CPPStringArray::CPPStringArray(size_type count, const std::string& value) {
  reserve(count);
  for (size_type i = 0; i < count; ++i) push_back(value);
}

inline CPPStringArray::CPPStringArray(std::initializer_list<std::string> texts) {
  reserve(texts.size());
  for (const std::string& text : texts) push_back(text);
}

inline CPPStringArray::CPPStringArray(const std::vector<std::string>& texts) {
  reserve(texts.size());
  for (const std::string& text : texts) push_back(text);
}

inline CPPStringArray::CPPStringArray(std::vector<std::string>&& texts) {
  reserve(texts.size());
  for (std::string& text : texts) push_back(std::move(text));
}

// A copy owns its share of the text, also when the original only borrowed
// one for the duration of an event.
inline CPPStringArray::CPPStringArray(const CPPStringArray& other)
    : owner_(other.Share()), more_(other.more_) {
  // size_ counts the elements made so far: should a copy throw, exactly
  // those are destroyed (no destructor runs for a constructor that throws).
  try {
    for (; size_ < other.size_ && size_ < kInlineElements; ++size_) {
      if (other.reader_ != nullptr && !other.IsRead(size_)) {
        ::new (static_cast<void*>(Inline() + size_))
            Element{other.reader_(other.source_, size_), std::nullopt};
      } else {
        ::new (static_cast<void*>(Inline() + size_)) Element(other.Inline()[size_]);
      }
    }
  } catch (...) {
    DestroyInline();
    throw;
  }
  size_ = other.size_;
}

inline CPPStringArray::CPPStringArray(CPPStringArray&& other) noexcept
    : owner_(other.lender_ != nullptr ? *other.lender_ : std::move(other.owner_)),
      more_(std::move(other.more_)) {
  other.Settle();
  for (; size_ < other.size_ && size_ < kInlineElements; ++size_) {
    ::new (static_cast<void*>(Inline() + size_)) Element(std::move(other.Inline()[size_]));
  }
  size_ = other.size_;
  other.clear();
}

// Copies first, so that a copy that throws leaves this array as it was.
inline CPPStringArray& CPPStringArray::operator=(const CPPStringArray& other) {
  if (this != &other) *this = CPPStringArray(other);
  return *this;
}

inline CPPStringArray& CPPStringArray::operator=(CPPStringArray&& other) noexcept {
  if (this != &other) {
    clear();
    other.Settle();
    owner_ = other.lender_ != nullptr ? *other.lender_ : std::move(other.owner_);
    lender_ = nullptr;
    more_ = std::move(other.more_);
    for (size_type i = 0; i < other.size_ && i < kInlineElements; ++i) {
      ::new (static_cast<void*>(Inline() + i)) Element(std::move(other.Inline()[i]));
    }
    size_ = other.size_;
    other.clear();
  }
  return *this;
}

inline const CPPStringArray::Element& CPPStringArray::ReadElement(size_type i) const {
  if (!IsRead(i)) {
    ::new (static_cast<void*>(Inline() + i)) Element{reader_(source_, i), std::nullopt};
    read_ |= 1U << i;
  }
  return Inline()[i];
}

inline void CPPStringArray::Settle() {
  if (reader_ == nullptr) return;
  for (size_type i = 0; i < size_; ++i) ReadElement(i);
  reader_ = nullptr;
  source_ = nullptr;
  read_ = 0;
}

inline CPPStringArray& CPPStringArray::operator=(std::initializer_list<std::string> texts) {
  return *this = CPPStringArray(texts);
}

inline void CPPStringArray::push_back(std::string text) {
  Settle();
  if (size_ < kInlineElements) {
    ::new (static_cast<void*>(Inline() + size_)) Element{{}, std::move(text)};
  } else {
    more_.push_back(Element{{}, std::move(text)});
  }
  ++size_;
}

inline void CPPStringArray::resize(size_type count) {
  Settle();
  if (count < size_) {
    DestroyInline(count);
  } else {
    for (size_type i = size_; i < count && i < kInlineElements; ++i) {
      ::new (static_cast<void*>(Inline() + i)) Element();
    }
  }
  more_.resize(count > kInlineElements ? count - kInlineElements : 0);
  size_ = count;
}

inline const std::string& CPPStringArray::at(size_type i) const {
  if (i >= size()) throw std::out_of_range("CPPStringArray::at: index out of range");
  return (*this)[i];
}

inline std::string& CPPStringArray::at(size_type i) {
  if (i >= size()) throw std::out_of_range("CPPStringArray::at: index out of range");
  return (*this)[i];
}

inline CPPStringArray::operator std::vector<std::string>() const {
  std::vector<std::string> texts;
  texts.reserve(size());
  for (size_type i = 0; i < size(); ++i) texts.emplace_back(view(i));
  return texts;
}

inline bool operator==(const CPPStringArray& a, const CPPStringArray& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a.view(i) != b.view(i)) return false;
  }
  return true;
}

inline bool operator==(const CPPStringArray& a, const std::vector<std::string>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a.view(i) != b[i]) return false;
  }
  return true;
}

inline bool operator<(const CPPStringArray& a, const CPPStringArray& b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const int order = a.view(i).compare(b.view(i));
    if (order != 0) return order < 0;
  }
  return a.size() < b.size();
}

inline CPPStringArray::iterator CPPStringArray::begin() { return iterator(this, 0); }
inline CPPStringArray::iterator CPPStringArray::end() { return iterator(this, size()); }
inline CPPStringArray::const_iterator CPPStringArray::begin() const {
  return const_iterator(this, 0);
}
inline CPPStringArray::const_iterator CPPStringArray::end() const {
  return const_iterator(this, size());
}
inline CPPStringArray::const_iterator CPPStringArray::cbegin() const { return begin(); }
inline CPPStringArray::const_iterator CPPStringArray::cend() const { return end(); }

}  // namespace RegexComponent
