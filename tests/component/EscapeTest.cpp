#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <RegexComponent/RegularExpression.h>
#include "tests/component/TestSets.h"

namespace RegexComponent {
namespace {

// Every byte but NUL, which no property text can hold.
std::string AllBytes() {
  std::string text;
  for (int c = 1; c < 256; ++c) text += static_cast<char>(c);
  return text;
}

// A component holding exactly `options` (stored as a form would store them,
// without the writer's group rules) and `perl`.
void Configure(Custom& component, Custom::OptionSet options, bool perl,
               const std::string& expression) {
  component.SetLoading(true);
  component.SetOptions(options);
  component.SetLoading(false);
  component.SetPerlSyntax(perl);
  component.SetExpression(expression.c_str());
}

// Search's outcome: whether it found a match, and the text before it and of it.
std::string Outcome(Custom& component, const std::string& subject) {
  component.SetStringToMatch(subject.c_str());
  if (!component.Search()) return "no match";
  const CPPStringArray parts = component.GetMatchingStrings();
  return "before [" + parts.end()[-2] + "] match [" + parts[0] + "]";
}

// Subjects that tell a literal match from any other: the text itself, the
// text inside other bytes, and the text with one byte changed or missing.
std::vector<std::string> Probes(const std::string& text) {
  std::vector<std::string> probes = {text, "xy" + text + "z", text.substr(1),
                                     text.substr(0, text.size() - 1)};
  for (std::size_t at = 0; at < text.size(); at += 17) {
    std::string changed = text;
    changed[at] = static_cast<char>(changed[at] == 'a' ? 'b' : 'a');
    probes.push_back(changed);
  }
  return probes;
}

// The syntax word is the OR of the elements' values and every group
// element's value is the OR of its members', so the sets of the thirteen
// single elements reach every syntax word there is.
TEST(Escape, EscapedTextMatchesAsTheLiteralTextInEverySyntax) {
  const std::string text = AllBytes();
  const std::vector<std::string> probes = Probes(text);
  for (const bool perl : {false, true}) {
    for (unsigned bits = 0; bits < (1u << 13); ++bits) {
      const auto options = Custom::OptionSet::FromBits(static_cast<std::uint16_t>(bits));
      const std::string escaped = Custom::Escape(text, options, perl);
      RegularExpression component(nullptr);
      Configure(component, options, perl, escaped);
      ASSERT_FALSE(component.ParseExpression())
          << std::hex << "options 0x" << bits << (perl ? " Perl: " : ": ")
          << component.GetExpressionError();
      ASSERT_TRUE((component.SetStringToMatch(text.c_str()), component.MatchAll()))
          << std::hex << "options 0x" << bits << (perl ? " Perl" : "");
      RegularExpression literal(nullptr);
      Configure(literal, Custom::OptionSet(options) << Custom::Literals, perl, text);
      for (const std::string& probe : probes) {
        ASSERT_EQ(Outcome(component, probe), Outcome(literal, probe))
            << std::hex << "options 0x" << bits << (perl ? " Perl" : "");
      }
    }
  }
}

TEST(Escape, EscapesOnlyWhatTheSyntaxMakesAnOperator) {
  using O = Custom;
  const struct {
    const char* name;
    Custom::OptionSet options;
    bool perl;
    std::string escaped;
  } cases[] = {
      {"Normal", DefaultOptions(), false, "a\\.b\\(c\\)\\*\\+\\?\\|\\{1\\}\\[x]\\^\\$\\\\ #\n"},
      {"Basic", DefaultOptions() << O::Basic, false, "a\\.b(c)\\*+?|{1}\\[x]\\^\\$\\\\ #\n"},
      {"NewlineAlternation", DefaultOptions() << O::NewlineAsAlternationOperator, false,
       "a\\.b\\(c\\)\\*\\+\\?\\|\\{1\\}\\[x]\\^\\$\\\\ #\\n"},
      {"Literals", DefaultOptions() << O::Literals, false, "a.b(c)*+?|{1}[x]^$\\ #\n"},
      {"Perl", DefaultOptions(), true,
       "a\\.b\\(c\\)\\*\\+\\?\\|\\{1\\}\\[x\\]\\^\\$\\\\\\ \\#\\\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Custom::Escape("a.b(c)*+?|{1}[x]^$\\ #\n", c.options, c.perl), c.escaped) << c.name;
  }
  EXPECT_EQ(Custom::Escape(std::string("a\0b", 3)), "a\\x{00}b");
  EXPECT_EQ(Custom::Escape(""), "");
}

TEST(Escape, PerlEscapesStayLiteralUnderExtendedMode) {
  const std::string text = "a b#c\td\ne";
  RegularExpression component(nullptr);
  component.SetPerlSyntax(true);
  component.SetExpression(("(?x)" + Custom::Escape(text, DefaultOptions(), true)).c_str());
  component.SetStringToMatch(text.c_str());
  EXPECT_TRUE(component.MatchAll());
}

}  // namespace
}  // namespace RegexComponent
