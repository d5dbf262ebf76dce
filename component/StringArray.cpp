/*
 * Implements a string array that keeps its first kInlineElements elements inline and the rest in
 * the vector more_. While reader_ is set, an inline element can be built lazily: reader_(source_,
 * i) makes element i on first access, and bit i of read_ records that it exists. Settle builds any
 * remaining elements and drops the reader; push_back and resize call it first. Borrowed text stays
 * alive through owner_, which copies share and moves take from lender_ when one is set.
 */
#include <RegexComponent/StringArray.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace RegexComponent {

CPPStringArray::CPPStringArray(size_type count, const std::string& value) {
  reserve(count);
  for (size_type i = 0; i < count; ++i) push_back(value);
}

CPPStringArray::CPPStringArray(std::initializer_list<std::string> texts) {
  reserve(texts.size());
  for (const std::string& text : texts) push_back(text);
}

CPPStringArray::CPPStringArray(const std::vector<std::string>& texts) {
  reserve(texts.size());
  for (const std::string& text : texts) push_back(text);
}

CPPStringArray::CPPStringArray(std::vector<std::string>&& texts) {
  reserve(texts.size());
  for (std::string& text : texts) push_back(std::move(text));
}

// A copy owns its share of the text, also when the original only borrowed
// one for the duration of an event.
CPPStringArray::CPPStringArray(const CPPStringArray& other)
    : owner_(other.Share()), more_(other.more_) {
  // size_ counts the elements made so far: should a copy throw, exactly
  // those are destroyed (no destructor runs for a constructor that throws).
  try {
    // Only inline elements are built here; the elements in more_ were already copied along with
    // the vector.
    for (; size_ < other.size_ && size_ < kInlineElements; ++size_) {
      // An element the source has not read yet is built from the source's reader, so the copy
      // needs no reader of its own.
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
  // From here on, size_ also counts the elements held in more_.
  size_ = other.size_;
}

CPPStringArray::CPPStringArray(CPPStringArray&& other) noexcept
    : owner_(other.lender_ != nullptr ? *other.lender_ : std::move(other.owner_)),
      more_(std::move(other.more_)) {
  // Builds the source's lazy elements before they are moved, since the new array takes no reader.
  other.Settle();
  for (; size_ < other.size_ && size_ < kInlineElements; ++size_) {
    ::new (static_cast<void*>(Inline() + size_)) Element(std::move(other.Inline()[size_]));
  }
  size_ = other.size_;
  other.clear();
}

// Copies first, so that a copy that throws leaves this array as it was.
CPPStringArray& CPPStringArray::operator=(const CPPStringArray& other) {
  if (this != &other) *this = CPPStringArray(other);
  return *this;
}

CPPStringArray& CPPStringArray::operator=(CPPStringArray&& other) noexcept {
  if (this != &other) {
    // This array's own elements go first; the source is then settled so that each of its inline
    // elements exists to be moved.
    clear();
    other.Settle();
    owner_ = other.lender_ != nullptr ? *other.lender_ : std::move(other.owner_);
    // The array now holds its own owner instead of pointing at a lender's.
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

const CPPStringArray::Element& CPPStringArray::ReadElement(size_type i) const {
  // Builds the element on its first read, even through a const array; later reads find bit i of
  // read_ set and reuse it.
  if (!IsRead(i)) {
    ::new (static_cast<void*>(Inline() + i)) Element{reader_(source_, i), std::nullopt};
    read_ |= 1U << i;
  }
  return Inline()[i];
}

void CPPStringArray::Settle() {
  if (reader_ == nullptr) return;
  // Every unread element is built before the reader and its source are dropped.
  for (size_type i = 0; i < size_; ++i) ReadElement(i);
  reader_ = nullptr;
  source_ = nullptr;
  read_ = 0;
}

CPPStringArray& CPPStringArray::operator=(std::initializer_list<std::string> texts) {
  return *this = CPPStringArray(texts);
}

void CPPStringArray::push_back(std::string text) {
  // Settling first means no reader is left to produce an index it did not build.
  Settle();
  if (size_ < kInlineElements) {
    ::new (static_cast<void*>(Inline() + size_)) Element{{}, std::move(text)};
  } else {
    more_.push_back(Element{{}, std::move(text)});
  }
  ++size_;
}

void CPPStringArray::resize(size_type count) {
  Settle();
  if (count < size_) {
    // Shrinking destroys the inline elements from count upward.
    DestroyInline(count);
  } else {
    for (size_type i = size_; i < count && i < kInlineElements; ++i) {
      ::new (static_cast<void*>(Inline() + i)) Element();
    }
  }
  // For example, a count two beyond kInlineElements leaves two elements in more_, and any count up
  // to kInlineElements empties it.
  more_.resize(count > kInlineElements ? count - kInlineElements : 0);
  size_ = count;
}

const std::string& CPPStringArray::at(size_type i) const {
  if (i >= size()) throw std::out_of_range("CPPStringArray::at: index out of range");
  return (*this)[i];
}

std::string& CPPStringArray::at(size_type i) {
  if (i >= size()) throw std::out_of_range("CPPStringArray::at: index out of range");
  return (*this)[i];
}

CPPStringArray::operator std::vector<std::string>() const {
  std::vector<std::string> texts;
  texts.reserve(size());
  for (size_type i = 0; i < size(); ++i) texts.emplace_back(view(i));
  return texts;
}

bool operator==(const CPPStringArray& a, const CPPStringArray& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a.view(i) != b.view(i)) return false;
  }
  return true;
}

bool operator==(const CPPStringArray& a, const std::vector<std::string>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a.view(i) != b[i]) return false;
  }
  return true;
}

bool operator<(const CPPStringArray& a, const CPPStringArray& b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    // The first differing element decides the order: {"a","b"} sorts before {"a","c"}.
    const int order = a.view(i).compare(b.view(i));
    if (order != 0) return order < 0;
  }
  // With equal common elements, the shorter array sorts first: {"a"} comes before {"a","b"}.
  return a.size() < b.size();
}

}  // namespace RegexComponent
