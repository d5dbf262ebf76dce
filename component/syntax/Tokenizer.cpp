#include <RegexComponent/internal/syntax/Tokenizer.h>

#include <algorithm>
#include <cstddef>
#include <utility>

#include <RegexComponent/FlagWords.h>

namespace RegexComponent::internal {

namespace {

using namespace FlagWords;  // NOLINT(google-build-using-namespace): the words read as a table
using Kind = ExpressionToken::Kind;
using Group = ExpressionToken::Group;

bool Has(unsigned word, unsigned element) { return (word & element) != 0; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  return (c >= 'a' && c <= 'f') ? c - 'a' + 10 : c - 'A' + 10;
}
// The blanks the engine's (?x) drops: the classic locale's space class.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
// What ends a # comment under (?x), as Boost ends it.
bool IsLineSeparator(char c) { return c == '\n' || c == '\r' || c == '\f'; }

// The one-letter escapes that stand for a set of characters (\d \w ... and
// \X, a combining sequence); Perl adds \v (vertical space) and \R (a line
// ending). Every other letter stands for itself, as Boost reads it, but for
// the few that ReadEscape reads as anchors, \C and the multi-byte escapes.
bool IsClassLetter(char c, bool perl) {
  static constexpr std::string_view kClasses = "dDhHlLsSuUwWVX";
  if (kClasses.find(c) != std::string_view::npos) return true;
  return perl && (c == 'v' || c == 'R');
}

// The byte a one-letter control escape stands for, or -1.
int ControlEscape(char c, bool perl) {
  switch (c) {
    case 'a':
      return '\a';
    case 'e':
      return 0x1B;
    case 'f':
      return '\f';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    case 'v':
      return perl ? -1 : '\v';  // Perl reads \v as vertical space
    default:
      return -1;
  }
}

// The byte an escape at `at` stands for (-1: one the engine refuses) and
// where it ends: \n and the other controls, \cX, \x{hh} or \xhh, \0 and up
// to three octal digits, or a backslash before a byte that stands for it.
struct EscapedByte {
  int value = -1;
  std::size_t end = 0;
};

EscapedByte DecodeEscapedByte(std::string_view in, std::size_t at, bool perl) {
  const char c = in[at + 1];
  if (const int control = ControlEscape(c, perl); control >= 0) return {control, at + 2};
  if (c == 'c') {
    if (at + 2 >= in.size()) return {-1, in.size()};
    return {static_cast<unsigned char>(in[at + 2]) % 32, at + 3};
  }
  if (c == 'x' && at + 2 < in.size() && in[at + 2] == '{') {
    std::size_t i = at + 3;
    long value = 0;
    while (i < in.size() && IsHexDigit(in[i]) && value <= 0xFF)
      value = value * 16 + HexValue(in[i++]);
    const std::size_t close = in.find('}', at + 3);
    const std::size_t end = close == std::string_view::npos ? in.size() : close + 1;
    if (i == at + 3 || value > 0xFF || i != close) return {-1, end};
    return {static_cast<int>(value), end};
  }
  if (c == 'x') {
    std::size_t i = at + 2;
    int value = 0;
    while (i < in.size() && i < at + 4 && IsHexDigit(in[i])) value = value * 16 + HexValue(in[i++]);
    return {i == at + 2 ? -1 : value, i};
  }
  if (c == '0') {
    std::size_t i = at + 2;
    int value = 0;
    while (i < in.size() && i < at + 5 && in[i] >= '0' && in[i] <= '7')
      value = value * 8 + (in[i++] - '0');
    return {value > 0xFF ? -1 : value, i};
  }
  return {static_cast<unsigned char>(c), at + 2};
}

bool AtIn(std::string_view in, std::size_t i, char c) { return i < in.size() && in[i] == c; }

// Inside brackets Boost reads only \c, \x, \0 and \N{..} with more than
// one byte after the backslash; \p is the letter p there.
std::size_t BracketEscapeEnd(std::string_view in, std::size_t i) {
  if (i + 1 >= in.size()) return in.size();
  const char c = in[i + 1];
  if (c == 'c' || c == 'x' || c == '0') return DecodeEscapedByte(in, i, false).end;
  if (c == 'N' && AtIn(in, i + 2, '{')) {
    const std::size_t close = in.find('}', i + 3);
    return close == std::string_view::npos ? in.size() : close + 1;
  }
  return i + 2;
}

// Where the bracket item at `i` ends.
std::size_t ItemEnd(std::string_view in, std::size_t i, const Dialect& dialect) {
  const char c = in[i];
  if (c == '\\' && (dialect.perl || dialect.rules.escapesInSets)) {
    return BracketEscapeEnd(in, i);
  }
  const bool classes = dialect.perl || dialect.rules.characterClasses;
  if (c == '[' &&
      (AtIn(in, i + 1, '=') || AtIn(in, i + 1, '.') || (AtIn(in, i + 1, ':') && classes))) {
    // The name has at least one byte and ends at the next delimiter,
    // which must be followed by ']'; otherwise the engine stops here.
    const char delimiter = in[i + 1];
    const std::size_t nameStart = i + 2;
    const std::size_t close =
        nameStart < in.size() ? in.find(delimiter, nameStart + 1) : std::string_view::npos;
    if (close == std::string_view::npos || !AtIn(in, close + 1, ']')) return in.size();
    return close + 2;
  }
  return i + 1;
}

// Where a range's end that starts at `i` ends: one byte, an escape, or a
// collating element [.x.]; a '[' before ':' or '=' is just the byte there.
std::size_t RangeEndEnd(std::string_view in, std::size_t i, const Dialect& dialect) {
  if (in[i] == '[' && AtIn(in, i + 1, '.')) return ItemEnd(in, i, dialect);
  if (in[i] == '\\' && (dialect.perl || dialect.rules.escapesInSets))
    return BracketEscapeEnd(in, i);
  return i + 1;
}

// The members of the bracket expression that opens at `open`, and in
// `close` the offset of its closing ']' (npos when it has none).
std::vector<BracketMember> Members(std::string_view in, std::size_t open, const Dialect& dialect,
                                   std::size_t& close) {
  std::vector<BracketMember> members;
  std::size_t i = open + 1;
  if (AtIn(in, i, '^')) ++i;
  const std::size_t firstItem = i;
  close = std::string_view::npos;
  while (i < in.size()) {
    if (in[i] == ']' && i != firstItem) {
      close = i;
      break;
    }
    const std::size_t end = ItemEnd(in, i, dialect);
    // A class or an equivalence class cannot start a range.
    const bool namedClass = end > i + 1 && in[i] == '[' && (in[i + 1] == ':' || in[i + 1] == '=');
    members.push_back({i, end, false});
    i = end;
    if (!namedClass && AtIn(in, i, '-') && i + 1 < in.size() && in[i + 1] != ']') {
      members.push_back({i, i + 1, false});
      const std::size_t rangeEnd = RangeEndEnd(in, i + 1, dialect);
      members.push_back({i + 1, rangeEnd, true});
      i = rangeEnd;
    }
  }
  return members;
}

// One open group while reading: its options and branch-reset state.
struct Frame {
  bool extended = false;     // (?x): blanks are dropped and # starts a comment
  bool branchReset = false;  // (?|...)
  unsigned resetTo = 0;      // (?|...): the count every alternative starts from
  unsigned highest = 0;      // (?|...): the highest count an alternative reached
};

class Reader {
 public:
  Reader(std::string_view text, const Dialect& dialect) : in_(text), dialect_(dialect) {
    frames_.push_back(Frame{});
  }

