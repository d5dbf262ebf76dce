/*
 * Writes a component's published properties as a line-based text form and reads such text back
 * into a component. Writing walks the class's property descriptors, skips values equal to their
 * stored default and names event handlers through an EventHandlers table. Reading runs in stages:
 * a LineSource hands out length-checked lines, the Lexer turns them into tokens, the Parser builds
 * a FormObject, Check turns each property into an Assignment without touching a component, and
 * Apply writes those under the csLoading state. Faults are raised as FormError, which carries a
 * line number when one is known.
 */
#include <RegexComponent/framework/FormFile.h>

#include <algorithm>
#include <climits>
#include <istream>
#include <memory>
#include <utility>

namespace Framework {
namespace {

// Encoded string pieces are cut after about this many columns, so that long
// texts stay readable and far below kMaxFormLineLength.
constexpr std::size_t kStringPieceColumns = 64;

// Only ASCII letters and '_' count, so a byte above 0x7F never starts or continues an identifier.
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Printable means 0x20 through 0x7E; DEL and every byte at or above 0x80 is written as a #NN code.
bool IsPrintable(unsigned char c) { return c >= 0x20 && c < 0x7F; }

// Folds only A-Z, so SameName ignores case for ASCII letters alone.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Accepts exactly what ScanIdentifier reads, so a name that passes here comes back from the lexer
// as one Identifier token.
bool IsIdentifier(std::string_view s) {
  if (s.empty() || !IsLetter(s[0])) return false;
  for (char c : s) {
    if (!IsLetter(c) && !IsDigit(c)) return false;
  }
  return true;
}

// Describes a byte for a message: 'x' when printable, else #NN.
std::string Describe(unsigned char c) {
  if (IsPrintable(c)) return std::string("'") + static_cast<char>(c) + "'";
  return "#" + std::to_string(c);
}

// ---------------------------------------------------------------- writing

// Returns the encoded pieces of `bytes`, each a run of quoted parts and #NN
// codes; the reader joins pieces separated by '+'.
std::vector<std::string> EncodeString(std::string_view bytes) {
  // Example: the bytes a, tab, b encode as 'a'#9'b', and it's encodes as 'it''s', because a quote
  // inside a quoted part is doubled.
  std::vector<std::string> pieces;
  std::string piece;
  bool quoted = false;
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsPrintable(c)) {
      if (!quoted) piece += '\'';
      quoted = true;
      piece += ch;
      if (ch == '\'') piece += '\'';
    } else {
      if (quoted) piece += '\'';
      quoted = false;
      piece += '#' + std::to_string(c);
    }
    // The check runs after each byte, so a piece can run past 64 by one #NN code, a doubled quote
    // or its closing quote.
    if (piece.size() >= kStringPieceColumns) {
      if (quoted) piece += '\'';
      quoted = false;
      pieces.push_back(std::move(piece));
      piece.clear();
    }
  }
  if (quoted) piece += '\'';
  // Empty input still gives one piece, '', so the property line always carries a value.
  if (!piece.empty() || pieces.empty()) pieces.push_back(piece.empty() ? "''" : piece);
  return pieces;
}

std::string EncodeSet(const PropertyInfo& info, SetBits value) {
  std::string text = "[";
  // Bit i names info.elements[i]: the value 5 with elements A, B, C is written as [A, C].
  for (unsigned bit = 0; bit < 16; ++bit) {
    if ((value.bits & (1u << bit)) == 0) continue;
    if (bit >= info.elements.size()) {
      throw FormError(0,
                      info.name + " holds bit " + std::to_string(bit) + ", which names no element");
    }
    if (text.size() > 1) text += ", ";
    text += info.elements[bit];
  }
  return text + "]";
}

