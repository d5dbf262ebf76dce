#include <RegexComponent/StringArray.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace RegexComponent {

CPPStringArray::CPPStringArray(size_type count, const std::string& value) {
  elements_.reserve(count);
  for (size_type i = 0; i < count; ++i) push_back(value);
}

CPPStringArray::CPPStringArray(std::initializer_list<std::string> texts) {
  elements_.reserve(texts.size());
  for (const std::string& text : texts) push_back(text);
}

CPPStringArray::CPPStringArray(const std::vector<std::string>& texts) {
  elements_.reserve(texts.size());
  for (const std::string& text : texts) push_back(text);
}

CPPStringArray::CPPStringArray(std::vector<std::string>&& texts) {
  elements_.reserve(texts.size());
  for (std::string& text : texts) push_back(std::move(text));
}

// A copy owns its share of the text, also when the original only borrowed
// one for the duration of an event.
CPPStringArray::CPPStringArray(const CPPStringArray& other)
    : owner_(other.Share()), elements_(other.elements_) {}

CPPStringArray::CPPStringArray(CPPStringArray&& other) noexcept
    : owner_(other.lender_ != nullptr ? *other.lender_ : std::move(other.owner_)),
      elements_(std::move(other.elements_)) {
  other.elements_.clear();
}

CPPStringArray& CPPStringArray::operator=(const CPPStringArray& other) {
  if (this != &other) {
    // Elements first: should the copy throw, this array is left as it was.
    elements_ = other.elements_;
    owner_ = other.Share();
    lender_ = nullptr;
  }
  return *this;
}

CPPStringArray& CPPStringArray::operator=(CPPStringArray&& other) noexcept {
  if (this != &other) {
    owner_ = other.lender_ != nullptr ? *other.lender_ : std::move(other.owner_);
    lender_ = nullptr;
    elements_ = std::move(other.elements_);
    other.elements_.clear();
  }
  return *this;
}

CPPStringArray& CPPStringArray::operator=(std::initializer_list<std::string> texts) {
  return *this = CPPStringArray(texts);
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
  for (const Element& e : elements_) texts.emplace_back(View(e));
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
    const int order = a.view(i).compare(b.view(i));
    if (order != 0) return order < 0;
  }
  return a.size() < b.size();
}

}  // namespace RegexComponent
