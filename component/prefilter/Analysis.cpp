// Reading an expression for a literal that every match holds: what the
// prefilter searches a text for before the engine is given it.

#include <RegexComponent/internal/prefilter/LiteralPrefilter.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

namespace RegexComponent::internal {

namespace {

namespace rc = boost::regex_constants;

// Longest text the reader keeps for what a match starts with, ends with or
// holds: any piece of such a text is just as certain, and a bound keeps a
// long literal expression from costing quadratic time to read.
constexpr std::size_t kMaxKept = 256;
// Deepest nesting of groups the reader follows; deeper gives no literal.
constexpr int kMaxDepth = 200;
constexpr std::size_t kUnbounded = std::numeric_limits<std::size_t>::max();

// What every match of a piece of an expression is known to hold.
struct Knowledge {
  bool exact = false;  // every match is exactly `text`
  std::string text;
  std::string prefix;  // when not exact: every match starts with this,
  std::string suffix;  // ends with this,
  std::string inner;   // and holds this somewhere
  const std::string& Prefix() const { return exact ? text : prefix; }
  const std::string& Suffix() const { return exact ? text : suffix; }
  const std::string& Inner() const { return exact ? text : inner; }
};

const std::string& Longer(const std::string& a, const std::string& b) {
  return b.size() > a.size() ? b : a;
}

std::string Front(const std::string& text) { return text.substr(0, kMaxKept); }
std::string Back(const std::string& text) {
  return text.size() <= kMaxKept ? text : text.substr(text.size() - kMaxKept);
}

Knowledge Exactly(std::string text) {
  Knowledge k;
  if (text.size() <= kMaxKept) {
    k.exact = true;
    k.text = std::move(text);
  } else {
    k.prefix = Front(text);
    k.suffix = Back(text);
    k.inner = k.prefix;
  }
  return k;
}

Knowledge Concatenate(const Knowledge& a, const Knowledge& b) {
  if (a.exact && b.exact) return Exactly(a.text + b.text);
  Knowledge k;
  k.prefix = a.exact ? Front(a.text + b.Prefix()) : a.prefix;
  k.suffix = b.exact ? Back(a.Suffix() + b.text) : b.suffix;
  // A match of the two is a match of `a` followed by one of `b`: what ends
  // the one and what starts the other stand side by side in it.
  const std::string joint = Front(a.Suffix() + b.Prefix());
  k.inner = Longer(Longer(a.Inner(), b.Inner()), Longer(joint, Longer(k.prefix, k.suffix)));
  return k;
}

Knowledge Alternate(const Knowledge& a, const Knowledge& b) {
  if (a.exact && b.exact && a.text == b.text) return a;
  Knowledge k;
  const std::string& pa = a.Prefix();
  const std::string& pb = b.Prefix();
  k.prefix = pa.substr(
      0, static_cast<std::size_t>(std::mismatch(pa.begin(), pa.end(), pb.begin(), pb.end()).first -
                                  pa.begin()));
  const std::string& sa = a.Suffix();
  const std::string& sb = b.Suffix();
  const std::size_t common = static_cast<std::size_t>(
      std::mismatch(sa.rbegin(), sa.rend(), sb.rbegin(), sb.rend()).first - sa.rbegin());
  k.suffix = sa.substr(sa.size() - common);
  k.inner = Longer(k.prefix, k.suffix);
  if (a.Inner() == b.Inner()) k.inner = Longer(k.inner, a.Inner());
  return k;
}

Knowledge Repeat(const Knowledge& a, std::size_t min, std::size_t max) {
  if (max == 0) return Exactly("");
  if (min == 0) return Knowledge();
  if (!a.exact) return a;
  std::string times;
  for (std::size_t i = 0; i < min && times.size() <= kMaxKept; ++i) times += a.text;
  if (min == max) return Exactly(times);
  Knowledge k;
  k.prefix = Front(times);
  k.suffix = Back(times);
  k.inner = k.prefix;
  return k;
}

bool IsAsciiPunctuation(unsigned char c) {
  return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
         (c >= 0x7B && c <= 0x7E);
}

// Character classes whose members never include a newline, in any locale.
bool NewlineFreeClass(std::string_view name) {
  static constexpr std::string_view kNames[] = {"alnum", "alpha", "blank", "digit", "graph",
                                                "lower", "print", "punct", "upper", "xdigit",
                                                "word",  "w",     "d",     "l",     "u"};
  return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

// Reads an expression in Boost's perl syntax without its extensions (what
// TranslateSyntax writes) and works out what every match holds. Built from
// what Boost 1.74 does with each construct; anything else stops the reading.
class ExpressionReader {
 public:
  ExpressionReader(std::string_view text, bool newlineAlternates, bool collate)
      : text_(text), newlineAlternates_(newlineAlternates), collate_(collate) {}

  // False when the expression holds something the reader does not know.
  bool Read(Knowledge& result) { return Alternatives(result, 0) && pos_ == text_.size(); }

  bool mayMatchNewline = false;
  bool hasDot = false;
  bool bufferAnchor = false;

 private:
  bool AtEnd() const { return pos_ >= text_.size(); }
  unsigned char Peek(std::size_t ahead = 0) const {
    return static_cast<unsigned char>(text_[pos_ + ahead]);
  }
  bool Has(std::size_t ahead) const { return pos_ + ahead < text_.size(); }
  bool IsAlternation(unsigned char c) const {
    return c == '|' || (newlineAlternates_ && c == '\n');
  }

  bool Alternatives(Knowledge& out, int depth) {
    if (!Sequence(out, depth)) return false;
    while (!AtEnd() && IsAlternation(Peek())) {
      ++pos_;
      Knowledge next;
      if (!Sequence(next, depth)) return false;
      out = Alternate(out, next);
    }
    return true;
  }

  bool Sequence(Knowledge& out, int depth) {
    out = Exactly("");
    while (!AtEnd() && !IsAlternation(Peek()) && Peek() != ')') {
      Knowledge atom;
      lead_.clear();
      if (!Atom(atom, depth)) return false;
      // A repeat after \Q...\E applies to its last byte only.
      if (!lead_.empty()) out = Concatenate(out, Exactly(lead_));
      if (!Repeats(atom)) return false;
      out = Concatenate(out, atom);
    }
    return true;
  }

  bool Atom(Knowledge& out, int depth) {
    const unsigned char c = Peek();
    switch (c) {
      case '(':
        if (depth >= kMaxDepth || (Has(1) && Peek(1) == '?')) return false;
        ++pos_;
        if (!Alternatives(out, depth + 1) || AtEnd() || Peek() != ')') return false;
        ++pos_;
        return true;
      case '[':
        out = Knowledge();
        return Bracket();
      case '.':
        ++pos_;
        hasDot = true;
        out = Knowledge();
        return true;
      case '\\':
        return Escape(out);
      case '^':
      case '$':
        ++pos_;
        out = Exactly("");
        return true;
      case '*':
      case '+':
      case '?':
      case '{':
        return false;
      default:
        ++pos_;
        if (c == '\n') mayMatchNewline = true;
        out = Exactly(std::string(1, static_cast<char>(c)));
        return true;
    }
  }

  bool Repeats(Knowledge& atom) {
    while (!AtEnd()) {
      std::size_t min = 0;
      std::size_t max = kUnbounded;
      switch (Peek()) {
        case '*':
          ++pos_;
          break;
        case '+':
          ++pos_;
          min = 1;
          break;
        case '?':
          ++pos_;
          max = 1;
          break;
        case '{':
          if (!Interval(min, max)) return false;
          break;
        default:
          return true;
      }
      atom = Repeat(atom, min, max);
    }
    return true;
  }

  // {n}, {n,} or {n,m}; anything else is not an interval Boost would have compiled.
  bool Interval(std::size_t& min, std::size_t& max) {
    ++pos_;
    if (!Number(min)) return false;
    max = min;
    if (!AtEnd() && Peek() == ',') {
      ++pos_;
      max = kUnbounded;
      if (!AtEnd() && Peek() != '}' && !Number(max)) return false;
    }
    if (AtEnd() || Peek() != '}' || max < min) return false;
    ++pos_;
    return true;
  }

  bool Number(std::size_t& value) {
    const std::size_t start = pos_;
    value = 0;
    while (!AtEnd() && Peek() >= '0' && Peek() <= '9' && pos_ - start < 9) {
      value = value * 10 + (Peek() - '0');
      ++pos_;
    }
    return pos_ > start && (AtEnd() || Peek() < '0' || Peek() > '9');
  }

  // An escape outside a bracket expression.
  bool Escape(Knowledge& out) {
    if (!Has(1)) return false;
    const unsigned char e = Peek(1);
    pos_ += 2;
    out = Exactly("");
    switch (e) {
      case 'b':
      case 'B':
      case '<':
      case '>':
        return true;  // word assertions look at the neighbouring bytes only
      case 'A':
      case 'z':
      case 'Z':
      case 'G':
      case '`':
      case '\'':
        bufferAnchor = true;
        return true;
      case 'Q': {
        std::string quoted = QuotedSequence();
        if (quoted.find('\n') != std::string::npos) mayMatchNewline = true;
        // An empty one leaves a following repeat to the atom before it.
        if (quoted.empty() && !AtEnd() &&
            std::string_view("*+?{").find(static_cast<char>(Peek())) != std::string_view::npos) {
          return false;
        }
        if (quoted.size() > 1) {
          out = Exactly(quoted.substr(quoted.size() - 1));
          quoted.pop_back();
          lead_ = std::move(quoted);
        } else {
          out = Exactly(quoted);
        }
        return true;
      }
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7':
      case '8':
      case '9':
        out = Knowledge();  // a back-reference repeats text matched elsewhere
        return true;
      default:
        break;
    }
    char literal = 0;
    bool classMayHoldNewline = false;
    if (EscapedCharacter(e, literal)) {
      if (literal == '\n') mayMatchNewline = true;
      out = Exactly(std::string(1, literal));
      return true;
    }
    if (EscapedClass(e, classMayHoldNewline)) {
      if (classMayHoldNewline) mayMatchNewline = true;
      out = Knowledge();
      return true;
    }
    return false;
  }

  // The byte an escape stands for, where it stands for one byte only.
  static bool EscapedCharacter(unsigned char e, char& c) {
    static constexpr struct {
      unsigned char escape;
      char byte;
    } kControls[] = {{'n', '\n'}, {'t', '\t'},   {'r', '\r'}, {'f', '\f'},
                     {'a', '\a'}, {'e', '\x1b'}, {'v', '\v'}};
    for (const auto& control : kControls) {
      if (control.escape == e) {
        c = control.byte;
        return true;
      }
    }
    if (IsAsciiPunctuation(e) && e != '<' && e != '>' && e != '`' && e != '\'') {
      c = static_cast<char>(e);
      return true;
    }
    return false;
  }

  // A one-letter class escape, and whether its members may include a newline.
  static bool EscapedClass(unsigned char e, bool& mayHoldNewline) {
    static constexpr std::string_view kNewlineFree = "dwluhSV";
    static constexpr std::string_view kWithNewline = "DWLUHsCX";
    mayHoldNewline = kWithNewline.find(static_cast<char>(e)) != std::string_view::npos;
    return mayHoldNewline || kNewlineFree.find(static_cast<char>(e)) != std::string_view::npos;
  }

  // \Q...\E as Boost reads it: up to the first \E, skipping the byte after
  // every other backslash, or to the end. pos_ is past the Q.
  std::string QuotedSequence() {
    const std::size_t start = pos_;
    for (std::size_t i = pos_;;) {
      const std::size_t slash = text_.find('\\', i);
      if (slash == std::string_view::npos || slash + 1 >= text_.size()) {
        pos_ = text_.size();
        return std::string(text_.substr(start));
      }
      if (text_[slash + 1] == 'E') {
        pos_ = slash + 2;
        return std::string(text_.substr(start, slash - start));
      }
      i = slash + 2;
    }
  }

  // A bracket expression: consumes one byte, never a known literal. Read
  // only to find its end and whether a newline may be among its members.
  bool Bracket() {
    ++pos_;
    bool newline = false;
    if (!AtEnd() && Peek() == '^') {
      ++pos_;
      newline = true;
    }
    bool first = true;
    for (;;) {
      if (AtEnd()) return false;
      if (Peek() == ']' && !first) {
        ++pos_;
        break;
      }
      first = false;
      if (Peek() == '[' && Has(1) && (Peek(1) == ':' || Peek(1) == '=' || Peek(1) == '.')) {
        if (!NamedItem(newline)) return false;
        continue;
      }
      char low = 0;
      bool isCharacter = false;
      if (!SetItem(low, isCharacter, newline)) return false;
      if (isCharacter && Has(1) && Peek() == '-' && Peek(1) != ']') {
        ++pos_;
        char high = 0;
        bool highIsCharacter = false;
        if (!SetItem(high, highIsCharacter, newline) || !highIsCharacter) return false;
        const auto lo = static_cast<unsigned char>(low);
        const auto hi = static_cast<unsigned char>(high);
        // Under collation a range follows the locale's order, not the bytes'.
        if (collate_ || (lo <= '\n' && '\n' <= hi)) newline = true;
      } else if (isCharacter && low == '\n') {
        newline = true;
      }
    }
    if (newline) mayMatchNewline = true;
    return true;
  }

  // [:name:], [=x=] or [.x.] inside a bracket expression.
  bool NamedItem(bool& newline) {
    const char delimiter = static_cast<char>(Peek(1));
    const std::size_t nameStart = pos_ + 2;
    const std::size_t close =
        nameStart < text_.size() ? text_.find(delimiter, nameStart + 1) : std::string_view::npos;
    if (close == std::string_view::npos || close + 1 >= text_.size() || text_[close + 1] != ']') {
      return false;
    }
    if (delimiter != ':' || !NewlineFreeClass(text_.substr(nameStart, close - nameStart))) {
      newline = true;
    }
    pos_ = close + 2;
    return true;
  }

  // One member of a bracket expression or one end of a range.
  bool SetItem(char& c, bool& isCharacter, bool& newline) {
    if (Peek() != '\\') {
      c = static_cast<char>(Peek());
      isCharacter = true;
      ++pos_;
      return true;
    }
    if (!Has(1)) return false;
    const unsigned char e = Peek(1);
    pos_ += 2;
    if (EscapedCharacter(e, c)) {
      isCharacter = true;
      return true;
    }
    bool mayHoldNewline = false;
    if (e == 'b' || !EscapedClass(e, mayHoldNewline)) return false;
    if (mayHoldNewline) newline = true;
    isCharacter = false;
    return true;
  }

  std::string_view text_;
  bool newlineAlternates_;
  bool collate_;
  std::size_t pos_ = 0;
  // Bytes of a quoted sequence before its last, which the atom stands for.
  std::string lead_;
};

}  // namespace

std::shared_ptr<const LiteralPrefilter> LiteralPrefilter::Analyse(const internal::EngineExpression& engine,
                                                                  const boost::regex& expression) {
  if (expression.empty() || expression.status() != 0) return nullptr;
  const rc::syntax_option_type flags = engine.flags;
  const bool folded = (flags & rc::icase) != 0;
  Knowledge knowledge;
  bool mayMatchNewline = false;
  bool hasDot = false;
  bool bufferAnchor = false;
  if ((flags & rc::literal) != 0) {
    if ((flags & ~(rc::literal | rc::icase)) != 0) return nullptr;
    knowledge = Exactly(engine.text);
    mayMatchNewline = engine.text.find('\n') != std::string::npos;
  } else {
    // The reader knows Boost's perl syntax without its extensions, with
    // these options and no others.
    // (Boost's flags are plain unsigned values of two enumerations.)
    const auto known = static_cast<rc::syntax_option_type>(
        static_cast<unsigned>(boost::regbase::no_perl_ex) | static_cast<unsigned>(rc::icase) |
        static_cast<unsigned>(rc::collate) | static_cast<unsigned>(boost::regbase::newline_alt));
    if ((flags & boost::regbase::no_perl_ex) == 0 || (flags & ~known) != 0) return nullptr;
    ExpressionReader reader(engine.text, (flags & boost::regbase::newline_alt) != 0,
                            (flags & rc::collate) != 0);
    if (!reader.Read(knowledge)) return nullptr;
    mayMatchNewline = reader.mayMatchNewline;
    hasDot = reader.hasDot;
    bufferAnchor = reader.bufferAnchor;
  }
  std::string literal = knowledge.Inner();
  if (literal.empty()) return nullptr;

  std::shared_ptr<LiteralPrefilter> filter(new LiteralPrefilter());
  filter->literal_ = std::move(literal);
  filter->folded_ = folded;
  filter->hasDot_ = hasDot;
  filter->bufferAnchor_ = bufferAnchor;
  const auto& traits = expression.get_traits();
  for (int b = 0; b < 256; ++b) {
    filter->fold_[b] =
        folded ? static_cast<unsigned char>(traits.translate_nocase(static_cast<char>(b)))
               : static_cast<unsigned char>(b);
  }
  // A byte that folds to what a newline folds to matches where a newline would.
  for (int b = 0; b < 256 && folded; ++b) {
    if (b != '\n' && filter->fold_[b] == filter->fold_[static_cast<unsigned char>('\n')]) {
      mayMatchNewline = true;
    }
  }
  filter->mayMatchNewline_ = mayMatchNewline;

  const std::string& text = filter->literal_;
  std::size_t anchor = 0;
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (Commonness(static_cast<unsigned char>(text[i])) <
        Commonness(static_cast<unsigned char>(text[anchor]))) {
      anchor = i;
    }
  }
  filter->anchor_ = anchor;
  std::size_t guard = anchor;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == anchor) continue;
    if (guard == anchor || Commonness(static_cast<unsigned char>(text[i])) <
                               Commonness(static_cast<unsigned char>(text[guard]))) {
      guard = i;
    }
  }
  filter->guard_ = guard;
  const unsigned char target = filter->fold_[static_cast<unsigned char>(text[anchor])];
  int count = 0;
  for (int b = 0; b < 256; ++b) {
    if (filter->fold_[b] != target) continue;
    if (count < 3) filter->anchorBytes_[count] = static_cast<unsigned char>(b);
    ++count;
  }
  filter->anchorByteCount_ = count;
  return filter;
}

}  // namespace RegexComponent::internal