// Appends the property line(s) for `value` to `out`.
void WriteValue(const PropertyInfo& info, const PropertyValue& value, std::string& out) {
  out += "  " + info.name + " =";
  switch (info.kind) {
    case PropertyKind::Text: {
      const AnsiString& text = std::get<AnsiString>(value);
      const std::vector<std::string> pieces = EncodeString({text.c_str(), text.Length()});
      // One piece stays on the property line; several go on the following lines, each but the last
      // ending in ' +', which AppendContinuations joins back together.
      if (pieces.size() == 1) {
        out += " " + pieces.front() + "\n";
        return;
      }
      out += "\n";
      for (std::size_t i = 0; i < pieces.size(); ++i) {
        out += "    " + pieces[i] + (i + 1 < pieces.size() ? " +\n" : "\n");
      }
      return;
    }
    case PropertyKind::Boolean:
      out += std::get<bool>(value) ? " True\n" : " False\n";
      return;
    case PropertyKind::Integer:
      out += " " + std::to_string(std::get<int>(value)) + "\n";
      return;
    case PropertyKind::Set:
      out += " " + EncodeSet(info, std::get<SetBits>(value)) + "\n";
      return;
    // WriteForm writes events by handler name and never passes them here; leaving the switch
    // throws.
    case PropertyKind::Event:
      break;
  }
  throw FormError(0, info.name + " cannot be written as a value");
}

// The framework keeps the name on the object line, not among the properties.
bool IsNameProperty(const PropertyInfo& info) { return info.name == "Name"; }

// ---------------------------------------------------------------- reading

struct Token {
  // EndOfLine marks each line break, and EndOfText the end of all input.
  enum class Type { EndOfText, EndOfLine, Identifier, String, Integer, Symbol };
  Type type = Type::EndOfText;
  std::string text;  // Identifier: the name; String: the bytes; Symbol: the character
  long long integer = 0;
  int line = 0;
};

// Hands the lexer one line at a time, checked against kMaxFormLineLength
// as it is read, so that a fault is found at its own line and an endless or
// line-less input is refused without being read whole.
class LineSource {
 public:
  virtual ~LineSource() = default;
  // Reads the next line, without its '\n', into `line` and returns true when
  // a '\n' ended it (false for the text's last piece). `number` is the
  // line's 1-based number, for the message of an overlong line.
  virtual bool Next(std::string& line, int number) = 0;

 protected:
  [[noreturn]] static void TooLong(int number) {
    throw FormError(number,
                    "the line is longer than " + std::to_string(kMaxFormLineLength) + " bytes");
  }
};