  std::vector<ExpressionToken> Run() {
    if (dialect_.literal) {
      if (!in_.empty()) Emit(Kind::Literal, in_.size()).text = std::string(in_);
      return std::move(tokens_);
    }
    while (pos_ < in_.size()) {
      if (dialect_.perl) {
        ReadPerl();
      } else {
        ReadClassic();
      }
    }
    return std::move(tokens_);
  }

 private:
  bool At(std::size_t i, char c) const { return i < in_.size() && in_[i] == c; }
  std::size_t Left() const { return in_.size() - pos_; }

  // Appends a token spanning `length` bytes from pos_ and moves past them.
  ExpressionToken& Emit(Kind kind, std::size_t length) {
    length = std::min(length, Left());
    ExpressionToken token;
    token.kind = kind;
    token.offset = pos_;
    token.length = length;
    pos_ += length;
    tokens_.push_back(std::move(token));
    return tokens_.back();
  }
  ExpressionToken& EmitLiteral(std::size_t length, char c) {
    ExpressionToken& token = Emit(Kind::Literal, length);
    token.text.assign(1, c);
    return token;
  }
  // The rest of the text is what the engine refuses.
  void EmitErrorToEnd() { Emit(Kind::Error, Left()); }

  // --- Classic syntax words ---------------------------------------------

