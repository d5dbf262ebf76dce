// Reading an expression for a literal that every match holds: what the
// prefilter searches a text for before the engine is given it.

#include <RegexComponent/internal/prefilter/LiteralPrefilter.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <RegexComponent/internal/syntax/Tokenizer.h>

namespace RegexComponent::internal {

namespace {

namespace rc = boost::regex_constants;

// Longest text the reader keeps for what a match starts with, ends with or
// holds: any piece of such a text is just as certain, and a bound keeps a
// long literal expression from costing quadratic time to read.
constexpr std::size_t kMaxKept = 256;
// Deepest nesting of groups the reader follows; deeper gives no literal.
constexpr int kMaxDepth = 200;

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

// Whether a one-letter class escape (\d \W ...) may stand for a newline;
// false also for letters the analysis does not know.
bool KnownClassLetter(char letter, bool& mayHoldNewline) {
  static constexpr std::string_view kNewlineFree = "dwluhSV";
  static constexpr std::string_view kWithNewline = "DWLUHsCX";
  mayHoldNewline = kWithNewline.find(letter) != std::string_view::npos;
  return mayHoldNewline || kNewlineFree.find(letter) != std::string_view::npos;
}

// Reads the tokens of an expression in Boost's perl syntax without its
// extensions (what TranslateSyntax writes) and works out what every match
// holds. Built from what Boost 1.74 does with each construct; anything else
// stops the reading.
class ExpressionReader {
 public:
  ExpressionReader(std::string_view text, const Dialect& dialect, bool collate)
      : text_(text), dialect_(dialect), tokens_(Tokenize(text, dialect)), collate_(collate) {}

  // False when the expression holds something the reader does not know.
  bool Read(Knowledge& result) { return Alternatives(result, 0) && at_ == tokens_.size(); }

  bool mayMatchNewline = false;
  bool hasDot = false;
  bool bufferAnchor = false;

 private:
  using Kind = ExpressionToken::Kind;

  bool AtEnd() const { return at_ >= tokens_.size(); }
  const ExpressionToken& Current() const { return tokens_[at_]; }
  bool Is(Kind kind) const { return !AtEnd() && Current().kind == kind; }
  char FirstByte(const ExpressionToken& token) const { return text_[token.offset]; }
  char SecondByte(const ExpressionToken& token) const {
    return token.length > 1 ? text_[token.offset + 1] : '\0';
  }

  bool Alternatives(Knowledge& out, int depth) {
    if (!Sequence(out, depth)) return false;
    while (Is(Kind::Alternation)) {
      ++at_;
      Knowledge next;
      if (!Sequence(next, depth)) return false;
      out = Alternate(out, next);
    }
    return true;
  }

  bool Sequence(Knowledge& out, int depth) {
    out = Exactly("");
    while (!AtEnd() && !Is(Kind::Alternation) && !Is(Kind::GroupClose)) {
      Knowledge atom;
      std::string lead;
      if (!Atom(atom, lead, depth)) return false;
      // A repeat after \Q...\E applies to its last byte only.
      if (!lead.empty()) out = Concatenate(out, Exactly(lead));
      if (!Repeats(atom)) return false;
      out = Concatenate(out, atom);
    }
    return true;
  }

  // One token, or a group; `lead` receives the bytes of a quoted sequence
  // before its last, which come before the atom.
  bool Atom(Knowledge& out, std::string& lead, int depth) {
    const ExpressionToken& token = tokens_[at_++];
    out = Exactly("");
    switch (token.kind) {
      case Kind::GroupOpen:
        if (depth >= kMaxDepth || token.group != ExpressionToken::Group::Capture) return false;
        if (!Alternatives(out, depth + 1) || !Is(Kind::GroupClose)) return false;
        ++at_;
        return true;
      case Kind::Bracket:
        out = Knowledge();
        return Bracket(token);
      case Kind::AnyCharacter:
        if (FirstByte(token) == '.') hasDot = true;
        if (FirstByte(token) == '\\') mayMatchNewline = true;  // \C: any byte
        out = Knowledge();
        return true;
      case Kind::Anchor:
        if (std::string_view("AzZG`'").find(SecondByte(token)) != std::string_view::npos) {
          bufferAnchor = true;
        }
        return true;  // ^ $ and word assertions look at the neighbouring bytes only
      case Kind::Literal:
        return Literal(token, out, lead);
      case Kind::ClassEscape: {
        bool mayHoldNewline = false;
        if (token.length != 2 || !KnownClassLetter(SecondByte(token), mayHoldNewline)) {
          return false;
        }
        if (mayHoldNewline) mayMatchNewline = true;
        out = Knowledge();
        return true;
      }
      case Kind::BackReference:
        out = Knowledge();  // a back-reference repeats text matched elsewhere
        return true;
      default:
        return false;
    }
  }