class TextLines : public LineSource {
 public:
  explicit TextLines(std::string_view text) : text_(text) {}
  bool Next(std::string& line, int number) override {
    // find gives npos when no '\n' follows; min turns that into the text's end, so the last line
    // needs no newline.
    const std::size_t newline = std::min(text_.find('\n', pos_), text_.size());
    // The length is checked before the copy, so an overlong line is never copied.
    if (newline - pos_ > kMaxFormLineLength) TooLong(number);
    line.assign(text_.substr(pos_, newline - pos_));
    // After the last line pos_ may pass the end, but that call returned false, and the Lexer asks
    // for no line after one that returned false.
    pos_ = newline + 1;
    return newline < text_.size();
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

class StreamLines : public LineSource {
 public:
  explicit StreamLines(std::istream& in) : in_(in) {}
  bool Next(std::string& line, int number) override {
    line.clear();
    char c = 0;
    while (in_.get(c)) {
      if (c == '\n') return true;
      // Checked before the append, so at most kMaxFormLineLength bytes are held and the next byte
      // that is not a newline throws.
      if (line.size() == kMaxFormLineLength) TooLong(number);
      line += c;
    }
    // bad() tells a read failure apart from a plain end of input, where get sets only eof and
    // fail.
    if (in_.bad()) throw FormError(number, "the form could not be read");
    return false;
  }

 private:
  std::istream& in_;
};

// Splits form text into tokens. Line breaks are tokens of their own: a form
// holds one statement per line, and no token spans lines.
class Lexer {
 public:
  // Loads the first line at once, so empty input yields EndOfText on the first Scan.
  explicit Lexer(LineSource& lines) : lines_(lines) { LoadLine(); }

  Token Next() {
    if (peeked_) {
      peeked_ = false;
      return peek_;
    }
    return Scan();
  }
  // One token of lookahead: the parser peeks to choose a path, and the next call to Next returns
  // that same token.
  const Token& Peek() {
    if (!peeked_) {
      peek_ = Scan();
      peeked_ = true;
    }
    return peek_;
  }

 private:
  void LoadLine() {
    more_ = lines_.Next(text_, line_);
    pos_ = 0;
  }

  bool AtEnd() const { return pos_ >= text_.size(); }
  char Current() const { return text_[pos_]; }

  Token Make(Token::Type type, std::string text = {}) const {
    Token t;
    t.type = type;
    t.text = std::move(text);
    t.line = line_;
    return t;
  }

  Token Scan() {
    // The line count and the stream position advance only then, so a fault is reported with the
    // right line number and nothing past it is read ahead.
    if (lineEnded_) {
      // The next line is read only when a token of it is asked for.
      lineEnded_ = false;
      ++line_;
      LoadLine();
    }
    while (!AtEnd() && (Current() == ' ' || Current() == '\t' || Current() == '\r')) ++pos_;
    if (AtEnd()) {
      // Without a trailing '\n' the last line's tokens are followed by EndOfText with no
      // EndOfLine; ExpectEndOfLine accepts either.
      if (!more_) return Make(Token::Type::EndOfText);
      lineEnded_ = true;
      return Make(Token::Type::EndOfLine);
    }
    const char c = Current();
    if (IsLetter(c)) return ScanIdentifier();
    // A '-' is a sign only right before a digit; a lone '-' reaches the byte error below.
    if (IsDigit(c) || (c == '-' && pos_ + 1 < text_.size() && IsDigit(text_[pos_ + 1]))) {
      return ScanInteger();
    }
    if (c == '\'' || c == '#') return ScanString();
    if (c == '=' || c == ':' || c == '[' || c == ']' || c == ',' || c == '+') {
      ++pos_;
      return Make(Token::Type::Symbol, std::string(1, c));
    }
    throw FormError(line_, "unexpected byte " + Describe(static_cast<unsigned char>(c)));
  }

  Token ScanIdentifier() {
    const std::size_t start = pos_;
    while (!AtEnd() && (IsLetter(Current()) || IsDigit(Current()))) ++pos_;
    return Make(Token::Type::Identifier, std::string(text_.substr(start, pos_ - start)));
  }

  Token ScanInteger() {
    const bool negative = Current() == '-';
    if (negative) ++pos_;
    long long value = 0;
    while (!AtEnd() && IsDigit(Current())) {
      value = value * 10 + (Current() - '0');
      // The limit is INT_MAX + 1 so that INT_MIN can be written; the same positive value also
      // lexes and is refused by Convert's range check. Checking after each digit keeps the long
      // long from overflowing.
      if (value > static_cast<long long>(INT_MAX) + 1) {
        throw FormError(line_, "the number is out of range");
      }
      ++pos_;
    }
    // Refuses 12abc rather than splitting it into a number and a name.
    if (!AtEnd() && IsLetter(Current())) throw FormError(line_, "a letter follows a number");
    Token t = Make(Token::Type::Integer);
    t.integer = negative ? -value : value;
    return t;
  }

  // A string is a run of quoted parts and #NN codes with nothing between them.
  Token ScanString() {
    Token t = Make(Token::Type::String);
    // The parts must touch: in 'a' #9 the space ends the token after 'a', and #9 starts a new
    // String token.
    while (!AtEnd() && (Current() == '\'' || Current() == '#')) {
      if (Current() == '\'') {
        ScanQuoted(t.text);
      } else {
        t.text += ScanCode();
      }
    }
    return t;
  }

  void ScanQuoted(std::string& out) {
    ++pos_;  // opening quote
    for (;;) {
      if (AtEnd()) throw FormError(line_, "the quoted string is not closed");
      const auto c = static_cast<unsigned char>(Current());
      if (c == '\'') {
        // Two quotes in a row stand for one quote byte and keep the string open.
        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
          out += '\'';
          pos_ += 2;
          continue;
        }
        ++pos_;
        return;
      }
      // Control bytes must be written as #NN codes; bytes above 0x7F pass through quoted parts
      // unchanged.
      if (c < 0x20 || c == 0x7F) {
        throw FormError(line_, "control byte #" + std::to_string(c) +
                                   " inside quotes; write it as #" + std::to_string(c));
      }
      out += Current();
      ++pos_;
    }
  }

  char ScanCode() {
    ++pos_;  // '#'
    int value = 0;
    int digits = 0;
    while (!AtEnd() && IsDigit(Current())) {
      value = value * 10 + (Current() - '0');
      ++digits;
      ++pos_;
      // Checked after each digit, so #256 fails while leading zeros, as in #009, still name byte
      // 9.
      if (value > 255) throw FormError(line_, "a #NN code names no byte (above 255)");
    }
    if (digits == 0) throw FormError(line_, "'#' is not followed by a byte number");
    return static_cast<char>(static_cast<unsigned char>(value));
  }

  LineSource& lines_;
  std::string text_;        // the current line, without its '\n'
  bool more_ = false;       // a '\n' ended the current line
  bool lineEnded_ = false;  // its EndOfLine token has been handed out
  std::size_t pos_ = 0;
  int line_ = 1;
  Token peek_;
  bool peeked_ = false;
};

std::string Describe(const Token& t) {
  switch (t.type) {
    case Token::Type::EndOfText:
      return "the end of the text";
    case Token::Type::EndOfLine:
      return "the end of the line";
    case Token::Type::Identifier:
      return "'" + t.text + "'";
    case Token::Type::String:
      return "a quoted string";
    case Token::Type::Integer:
      return "the number " + std::to_string(t.integer);
    case Token::Type::Symbol:
      return "'" + t.text + "'";
  }
  return "a token";
}

bool IsKeyword(const Token& t, std::string_view keyword) {
  return t.type == Token::Type::Identifier && SameName(t.text, keyword);
}
bool IsSymbol(const Token& t, char symbol) {
  return t.type == Token::Type::Symbol && t.text.size() == 1 && t.text[0] == symbol;
}

class Parser {
 public:
  explicit Parser(LineSource& lines) : lexer_(lines) {}