  bool PlusQuestionOperators(bool escaped) const {
    const SyntaxRules& r = dialect_.rules;
    return !r.limitedOperations && escaped == r.backslashPlusQuestion;
  }
  bool VerticalBarOperator(bool escaped) const {
    const SyntaxRules& r = dialect_.rules;
    return !r.limitedOperations && escaped == r.backslashVerticalBar;
  }
  bool BraceOperators(bool escaped) const {
    return dialect_.rules.intervals && escaped == dialect_.rules.backslashBraces;
  }
  bool ParenthesisOperators(bool escaped) const {
    return escaped == dialect_.rules.backslashParentheses;
  }

  // One of ( ) + ? | { } written with `length` bytes (1, or 2 escaped).
  // Returns false when `c` is none of them.
  bool ReadClassicOperator(char c, bool escaped) {
    const std::size_t length = escaped ? 2 : 1;
    switch (c) {
      case '(':
        if (!ParenthesisOperators(escaped)) break;
        OpenGroup(Group::Capture, length);
        return true;
      case ')':
        if (!ParenthesisOperators(escaped)) break;
        CloseGroup(length);
        return true;
      case '+':
      case '?':
        if (!PlusQuestionOperators(escaped)) break;
        EmitQuantifier(length, c == '+' ? 1 : 0, c == '+' ? ExpressionToken::kUnbounded : 1);
        return true;
      case '|':
        if (!VerticalBarOperator(escaped)) break;
        Alternative(length);
        return true;
      case '{':
        if (!BraceOperators(escaped)) break;
        ReadInterval(length, escaped);
        return true;
      case '}':
        // A closing brace with no interval: Boost's perl syntax without
        // extensions refuses it.
        if (!BraceOperators(escaped)) break;
        Emit(Kind::Error, length);
        return true;
      default:
        return false;
    }
    EmitLiteral(length, c);
    return true;
  }

  void ReadClassic() {
    const char c = in_[pos_];
    if (c == '\\') {
      ReadClassicEscape();
    } else if (c == '\n' && dialect_.newlineAlternates) {
      Alternative(1);
    } else if (!ReadClassicOperator(c, false)) {
      ReadCommon(c);
    }
  }

  void ReadClassicEscape() {
    if (Left() < 2) {
      Emit(Kind::Error, 1);  // a trailing backslash
      return;
    }
    const char c = in_[pos_ + 1];
    if (ReadClassicOperator(c, true)) return;
    if (c >= '1' && c <= '9' && !dialect_.rules.backReferences) {
      EmitLiteral(2, c);  // without back-references \N stands for the digit
      return;
    }
    ReadEscape();
  }

  // --- Perl syntax ------------------------------------------------------

  bool Extended() const { return frames_.back().extended; }

  void ReadPerl() {
    const char c = in_[pos_];
    if (Extended() && (IsBlank(c) || c == '#')) {
      ReadExtendedComment();
      return;
    }
    switch (c) {
      case '\\':
        ReadEscape();
        return;
      case '(':
        ReadPerlOpen();
        return;
      case ')':
        CloseGroup(1);
        return;
      case '|':
        Alternative(1);
        return;
      case '+':
      case '?':
        EmitQuantifier(1, c == '+' ? 1 : 0, c == '+' ? ExpressionToken::kUnbounded : 1);
        return;
      case '{':
        ReadInterval(1, false);
        return;
      default:
        ReadCommon(c);
        return;
    }
  }

  // Blanks, and # to the end of the line, under (?x): one Comment token.
  void ReadExtendedComment() {
    std::size_t end = pos_;
    while (end < in_.size()) {
      if (IsBlank(in_[end])) {
        ++end;
      } else if (in_[end] == '#') {
        while (end < in_.size() && !IsLineSeparator(in_[end])) ++end;
        if (end < in_.size()) ++end;
      } else {
        break;
      }
    }
    Emit(Kind::Comment, end - pos_);
  }

  void ReadPerlOpen() {
    if (At(pos_ + 1, '*')) {  // (*VERB): to its ')'
      Emit(Kind::Verb, SpanTo(pos_ + 2, ')'));
      return;
    }
    if (!At(pos_ + 1, '?')) {
      OpenGroup(Group::Capture, 1);
      return;
    }
    ReadExtension();
  }

  // The length from pos_ to just past the next `c` at or after `from`, or to
  // the end of the text.
  std::size_t SpanTo(std::size_t from, char c) const {
    const std::size_t found = from < in_.size() ? in_.find(c, from) : std::string_view::npos;
    return found == std::string_view::npos ? Left() : found + 1 - pos_;
  }

