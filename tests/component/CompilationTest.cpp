/*
 * Tests when the component compiles its expression. Nothing compiles until an operation such as
 * ParseExpression asks, and ParseExpression returns true on failure. The result is cached,
 * failures included, until the expression text is written or the option set changes. Match
 * options, locale, subject and format never cause a recompile. GetExpressionError and
 * GetExpressionErrorOffset describe a failure, and the offset counts in the text the caller wrote.
 */
#include <gtest/gtest.h>

#include <locale>

#include <RegexComponent/RegularExpressionCustom.h>
#include "tests/component/TestSets.h"

namespace RegexComponent {
namespace {

// A component whose expression has been compiled once.
class CompiledComponent : public testing::Test {
 protected:
  // Compiling once here means every test starts from CompileCount 1, so a count of 2 proves
  // exactly one recompilation.
  void SetUp() override {
    component.SetExpression("a(b)(c)");
    ASSERT_FALSE(component.ParseExpression());
    ASSERT_EQ(component.CompileCount(), 1u);
  }
  Custom component{nullptr};
};

TEST_F(CompiledComponent, RepeatedRequestsDoNotCompileAgain) {
  EXPECT_FALSE(component.ParseExpression());
  EXPECT_FALSE(component.ParseExpression());
  EXPECT_EQ(component.CompileCount(), 1u);
}

// A write of identical text still drops the compilation: the subexpression count falls to 0 until
// the next request compiles again.
TEST_F(CompiledComponent, SameTextWriteRecompiles) {
  component.SetExpression("a(b)(c)");
  EXPECT_EQ(component.NumberOfSubexpressions(), 0u);
  EXPECT_FALSE(component.ParseExpression());
  EXPECT_EQ(component.CompileCount(), 2u);
}

// Unlike the text, the option set is compared, so writing back an equal set keeps the cached
// compilation.
TEST_F(CompiledComponent, SameSetWriteKeepsTheCompilation) {
  component.SetOptions(component.GetExpressionOptions());
  EXPECT_FALSE(component.ParseExpression());
  EXPECT_EQ(component.CompileCount(), 1u);
}

TEST_F(CompiledComponent, ChangedSetRecompiles) {
  component.SetOptions(component.GetExpressionOptions() << Custom::CaseInsensitive);
  EXPECT_EQ(component.NumberOfSubexpressions(), 0u);
  EXPECT_FALSE(component.ParseExpression());
  EXPECT_EQ(component.CompileCount(), 2u);
}

// These settings are only read when matching, so changing them leaves the count at 1.
TEST_F(CompiledComponent, MatchOptionsAndLocaleNeverRecompile) {
  component.SetMatches(Matches({Custom::MatchDefault, Custom::MatchNotEndOfLine}));
  component.SetExpressionLocale(std::locale::classic());
  component.SetStringToMatch("abc");
  component.SetFormatString("$0");
  EXPECT_FALSE(component.ParseExpression());
  EXPECT_EQ(component.CompileCount(), 1u);
}

// "a(b)(c)" has two groups, and the whole match makes three.
TEST_F(CompiledComponent, CountsTheWholeMatchAsASubexpression) {
  EXPECT_EQ(component.NumberOfSubexpressions(), 3u);
  EXPECT_EQ(component.GetExpressionError(), "");
}

TEST(Compilation, NothingIsCompiledBeforeAnOperationAsks) {
  Custom component(nullptr);
  component.SetExpression("(a)");
  EXPECT_EQ(component.NumberOfSubexpressions(), 0u);
  EXPECT_EQ(component.CompileCount(), 0u);
}

// The message stays empty until a compilation has run, and the failure is cached like a success,
// so the second request does not compile.
TEST(Compilation, InvalidExpressionFailsQuietlyAndIsRemembered) {
  Custom component(nullptr);
  component.SetExpression("a(b");
  EXPECT_EQ(component.GetExpressionError(), "") << "no message before compiling";
  EXPECT_TRUE(component.ParseExpression());
  const std::string message = component.GetExpressionError();
  EXPECT_NE(message, "");
  EXPECT_TRUE(component.ParseExpression());
  EXPECT_EQ(component.CompileCount(), 1u) << "a failed compilation is cached too";
  EXPECT_EQ(component.NumberOfSubexpressions(), 0u);

  component.SetExpression("a(b)");
  EXPECT_EQ(component.GetExpressionError(), "") << "a new text clears the message";
  EXPECT_FALSE(component.ParseExpression());
  EXPECT_EQ(component.GetExpressionError(), "");
  EXPECT_EQ(component.NumberOfSubexpressions(), 2u);
}

// Some of these texts may compile; the test only requires that nothing throws and that every
// failure carries a message.
TEST(Compilation, InvalidExpressionsNeverThrow) {
  for (const char* text : {"(", ")", "[", "[a", "a{2,1}", "*", "a**{", "\\", "(?<", "[[:nope:]]"}) {
    SCOPED_TRACE(text);
    Custom component(nullptr);
    component.SetExpression(text);
    bool failed = false;
    EXPECT_NO_THROW(failed = component.ParseExpression());
    if (failed) {
      EXPECT_NE(component.GetExpressionError(), "");
    }
  }
}

// An empty expression fails before reaching the engine, so there is no message and no count.
TEST(Compilation, EmptyExpressionIsAQuietFailureThatNeverCompiles) {
  Custom component(nullptr);
  EXPECT_TRUE(component.ParseExpression());
  EXPECT_TRUE(component.ParseExpression());
  EXPECT_EQ(component.CompileCount(), 0u);
  EXPECT_EQ(component.GetExpressionError(), "");
  EXPECT_EQ(component.NumberOfSubexpressions(), 0u);
}

// "a\\" ends in a lone backslash; with Literals the backslash is plain text, so the changed set
// clears the cached failure.
TEST(Compilation, FailureStaysUntilTheOptionsChange) {
  Custom component(nullptr);
  component.SetExpression("a\\");
  EXPECT_TRUE(component.ParseExpression());
  component.SetOptions(component.GetExpressionOptions() << Custom::Literals);
  EXPECT_FALSE(component.ParseExpression()) << "as literal text the same expression is fine";
  EXPECT_EQ(component.CompileCount(), 2u);
}

// Where a failed compilation stopped, in the text the caller wrote. The
// component compiles a rewritten text for the basic syntax, so offsets there
// are mapped back: a position taken from the rewritten text would point past
// the fault wherever the rewriter added or removed a backslash before it.
struct ErrorOffsetCase {
  const char* expression;
  Custom::OptionSet options;
  // -1 when the expression compiles.
  std::ptrdiff_t offset;
};

class ErrorOffset : public testing::TestWithParam<ErrorOffsetCase> {};

// The offset is -1 both before any compilation and after a successful one.
TEST_P(ErrorOffset, PointsIntoTheCallersText) {
  Custom component(nullptr);
  component.SetExpression(GetParam().expression);
  component.SetOptions(GetParam().options);
  EXPECT_EQ(component.GetExpressionErrorOffset(), -1) << "nothing compiled yet";
  component.ParseExpression();
  EXPECT_EQ(component.GetExpressionErrorOffset(), GetParam().offset)
      << component.GetExpressionError();
}

// The writer completes the group with its members.
Custom::OptionSet Basic() { return Options({Custom::Basic}); }

// For "\\(ab\\)\\{3,1\\}" the rejected '1' sits at offset 7 in the compiled "(ab){3,1}". Three
// backslashes come before it in the caller's text, so it is reported at 10. This matches the 4
// reported for "a{2,1}".
INSTANTIATE_TEST_SUITE_P(Compilation, ErrorOffset,
                         testing::Values(ErrorOffsetCase{"abc[a-", DefaultOptions(),
                                                         6},  // the list never closes
                                         ErrorOffsetCase{"a{2,1}", DefaultOptions(), 4},
                                         ErrorOffsetCase{"*a", DefaultOptions(), 0},
                                         ErrorOffsetCase{"a(b)", DefaultOptions(), -1},
                                         ErrorOffsetCase{"a\\", Options({Custom::Literals}), -1},
                                         // "a+b\)" is compiled as "a\+b)": the ')' Boost stops on
                                         // is the caller's backslash, one byte earlier.
                                         ErrorOffsetCase{"a+b\\)", Basic(), 3},
                                         // \(ab\)\{3,1\} is compiled as (ab){3,1}.
                                         ErrorOffsetCase{"\\(ab\\)\\{3,1\\}", Basic(), 10}));

// In "ab(?<n>c{2,1}", offset 11 is the '1' of the reversed bound.
TEST(Compilation, ErrorOffsetUnderPerlSyntaxIsTheEnginesOwn) {
  // Perl expressions reach the engine unrewritten: nothing to map back.
  Custom component(nullptr);
  component.SetPerlSyntax(true);
  component.SetExpression("ab(?<n>c{2,1}");
  component.ParseExpression();
  EXPECT_EQ(component.GetExpressionErrorOffset(), 11) << component.GetExpressionError();
}

// Offset 2 is the unmatched ')'.
TEST(Compilation, ErrorOffsetFollowsTheExpression) {
  Custom component(nullptr);
  component.SetExpression("ab)");
  component.ParseExpression();
  EXPECT_EQ(component.GetExpressionErrorOffset(), 2);
  component.SetExpression("ab");
  EXPECT_EQ(component.GetExpressionErrorOffset(), -1) << "a new text clears the offset";
  EXPECT_FALSE(component.ParseExpression());
  EXPECT_EQ(component.GetExpressionErrorOffset(), -1);
}

}  // namespace
}  // namespace RegexComponent