  // Accepts exactly one object, as 'object Name: Class' or 'object Class', then one 'Prop = value'
  // per line, then 'end', with blank lines allowed between them.
  FormObject Parse() {
    SkipBlankLines();
    FormObject form;
    const Token start = lexer_.Next();
    if (start.type == Token::Type::EndOfText) throw FormError(start.line, "the form is empty");
    if (!IsKeyword(start, "object")) Fail(start, "'object'");
    const Token first = ExpectIdentifier("an object name");
    // With ':' the first identifier is the object name; without it, it is the class name and
    // form.name stays empty.
    if (IsSymbol(lexer_.Peek(), ':')) {
      lexer_.Next();
      form.name = first.text;
      form.className = ExpectIdentifier("a class name").text;
    } else {
      form.className = first.text;
    }
    ExpectEndOfLine();
    for (;;) {
      SkipBlankLines();
      const Token t = lexer_.Next();
      if (t.type == Token::Type::EndOfText) {
        throw FormError(t.line, "the text ends before 'end'");
      }
      // Keywords match without regard to case through SameName, so End and OBJECT count too.
      if (IsKeyword(t, "end")) break;
      if (IsKeyword(t, "object") || IsKeyword(t, "inherited") || IsKeyword(t, "inline")) {
        throw FormError(t.line, "nested objects are not supported");
      }
      if (t.type != Token::Type::Identifier) Fail(t, "a property name or 'end'");
      if (!IsSymbol(lexer_.Peek(), '=')) Fail(lexer_.Peek(), "'=' after " + t.text);
      lexer_.Next();
      form.properties.push_back({t.text, ParseValue(), t.line});
      ExpectEndOfLine();
    }
    // ExpectEndOfLine also accepts EndOfText, so the text may stop right after 'end'.
    ExpectEndOfLine();
    SkipBlankLines();
    const Token rest = lexer_.Next();
    if (rest.type != Token::Type::EndOfText) throw FormError(rest.line, "text follows 'end'");
    return form;
  }