  // After "(?" at pos_.
  void ReadExtension() {
    const std::size_t at = pos_ + 2;
    if (at >= in_.size()) {
      EmitErrorToEnd();
      return;
    }
    const char c = in_[at];
    switch (c) {
      case '#':  // a comment ends at the first ')'
        Emit(Kind::Comment, SpanTo(at, ')'));
        return;
      case '|':
        OpenGroup(Group::BranchReset, 3);
        return;
      case ':':
        OpenGroup(Group::NonCapture, 3);
        return;
      case '=':
        OpenGroup(Group::Lookahead, 3);
        return;
      case '!':
        OpenGroup(Group::NegativeLookahead, 3);
        return;
      case '>':
        OpenGroup(Group::Atomic, 3);
        return;
      case '<':
        if (At(at + 1, '=')) {
          OpenGroup(Group::Lookbehind, 4);
        } else if (At(at + 1, '!')) {
          OpenGroup(Group::NegativeLookbehind, 4);
        } else {
          OpenNamedCapture(at, '>');
        }
        return;
      case '\'':
      case 'z':
        // Boost takes the delimiter of (?'name' by its syntax class, which
        // 'z' shares with the quote: (?zname z...) is a named group too.
        OpenNamedCapture(at, c);
        return;
      case '(':
        OpenCondition(at);
        return;
      default:
        break;
    }
    if (ReadRecursion(at)) return;
    ReadInlineOptions(at);
  }

  // (?<name>...) or (?'name'...): the name runs to its delimiter. `at` is
  // the opening delimiter.
  void OpenNamedCapture(std::size_t at, char close) {
    const std::size_t nameEnd = in_.find(close, at + 1);
    if (nameEnd == std::string_view::npos) {
      EmitErrorToEnd();
      return;
    }
    ExpressionToken& token = OpenGroup(Group::NamedCapture, nameEnd + 1 - pos_);
    token.text = std::string(in_.substr(at + 1, nameEnd - at - 1));
  }

  // (?(condition)yes|no): an assertion as condition is a group of its own
  // that follows; any other condition ((1), (<name>), ('name'), (R..),
  // (DEFINE)) belongs to this token. `at` is the condition's '('.
  void OpenCondition(std::size_t at) {
    if (At(at + 1, '?')) {
      OpenGroup(Group::Conditional, 2);  // "(?", the assertion's '(' opens it
      return;
    }
    std::size_t from = at + 1;
    if (At(from, '<') || At(from, '\'')) {
      const std::size_t end = in_.find_first_of(">'", from + 1);
      from = end == std::string_view::npos ? in_.size() : end + 1;
    }
    ExpressionToken& token = OpenGroup(Group::Conditional, SpanTo(from, ')'));
    const std::size_t open = token.offset + 3;
    const std::size_t close = token.offset + token.length;
    if (close > open + 1) {
      token.text = std::string(in_.substr(open, close - open - 1));
      if (!token.text.empty() && (token.text[0] == '<' || token.text[0] == '\'')) {
        token.text = token.text.substr(1, token.text.size() >= 2 ? token.text.size() - 2 : 0);
      }
    }
  }

  // (?R) (?1) (?+1) (?-1) (?&name) (?P>name); false when `at` starts none.
  // (?P followed by anything else is an error in Boost (it has no (?P<n>).
  bool ReadRecursion(std::size_t at) {
    const char c = in_[at];
    const bool signedNumber = (c == '+' || c == '-') && at + 1 < in_.size() && IsDigit(in_[at + 1]);
    const bool named = c == '&' || (c == 'P' && At(at + 1, '>'));
    if (c == 'P' && !named) {
      Emit(Kind::Error, at + 1 - pos_);
      return true;
    }
    if (c != 'R' && !IsDigit(c) && !signedNumber && !named) return false;
    if (c == '-') {
      ReadBackwardRecursion(at);
      return true;
    }
    ExpressionToken& token = Emit(Kind::Recursion, SpanTo(at, ')'));
    const std::size_t close = token.offset + token.length - 1;
    if (named) {
      const std::size_t nameStart = at + (c == '&' ? 1 : 2);
      if (close > nameStart) token.text = std::string(in_.substr(nameStart, close - nameStart));
    } else if (c != 'R') {
      const long long value = ParseNumber(c == '+' || c == '-' ? at + 1 : at);
      long long target = value;
      if (c == '+') target = static_cast<long long>(count_) + value;
      token.number = target > 0 ? static_cast<unsigned>(target) : 0;
    }
    return true;
  }

