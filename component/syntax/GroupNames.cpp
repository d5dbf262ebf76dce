#include <RegexComponent/internal/GroupNames.h>

#include <algorithm>
#include <cstddef>

namespace RegexComponent::internal {

namespace {

// Walks the expression once, left to right, following Boost's parser in what
// decides group numbers; everything else is stepped over.
class GroupScanner {
 public:
  explicit GroupScanner(const std::string& text) : in_(text) { frames_.push_back(Frame{}); }

  GroupNameTable Run() {
    while (pos_ < in_.size()) Step();
    table_.byIndex.resize(std::max(count_, highestSeen_) + 1);
    for (const auto& [name, index] : table_.named) {
      if (table_.byIndex[index].empty()) table_.byIndex[index] = name;
    }
    return std::move(table_);
  }

 private:
  // One open group. Inline options such as (?x) last until its end.
  struct Frame {
    bool extended = false;     // (?x): blanks are ignored and # starts a comment
    bool branchReset = false;  // (?|...)
    std::size_t resetTo = 0;   // (?|...): the count every alternative starts from
    std::size_t highest = 0;   // (?|...): the highest count an alternative reached
  };

  bool At(std::size_t i, char c) const { return i < in_.size() && in_[i] == c; }

  // Moves past the next `c` at or after `from`, or to the end.
  void SkipPast(std::size_t from, char c) {
    const std::size_t found = in_.find(c, from);
    pos_ = found == std::string::npos ? in_.size() : found + 1;
  }

  void Step() {
    const char c = in_[pos_];
    if (c == '#' && frames_.back().extended) {
      SkipComment();
      return;
    }
    switch (c) {
      case '\\':
        SkipEscape(false);
        break;
      case '[':
        SkipBracketExpression();
        break;
      case '(':
        OpenGroup();
        break;
      case ')':
        CloseGroup();
        break;
      case '|':
        Alternative();
        break;
      default:
        ++pos_;
        break;
    }
  }

  // Under (?x), a comment runs to the next line separator, as Boost's does.
  void SkipComment() {
    const std::size_t end = in_.find_first_of("\n\r\f", pos_);
    pos_ = end == std::string::npos ? in_.size() : end + 1;
  }

  void SkipEscape(bool inBracket) {
    const std::size_t next = pos_ + 1;
    if (next >= in_.size()) {
      pos_ = next;
      return;
    }
    const char c = in_[next];
    if (c == 'Q' && !inBracket) {
      SkipQuoted();
    } else if (c == 'c') {
      pos_ = std::min(in_.size(), next + 2);
    } else if (const char close = ArgumentCloser(next + 1, c, inBracket); close != 0) {
      SkipPast(next + 2, close);
    } else {
      pos_ = next + 1;
    }
  }

  // The character that ends the argument of \x{..}, \N{..}, \p{..}, \P{..}
  // and, outside brackets, \g{..}, \k{..}, \k<..> or \k'..' when `at`
  // opens one; 0 otherwise.
  char ArgumentCloser(std::size_t at, char letter, bool inBracket) const {
    if (at >= in_.size()) return 0;
    const char open = in_[at];
    const bool reference = !inBracket && (letter == 'g' || letter == 'k');
    const bool braced = letter == 'x' || letter == 'N' || letter == 'p' || letter == 'P';
    if (open == '{' && (braced || reference)) return '}';
    if (reference && letter == 'k' && open == '<') return '>';
    if (reference && letter == 'k' && open == '\'') return '\'';
    return 0;
  }

  // \Q...\E ends at the first \E; a backslash before any other character
  // only takes that character along.
  void SkipQuoted() {
    std::size_t i = pos_ + 2;
    for (;;) {
      const std::size_t slash = in_.find('\\', i);
      if (slash == std::string::npos || slash + 1 >= in_.size()) {
        pos_ = in_.size();
        return;
      }
      if (in_[slash + 1] == 'E') {
        pos_ = slash + 2;
        return;
      }
      i = slash + 2;
    }
  }

  // ']' right after '[' or '[^' is a member; [:name:], [=x=] and [.x.] are
  // single members; escapes may take an argument in braces.
  void SkipBracketExpression() {
    ++pos_;
    if (At(pos_, '^')) ++pos_;
    if (At(pos_, ']')) ++pos_;
    while (pos_ < in_.size()) {
      const char c = in_[pos_];
      if (c == ']') {
        ++pos_;
        return;
      }
      if (c == '\\') {
        SkipEscape(true);
      } else if (c == '[' && (At(pos_ + 1, ':') || At(pos_ + 1, '=') || At(pos_ + 1, '.'))) {
        const char delimiter = in_[pos_ + 1];
        const std::size_t close = in_.find(std::string{delimiter, ']'}, pos_ + 2);
        pos_ = close == std::string::npos ? pos_ + 1 : close + 2;
      } else {
        ++pos_;
      }
    }
  }