 private:
  [[noreturn]] static void Fail(const Token& found, const std::string& expected) {
    throw FormError(found.line, "expected " + expected + ", found " + Describe(found));
  }

  // A line holding only blanks scans to a single EndOfLine token, so this skips it whole.
  void SkipBlankLines() {
    while (lexer_.Peek().type == Token::Type::EndOfLine) lexer_.Next();
  }

  Token ExpectIdentifier(const std::string& what) {
    Token t = lexer_.Next();
    if (t.type != Token::Type::Identifier) Fail(t, what);
    return t;
  }

  void ExpectEndOfLine() {
    const Token t = lexer_.Next();
    if (t.type != Token::Type::EndOfLine && t.type != Token::Type::EndOfText) {
      Fail(t, "the end of the line");
    }
  }

  FormValue ParseValue() {
    // A long value may start on the line after the '='.
    if (lexer_.Peek().type == Token::Type::EndOfLine) lexer_.Next();
    const Token t = lexer_.Next();
    FormValue value;
    switch (t.type) {
      case Token::Type::String:
        value.kind = FormValue::Kind::String;
        value.text = t.text;
        AppendContinuations(value.text);
        return value;
      case Token::Type::Identifier:
        value.kind = FormValue::Kind::Identifier;
        value.text = t.text;
        return value;
      case Token::Type::Integer:
        value.kind = FormValue::Kind::Integer;
        value.integer = t.integer;
        return value;
      default:
        break;
    }
    // Only '[' is left as a legal start; [] gives an empty set, and a trailing comma as in [A,]
    // fails in ExpectIdentifier.
    if (!IsSymbol(t, '[')) Fail(t, "a value");
    value.kind = FormValue::Kind::Set;
    if (IsSymbol(lexer_.Peek(), ']')) {
      lexer_.Next();
      return value;
    }
    for (;;) {
      value.elements.push_back(ExpectIdentifier("a set element").text);
      const Token separator = lexer_.Next();
      if (IsSymbol(separator, ']')) return value;
      if (!IsSymbol(separator, ',')) Fail(separator, "',' or ']'");
    }
  }

  // Joins the pieces of a string written as 'a' + 'b', also across lines.
  void AppendContinuations(std::string& text) {
    // The '+' must sit on the same line as the piece before it; a line break may follow the '+',
    // as WriteValue emits.
    while (IsSymbol(lexer_.Peek(), '+')) {
      lexer_.Next();
      if (lexer_.Peek().type == Token::Type::EndOfLine) lexer_.Next();
      const Token piece = lexer_.Next();
      if (piece.type != Token::Type::String) Fail(piece, "a quoted string after '+'");
      text += piece.text;
    }
  }