  // (?-N): unlike the other recursions, Boost does not insist on the ')'
  // right after the number but reads what follows up to it as a group's
  // body: (?-1()) holds the group (). Such a body's tokens follow the
  // Recursion token, and its ')' is a GroupClose.
  void ReadBackwardRecursion(std::size_t at) {
    std::size_t end = at + 1;
    while (end < in_.size() && IsDigit(in_[end])) ++end;
    const bool closed = At(end, ')');
    ExpressionToken& token = Emit(Kind::Recursion, end + (closed ? 1 : 0) - pos_);
    const long long target = static_cast<long long>(count_) + 1 - ParseNumber(at + 1);
    token.number = target > 0 ? static_cast<unsigned>(target) : 0;
    if (!closed) {
      Frame body;
      body.extended = Extended();
      frames_.push_back(body);
    }
  }

  // The decimal number at `at` (at most 9 digits are read), or -1.
  long long ParseNumber(std::size_t at) const {
    long long value = -1;
    for (std::size_t i = at; i < in_.size() && IsDigit(in_[i]) && i - at < 9; ++i) {
      value = (value < 0 ? 0 : value * 10) + (in_[i] - '0');
    }
    return value;
  }

  // (?imsx-imsx) changes the options up to the end of the enclosing group;
  // (?imsx-imsx:...) opens a group with them. Anything else is an error.
  void ReadInlineOptions(std::size_t at) {
    bool extended = Extended();
    bool on = true;
    std::size_t i = at;
    for (; i < in_.size(); ++i) {
      const char c = in_[i];
      if (c == '-' && on) {
        on = false;
      } else if (c == 'x') {
        extended = on;
      } else if (c != 'i' && c != 'm' && c != 's') {
        break;
      }
    }
    if (At(i, ':')) {
      OpenGroup(Group::NonCapture, i + 1 - pos_);
      frames_.back().extended = extended;
    } else if (At(i, ')')) {
      Emit(Kind::Options, i + 1 - pos_);
      frames_.back().extended = extended;
    } else {
      Emit(Kind::Error, std::max<std::size_t>(i, at + 1) - pos_);
    }
  }

  // --- Shared by every dialect --------------------------------------------

  // What is read the same way in the classic words and Perl.
  void ReadCommon(char c) {
    switch (c) {
      case '[':
        ReadBracket();
        return;
      case '.':
        Emit(Kind::AnyCharacter, 1);
        return;
      case '^':
      case '$':
        Emit(Kind::Anchor, 1);
        return;
      case '*':
        EmitQuantifier(1, 0, ExpressionToken::kUnbounded);
        return;
      default:
        EmitLiteral(1, c);
        return;
    }
  }

  // A repeat operator of `length` bytes; in Perl a following ? makes it
  // lazy and a following + possessive (blanks between them are dropped
  // under (?x), as Boost drops them).
  void EmitQuantifier(std::size_t length, std::size_t min, std::size_t max) {
    std::size_t end = pos_ + length;
    bool lazy = false;
    bool possessive = false;
    if (dialect_.perl) {
      std::size_t next = end;
      if (Extended()) {
        while (next < in_.size() && IsBlank(in_[next])) ++next;
      }
      if (At(next, '?')) {
        lazy = true;
        end = next + 1;
        next = end;
      }
      if (At(next, '+')) {
        possessive = true;
        end = next + 1;
      }
    }
    ExpressionToken& token = Emit(Kind::Quantifier, end - pos_);
    token.min = min;
    token.max = max;
    token.lazy = lazy;
    token.possessive = possessive;
  }

  // {n}, {n,} or {n,m} from an opening brace of `openLength` bytes; blanks
  // may surround the numbers. In the classic words the closing brace is
  // escaped when the opening one is; what is not an interval there is an
  // error. In Perl it is a literal '{'.
  void ReadInterval(std::size_t openLength, bool escaped) {
    std::size_t i = pos_ + openLength;
    const auto skipBlanks = [&] {
      while (i < in_.size() && IsBlank(in_[i])) ++i;
    };
    const auto number = [&](std::size_t& value) {
      const std::size_t start = i;
      value = 0;
      while (i < in_.size() && IsDigit(in_[i])) {
        value = std::min<std::size_t>(value * 10 + (in_[i] - '0'), 1u << 30);
        ++i;
      }
      return i > start;
    };
    std::size_t min = 0;
    std::size_t max = 0;
    bool ok = (skipBlanks(), number(min));
    max = min;
    if (ok && (skipBlanks(), At(i, ','))) {
      ++i;
      skipBlanks();
      if (!number(max)) max = ExpressionToken::kUnbounded;
    }
    skipBlanks();
    if (ok && escaped) {
      ok = At(i, '\\');
      ++i;
    }
    ok = ok && At(i, '}');
    if (!ok || min > max) {
      if (dialect_.perl && !ok) {
        EmitLiteral(1, '{');
      } else {
        Emit(Kind::Error, openLength);
      }
      return;
    }
    EmitQuantifier(i + 1 - pos_, min, max);
  }