  void Capture(std::string name, bool named) {
    ++count_;
    highestSeen_ = std::max(highestSeen_, count_);
    if (named) table_.named.emplace_back(std::move(name), static_cast<unsigned>(count_));
  }

  void Push(Frame frame) { frames_.push_back(frame); }

  Frame Inner() const {
    Frame inner;
    inner.extended = frames_.back().extended;
    return inner;
  }

  void OpenGroup() {
    ++pos_;
    if (At(pos_, '*')) {  // (*VERB)
      SkipPast(pos_, ')');
      return;
    }
    if (!At(pos_, '?')) {
      Capture(std::string(), false);
      Push(Inner());
      return;
    }
    ++pos_;
    OpenExtension();
  }

  // After "(?".
  void OpenExtension() {
    if (pos_ >= in_.size()) return;
    const char c = in_[pos_];
    switch (c) {
      case '#':  // a comment ends at the first ')'
        SkipPast(pos_, ')');
        return;
      case '|': {
        Frame frame = Inner();
        frame.branchReset = true;
        frame.resetTo = frame.highest = count_;
        Push(frame);
        ++pos_;
        return;
      }
      case ':':
      case '=':
      case '!':
      case '>':
        Push(Inner());
        ++pos_;
        return;
      case '<':
        if (At(pos_ + 1, '=') || At(pos_ + 1, '!')) {
          Push(Inner());
          pos_ += 2;
        } else {
          NamedCapture('>');
        }
        return;
      case '\'':
        NamedCapture('\'');
        return;
      case '(':
        OpenCondition();
        return;
      default:
        break;
    }
    const bool recursion =
        c == '&' || c == 'R' || c == '+' || (c >= '0' && c <= '9') ||
        (c == 'P' && At(pos_ + 1, '>')) ||
        (c == '-' && pos_ + 1 < in_.size() && in_[pos_ + 1] >= '0' && in_[pos_ + 1] <= '9');
    if (recursion) {
      SkipPast(pos_, ')');
      return;
    }
    InlineOptions();
  }

  // (?<name>...) or (?'name'...): the name runs to its delimiter.
  void NamedCapture(char delimiter) {
    const std::size_t nameStart = pos_ + 1;
    const std::size_t nameEnd = in_.find(delimiter, nameStart);
    if (nameEnd == std::string::npos) {
      pos_ = in_.size();
      return;
    }
    Capture(in_.substr(nameStart, nameEnd - nameStart), true);
    Push(Inner());
    pos_ = nameEnd + 1;
  }

  // (?(cond)yes|no): an assertion as condition is an ordinary group that
  // follows; any other condition ((1), (<name>), ('name'), (R..), (DEFINE))
  // is skipped.
  void OpenCondition() {
    Push(Inner());
    ++pos_;
    if (At(pos_, '?')) {
      --pos_;  // the assertion's own '(' opens it
      return;
    }
    if (At(pos_, '<') || At(pos_, '\'')) {
      const std::size_t end = in_.find_first_of(">'", pos_ + 1);
      pos_ = end == std::string::npos ? in_.size() : end + 1;
    }
    SkipPast(pos_, ')');
  }

  // (?imsx-imsx) changes the options up to the end of the enclosing group;
  // (?imsx-imsx:...) opens a group with them.
  void InlineOptions() {
    bool extended = frames_.back().extended;
    bool on = true;
    for (; pos_ < in_.size(); ++pos_) {
      const char c = in_[pos_];
      if (c == '-' && on) {
        on = false;
      } else if (c == 'x') {
        extended = on;
      } else if (c != 'i' && c != 'm' && c != 's') {
        break;
      }
    }
    if (At(pos_, ':')) {
      Frame frame = Inner();
      frame.extended = extended;
      Push(frame);
      ++pos_;
    } else {
      frames_.back().extended = extended;
      if (At(pos_, ')')) ++pos_;
    }
  }

  void CloseGroup() {
    ++pos_;
    if (frames_.size() == 1) return;  // unbalanced: Boost refuses the expression
    const Frame closed = frames_.back();
    frames_.pop_back();
    if (closed.branchReset) count_ = std::max(count_, closed.highest);
  }

  void Alternative() {
    ++pos_;
    Frame& frame = frames_.back();
    if (!frame.branchReset) return;
    frame.highest = std::max(frame.highest, count_);
    count_ = frame.resetTo;
  }

  const std::string& in_;
  std::size_t pos_ = 0;
  std::size_t count_ = 0;
  std::size_t highestSeen_ = 0;
  std::vector<Frame> frames_;
  GroupNameTable table_;
};

}  // namespace

GroupNameTable ScanGroupNames(const std::string& expression) {
  return GroupScanner(expression).Run();
}

}  // namespace RegexComponent::internal