  Lexer lexer_;
};

// ---------------------------------------------------------------- loading

// One checked property value, ready for the property's writer.
struct Assignment {
  const PropertyInfo* info;
  PropertyValue value;
  std::any handler;  // events
  int line;
};

const char* KindName(FormValue::Kind kind) {
  switch (kind) {
    case FormValue::Kind::String:
      return "a quoted string";
    case FormValue::Kind::Identifier:
      return "a name";
    case FormValue::Kind::Integer:
      return "a number";
    case FormValue::Kind::Set:
      return "a set";
  }
  return "a value";
}

[[noreturn]] void WrongKind(const FormObject::Property& p, const std::string& expected) {
  throw FormError(p.line, p.name + " takes " + expected + ", not " + KindName(p.value.kind));
}

// Checks the parsed value's kind against the descriptor's kind and builds the typed value; no
// component is written here.
Assignment Convert(const FormObject::Property& p, const PropertyInfo& info,
                   const EventHandlers& handlers) {
  Assignment a{&info, PropertyValue(), std::any(), p.line};
  const FormValue& v = p.value;
  switch (info.kind) {
    case PropertyKind::Text:
      if (v.kind != FormValue::Kind::String) WrongKind(p, "a quoted string");
      // The length is passed along with the data because #0 codes can put zero bytes inside the
      // text.
      a.value = AnsiString(v.text.data(), v.text.size());
      return a;
    case PropertyKind::Boolean:
      if (v.kind == FormValue::Kind::Identifier && SameName(v.text, "True")) {
        a.value = true;
      } else if (v.kind == FormValue::Kind::Identifier && SameName(v.text, "False")) {
        a.value = false;
      } else {
        WrongKind(p, "True or False");
      }
      return a;
    case PropertyKind::Integer:
      if (v.kind != FormValue::Kind::Integer) WrongKind(p, "a number");
      // The lexer lets INT_MAX + 1 through for the negative case, so that positive value is
      // refused here.
      if (v.integer < INT_MIN || v.integer > INT_MAX) {
        throw FormError(p.line, p.name + " is out of range");
      }
      a.value = static_cast<int>(v.integer);
      return a;
    case PropertyKind::Set:
      if (v.kind != FormValue::Kind::Set) WrongKind(p, "a set in brackets");
      a.value = ElementBits(info, v.elements, p.line);
      return a;
    case PropertyKind::Event: {
      if (v.kind != FormValue::Kind::Identifier) WrongKind(p, "a handler name");
      // Handler names match without regard to case; the handler is copied into the Assignment, and
      // only Apply's writeEvent call can fail on its type.
      const std::any* handler = handlers.Find(v.text);
      if (handler == nullptr) {
        throw FormError(p.line, "no handler named '" + v.text + "' for " + p.name);
      }
      a.handler = *handler;
      return a;
    }
  }
  throw FormError(p.line, p.name + " cannot be read");
}

// Every property is checked before any component is touched, so a bad property fails the load with
// nothing changed.
std::vector<Assignment> Check(const FormObject& form, const TMetaClass& cls,
                              const EventHandlers& handlers) {
  if (!SameName(form.className, cls.className)) {
    throw FormError(1, "the form holds a " + form.className + ", not a " + cls.className);
  }
  std::vector<Assignment> assignments;
  for (const FormObject::Property& p : form.properties) {
    const PropertyInfo* info = FindProperty(cls, p.name);
    if (info == nullptr) {
      throw FormError(p.line, "unknown property '" + p.name + "' of " + cls.className);
    }
    // Name can come only from the object line, where Apply sets it.
    if (IsNameProperty(*info)) {
      throw FormError(p.line, "the name goes on the object line, not in a property");
    }
    assignments.push_back(Convert(p, *info, handlers));
  }
  return assignments;
}

// Keeps a component in the csLoading state for the life of the guard.
class LoadingGuard {
 public:
  // Records whether csLoading was already set, so the destructor restores that state instead of
  // always clearing it, also when Apply throws.
  explicit LoadingGuard(TComponent& component)
      : component_(component), was_(component.ComponentState().Contains(csLoading)) {
    component_.SetLoading(true);
  }
  ~LoadingGuard() { component_.SetLoading(was_); }
  LoadingGuard(const LoadingGuard&) = delete;
  LoadingGuard& operator=(const LoadingGuard&) = delete;

 private:
  TComponent& component_;
  bool was_;
};

void Apply(const std::string& name, const std::vector<Assignment>& assignments,
           TComponent& component) {
  LoadingGuard loading(component);
  // Set even when the form has no name, so such a form leaves Name empty.
  component.Name = name.c_str();
  for (const Assignment& a : assignments) {
    if (a.info->kind != PropertyKind::Event) {
      a.info->write(component, a.value);
      continue;
    }
    // A bad_any_cast from writeEvent is reported as a handler whose type does not match the
    // descriptor's type.
    try {
      a.info->writeEvent(component, a.handler);
    } catch (const std::bad_any_cast&) {
      throw FormError(
          a.line, "the handler for " + a.info->name + " does not have the type " + a.info->type);
    }
  }
}

}  // namespace