  // An escape outside a bracket expression, at pos_ (a backslash).
  void ReadEscape() {
    if (Left() < 2) {
      Emit(Kind::Error, 1);  // a trailing backslash
      return;
    }
    const bool perl = dialect_.perl;
    const char c = in_[pos_ + 1];
    switch (c) {
      case 'Q':
        ReadQuoted();
        return;
      case 'b':
      case 'B':
      case '<':
      case '>':
      case 'A':
      case 'z':
      case 'Z':
      case 'G':
      case '`':
      case '\'':
        Emit(Kind::Anchor, 2);
        return;
      case 'K':
        if (!perl) break;
        Emit(Kind::Anchor, 2);
        return;
      case 'C':
        Emit(Kind::AnyCharacter, 2);
        return;
      case 'g':
      case 'k':
        if (!perl) break;
        ReadExtendedBackReference();
        return;
      case 'p':
      case 'P':
        ReadProperty();
        return;
      default:
        break;
    }
    if (c >= '1' && c <= '9') {
      ExpressionToken& token = Emit(Kind::BackReference, 2);
      token.number = static_cast<unsigned>(c - '0');
      return;
    }
    if (IsClassLetter(c, perl)) {
      ExpressionToken& token = Emit(Kind::ClassEscape, 2);
      token.text.assign(1, c);
      token.negated = std::string_view("DHLSUWV").find(c) != std::string_view::npos;
      return;
    }
    ReadCharacterEscape();
  }

  // An escape that stands for one byte, at pos_: \n \x{41} \x41 \cA \0101,
  // or a backslash before any other byte, which stands for that byte.
  void ReadCharacterEscape() {
    if (in_[pos_ + 1] == 'N') {
      ReadNamedCharacter();
      return;
    }
    const EscapedByte escaped = DecodeEscapedByte(in_, pos_, dialect_.perl);
    if (escaped.value < 0) {
      Emit(Kind::Error, escaped.end - pos_);
      return;
    }
    EmitLiteral(escaped.end - pos_, static_cast<char>(escaped.value));
  }

  // \N{name}: a collating element by name. The byte it stands for is the
  // engine's business; the token is a literal of unknown text.
  void ReadNamedCharacter() {
    if (!At(pos_ + 2, '{')) {
      Emit(Kind::Error, 2);
      return;
    }
    const std::size_t close = in_.find('}', pos_ + 3);
    if (close == std::string_view::npos) {
      EmitErrorToEnd();
      return;
    }
    Emit(Kind::ClassEscape, close + 1 - pos_).text = std::string(in_.substr(pos_ + 1, 1));
  }

  // \p{name} \P{name} or \pL: a class by name.
  void ReadProperty() {
    ExpressionToken* token = nullptr;
    if (At(pos_ + 2, '{')) {
      const std::size_t close = in_.find('}', pos_ + 3);
      if (close == std::string_view::npos) {
        EmitErrorToEnd();
        return;
      }
      const std::size_t nameStart = pos_ + 3;
      token = &Emit(Kind::ClassEscape, close + 1 - pos_);
      token->text = std::string(in_.substr(nameStart, close - nameStart));
    } else if (Left() >= 3) {
      token = &Emit(Kind::ClassEscape, 3);
      token->text = std::string(in_.substr(token->offset + 2, 1));
    } else {
      Emit(Kind::Error, Left());
      return;
    }
    token->negated = in_[token->offset + 1] == 'P';
  }

  // \Q...\E is literal text. Boost ends it at the first \E, even one right
  // after another backslash; without \E it runs to the end, unless the text
  // ends in a backslash, which Boost refuses.
  void ReadQuoted() {
    const std::size_t start = pos_ + 2;
    const std::size_t close = in_.find("\\E", start);
    if (close == std::string_view::npos) {
      if (!in_.empty() && in_.back() == '\\') {
        EmitErrorToEnd();
        return;
      }
      Emit(Kind::Literal, Left()).text = std::string(in_.substr(start));
      return;
    }
    Emit(Kind::Literal, close + 2 - pos_).text = std::string(in_.substr(start, close - start));
  }