  // Of the escapes, only the controls (\n \t ...) and escaped punctuation
  // are taken at their word: \x, \c, \0 and escaped letters give no literal.
  bool KnownEscape(const ExpressionToken& token) const {
    if (FirstByte(token) != '\\' || SecondByte(token) == 'Q') return true;
    const auto e = static_cast<unsigned char>(SecondByte(token));
    return token.length == 2 &&
           (std::string_view("ntrfaev").find(static_cast<char>(e)) != std::string_view::npos ||
            IsAsciiPunctuation(e));
  }

  bool Literal(const ExpressionToken& token, Knowledge& out, std::string& lead) {
    if (!KnownEscape(token)) return false;
    std::string bytes = token.text;
    if (bytes.find('\n') != std::string::npos) mayMatchNewline = true;
    // An empty \Q\E leaves a following repeat to the atom before it.
    if (bytes.empty() && Is(Kind::Quantifier)) return false;
    if (bytes.size() > 1) {
      out = Exactly(bytes.substr(bytes.size() - 1));
      bytes.pop_back();
      lead = std::move(bytes);
    } else {
      out = Exactly(std::move(bytes));
    }
    return true;
  }

  bool Repeats(Knowledge& atom) {
    for (; Is(Kind::Quantifier); ++at_) atom = Repeat(atom, Current().min, Current().max);
    return true;
  }

  // A bracket expression consumes one byte, never a known literal; read
  // only for whether a newline may be among its members.
  bool Bracket(const ExpressionToken& token) {
    bool newline = token.negated;
    for (const BracketItem& item : BracketItems(text_, token, dialect_)) {
      switch (item.kind) {
        case BracketItem::Kind::Character:
          newline = newline || item.first == '\n';
          break;
        case BracketItem::Kind::Range: {
          const auto lo = static_cast<unsigned char>(item.first);
          const auto hi = static_cast<unsigned char>(item.last);
          // Under collation a range follows the locale's order, not the bytes'.
          newline = newline || collate_ || (lo <= '\n' && '\n' <= hi);
          break;
        }
        case BracketItem::Kind::Class: {
          bool mayHoldNewline = true;
          const bool known = item.name.size() == 1 ? KnownClassLetter(item.name[0], mayHoldNewline)
                                                   : NewlineFreeClass(item.name);
          newline = newline || item.negated || !known || (item.name.size() == 1 && mayHoldNewline);
          break;
        }
        case BracketItem::Kind::Equivalence:
        case BracketItem::Kind::Collating:
          newline = true;
          break;
        case BracketItem::Kind::Unknown:
          return false;
      }
    }
    if (newline) mayMatchNewline = true;
    return true;
  }

  std::string_view text_;
  const Dialect& dialect_;
  std::vector<ExpressionToken> tokens_;
  bool collate_;
  std::size_t at_ = 0;
};

}  // namespace

std::shared_ptr<const LiteralPrefilter> LiteralPrefilter::Analyse(
    const internal::EngineExpression& engine, const boost::regex& expression) {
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
    // Boost's perl syntax without extensions is the classic dialect whose
    // every element is at its default.
    internal::Dialect dialect;
    dialect.newlineAlternates = (flags & boost::regbase::newline_alt) != 0;
    ExpressionReader reader(engine.text, dialect, (flags & rc::collate) != 0);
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