// A line of 0 or below leaves the message without the 'line N:' prefix; the writing code passes 0.
FormError::FormError(int line, const std::string& message)
    : std::runtime_error(line > 0 ? "line " + std::to_string(line) + ": " + message : message),
      line_(line) {}

const std::any* EventHandlers::Find(std::string_view name) const {
  for (const Entry& e : entries_) {
    if (SameName(e.name, name)) return &e.handler;
  }
  return nullptr;
}

// Compares with each entry's equals and returns the first match; an empty result means no entry
// matched.
std::string EventHandlers::NameOf(const std::any& handler) const {
  for (const Entry& e : entries_) {
    if (e.equals(handler)) return e.name;
  }
  return std::string();
}

// Replaces an entry whose name matches without regard to case, so names stay unique up to case and
// Find has only one candidate.
void EventHandlers::Put(Entry entry) {
  for (Entry& e : entries_) {
    if (SameName(e.name, entry.name)) {
      e = std::move(entry);
      return;
    }
  }
  entries_.push_back(std::move(entry));
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

const PropertyInfo* FindProperty(const TMetaClass& cls, std::string_view name) {
  for (const PropertyInfo& info : cls.publishedProperties()) {
    if (SameName(info.name, name)) return &info;
  }
  return nullptr;
}

// A name given twice sets the same bit, and order does not matter: elements A, B, C with names c,
// a give bits 5.
SetBits ElementBits(const PropertyInfo& info, const std::vector<std::string>& names, int line) {
  SetBits bits;
  for (const std::string& name : names) {
    std::size_t i = 0;
    while (i < info.elements.size() && !SameName(info.elements[i], name)) ++i;
    if (i == info.elements.size()) {
      throw FormError(line, "'" + name + "' is not an element of " + info.name);
    }
    bits.bits = static_cast<std::uint16_t>(bits.bits | (1u << i));
  }
  return bits;
}

std::string WriteForm(const TComponent& component, const TMetaClass& cls,
                      const EventHandlers& handlers) {
  const std::string name = component.Name.c_str();
  // An empty name is allowed and writes 'object Class' alone, which Parse reads back with an empty
  // name.
  if (!name.empty() && !IsIdentifier(name)) {
    throw FormError(0, "the component name '" + name + "' is not an identifier");
  }
  std::string out = "object " + (name.empty() ? std::string() : name + ": ") + cls.className + "\n";
  for (const PropertyInfo& info : cls.publishedProperties()) {
    if (IsNameProperty(info)) continue;
    if (info.kind == PropertyKind::Event) {
      const std::any handler = info.readEvent(component);
      if (!handler.has_value()) continue;
      const std::string handlerName = handlers.NameOf(handler);
      if (handlerName.empty()) {
        throw FormError(0, "the handler of " + info.name + " has no name in the handler table");
      }
      out += "  " + info.name + " = " + handlerName + "\n";
      continue;
    }
    const PropertyValue value = info.read(component);
    // Values equal to the stored default are left out, so loading such a form leaves those
    // properties as the component holds them.
    if (value != info.storedDefault) WriteValue(info, value, out);
  }
  return out + "end\n";
}

FormObject ParseForm(std::string_view text) {
  TextLines lines(text);
  return Parser(lines).Parse();
}

FormObject ParseForm(std::istream& in) {
  StreamLines lines(in);
  return Parser(lines).Parse();
}

void LoadForm(const FormObject& form, TComponent& component, const TMetaClass& cls,
              const EventHandlers& handlers) {
  const std::vector<Assignment> assignments = Check(form, cls, handlers);
  // A trial on a new instance first, so that a value its writer refuses
  // leaves `component` as it was.
  const std::unique_ptr<TComponent> trial(cls.create(nullptr));
  Apply(form.name, assignments, *trial);
  Apply(form.name, assignments, component);
}

void ReadForm(std::string_view text, TComponent& component, const TMetaClass& cls,
              const EventHandlers& handlers) {
  LoadForm(ParseForm(text), component, cls, handlers);
}

}  // namespace Framework