  // \g and \k in Perl: \g1 \g-1 \g{1} \g{-1} \g{name} \g<name> \k<name>
  // \k'name' \k{name}. A negative number counts back from the groups opened so far.
  void ReadExtendedBackReference() {
    std::size_t i = pos_ + 2;
    // The bytes that may close the argument: as with (?'name', Boost goes
    // by syntax class, and 'z' is of the quote's class.
    std::string_view close;
    if (At(i, '{')) close = "}";
    if (At(i, '<')) close = ">";
    if (At(i, '\'') || At(i, 'z')) close = "'z";
    if (!close.empty()) ++i;
    const bool negative = At(i, '-');
    if (negative) ++i;
    const long long value = ParseNumber(i);
    std::string name;
    if (value >= 0) {
      while (i < in_.size() && IsDigit(in_[i])) ++i;
    } else if (!close.empty() && !negative) {
      const std::size_t end = in_.find_first_of(close, i);
      if (end == std::string_view::npos) {
        EmitErrorToEnd();
        return;
      }
      name = std::string(in_.substr(i, end - i));
      i = end;
    } else {
      Emit(Kind::Error, i - pos_);
      return;
    }
    if (!close.empty()) {
      if (i >= in_.size() || close.find(in_[i]) == std::string_view::npos) {
        Emit(Kind::Error, i - pos_);
        return;
      }
      ++i;
    }
    ExpressionToken& token = Emit(Kind::BackReference, i - pos_);
    token.text = std::move(name);
    if (value >= 0) {
      const long long target = negative ? static_cast<long long>(count_) + 1 - value : value;
      token.number = target > 0 ? static_cast<unsigned>(target) : 0;
    }
  }

  // --- Bracket expressions ------------------------------------------------

  // A bracket expression as Boost reads one: ']' right after '[' or '[^' is
  // a member; [:name:] [=x=] [.x.] are single items; an escape is one item
  // (only where escapes in sets are on); an item may be followed by '-' and
  // a range end. An unterminated one is an error to the end of the text.
  void ReadBracket() {
    std::size_t close = 0;
    Members(in_, pos_, dialect_, close);
    if (close == std::string_view::npos) {
      EmitErrorToEnd();
      return;
    }
    ExpressionToken& token = Emit(Kind::Bracket, close + 1 - pos_);
    token.negated = At(token.offset + 1, '^');
  }

  // --- Groups and alternatives --------------------------------------------

  ExpressionToken& OpenGroup(Group group, std::size_t length) {
    ExpressionToken& token = Emit(Kind::GroupOpen, length);
    token.group = group;
    Frame frame;
    frame.extended = Extended();
    if (group == Group::Capture || group == Group::NamedCapture) {
      token.number = ++count_;
    } else if (group == Group::BranchReset) {
      frame.branchReset = true;
      frame.resetTo = frame.highest = count_;
    }
    frames_.push_back(frame);
    return token;
  }

  void CloseGroup(std::size_t length) {
    if (frames_.size() == 1) {  // unbalanced: the engine refuses it
      Emit(Kind::Error, length);
      return;
    }
    const Frame closed = frames_.back();
    frames_.pop_back();
    if (closed.branchReset) count_ = std::max(count_, closed.highest);
    Emit(Kind::GroupClose, length);
  }

  void Alternative(std::size_t length) {
    Frame& frame = frames_.back();
    if (frame.branchReset) {
      frame.highest = std::max(frame.highest, count_);
      count_ = frame.resetTo;
    }
    Emit(Kind::Alternation, length);
  }

  std::string_view in_;
  const Dialect& dialect_;
  std::size_t pos_ = 0;
  unsigned count_ = 0;  // capturing groups opened so far, as the engine counts them
  std::vector<Frame> frames_;
  std::vector<ExpressionToken> tokens_;
};

}  // namespace

Dialect DialectOf(unsigned syntaxWord, bool perlSyntax) {
  Dialect dialect;
  dialect.literal = Has(syntaxWord, kLiterals);
  dialect.perl = perlSyntax && !dialect.literal;
  if (dialect.literal || dialect.perl) return dialect;
  dialect.newlineAlternates = Has(syntaxWord, kNewlineAsAlternationOperator);
  SyntaxRules& rules = dialect.rules;
  rules.escapesInSets = Has(syntaxWord, kEscapeInCharacterSets);
  rules.characterClasses = Has(syntaxWord, kCharacterClasses);
  rules.intervals = Has(syntaxWord, kIntervals);
  rules.limitedOperations = Has(syntaxWord, kLimitedOperations);
  rules.backslashPlusQuestion = Has(syntaxWord, kQuestionmarkPlusNotOperators);
  rules.backslashBraces = Has(syntaxWord, kBracesNotOperators);
  rules.backslashParentheses = Has(syntaxWord, kParenthesesNotOperators);
  rules.backReferences = Has(syntaxWord, kBackReferences);
  rules.backslashVerticalBar = Has(syntaxWord, kVerticalbarNotOperator);
  return dialect;
}

std::vector<ExpressionToken> Tokenize(std::string_view expression, const Dialect& dialect) {
  return Reader(expression, dialect).Run();
}

bool IsSyntaxByte(char c, const Dialect& dialect) {
  if (dialect.literal) return false;
  switch (c) {
    case '\\':
    case '.':
    case '[':
    case '*':
    case '^':
    case '$':
      return true;
    default:
      break;
  }
  if (dialect.perl) {
    // ']' and '}' close what the caller may have opened around an escaped
    // text; '#' and blanks are what (?x) drops.
    return std::string_view("](){}+?|#").find(c) != std::string_view::npos || IsBlank(c);
  }
  const SyntaxRules& r = dialect.rules;
  switch (c) {
    case '(':
    case ')':
      return !r.backslashParentheses;
    case '+':
    case '?':
      return !r.limitedOperations && !r.backslashPlusQuestion;
    case '|':
      return !r.limitedOperations && !r.backslashVerticalBar;
    case '{':
    case '}':
      return r.intervals && !r.backslashBraces;
    case '\n':
      return dialect.newlineAlternates;
    default:
      return false;
  }
}

namespace {

// The letters that name a class after a backslash inside brackets; \v is
// the vertical tab there, and \R \X \C their letters.
bool IsBracketClassLetter(char c) {
  return std::string_view("dDhHlLsSuUwWV").find(c) != std::string_view::npos;
}

// One item at `at`, ending at `end`, that is a single byte or not.
BracketItem DecodeBracketItem(std::string_view in, std::size_t at, std::size_t end,
                              const Dialect& dialect) {
  BracketItem item;
  const bool escapes = dialect.perl || dialect.rules.escapesInSets;
  if (in[at] == '[' && end - at >= 4 && in[end - 1] == ']') {
    const char delimiter = in[at + 1];
    item.name = std::string(in.substr(at + 2, end - at - 4));
    item.kind = delimiter == ':'   ? BracketItem::Kind::Class
                : delimiter == '=' ? BracketItem::Kind::Equivalence
                                   : BracketItem::Kind::Collating;
    if (delimiter == ':' && !item.name.empty() && item.name[0] == '^') {
      item.negated = true;
      item.name.erase(0, 1);
    }
    return item;
  }
  if (in[at] != '\\' || !escapes || end - at < 2) {
    item.first = in[at];
    return item;
  }
  const char c = in[at + 1];
  if (IsBracketClassLetter(c)) {
    item.kind = BracketItem::Kind::Class;
    item.name.assign(1, c);
    item.negated = c >= 'A' && c <= 'Z';
  } else if (c == 'N') {
    item.kind = BracketItem::Kind::Collating;
  } else if (c == 'b') {
    item.first = '\b';
  } else if (c >= '1' && c <= '9') {
    item.kind = BracketItem::Kind::Unknown;  // not an octal escape: the engine refuses it
  } else {
    const EscapedByte escaped = DecodeEscapedByte(in, at, false);
    if (escaped.value < 0) item.kind = BracketItem::Kind::Unknown;
    item.first = static_cast<char>(escaped.value);
  }
  return item;
}

}  // namespace

std::vector<BracketItem> BracketItems(std::string_view expression, const ExpressionToken& bracket,
                                      const Dialect& dialect) {
  std::size_t close = 0;
  const std::vector<BracketMember> members = Members(expression, bracket.offset, dialect, close);
  std::vector<BracketItem> items;
  for (std::size_t m = 0; m < members.size(); ++m) {
    BracketItem item = DecodeBracketItem(expression, members[m].offset, members[m].end, dialect);
    if (m + 2 < members.size() && members[m + 2].rangeEnd) {
      const BracketItem high =
          DecodeBracketItem(expression, members[m + 2].offset, members[m + 2].end, dialect);
      const bool bytes =
          item.kind == BracketItem::Kind::Character && high.kind == BracketItem::Kind::Character;
      item.kind = bytes ? BracketItem::Kind::Range : BracketItem::Kind::Unknown;
      item.last = high.first;
      m += 2;
    }
    items.push_back(std::move(item));
  }
  return items;
}

std::vector<BracketMember> BracketMembers(std::string_view expression, std::size_t open,
                                          const Dialect& dialect) {
  std::size_t close = 0;
  return Members(expression, open, dialect, close);
}

unsigned CaptureCount(const std::vector<ExpressionToken>& tokens) {
  unsigned highest = 0;
  for (const ExpressionToken& token : tokens) {
    if (token.kind == Kind::GroupOpen) highest = std::max(highest, token.number);
  }
  return highest;
}

}  // namespace RegexComponent::internal
