#include <gtest/gtest.h>

#include <locale>

#include <RegexComponent/RegularExpressionCustom.h>
#include "tests/component/TestSets.h"

namespace RegexComponent {
namespace {

// A component whose expression has been compiled once.
class CompiledComponent : public testing::Test {
 protected:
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

TEST_F(CompiledComponent, SameTextWriteRecompiles) {
  component.SetExpression("a(b)(c)");
  EXPECT_EQ(component.NumberOfSubexpressions(), 0u);
  EXPECT_FALSE(component.ParseExpression());
  EXPECT_EQ(component.CompileCount(), 2u);
}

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

TEST_F(CompiledComponent, MatchOptionsAndLocaleNeverRecompile) {
  component.SetMatches(Matches({Custom::MatchDefault, Custom::MatchNotEndOfLine}));
  component.SetExpressionLocale(std::locale::classic());
  component.SetStringToMatch("abc");
  component.SetFormatString("$0");
  EXPECT_FALSE(component.ParseExpression());
  EXPECT_EQ(component.CompileCount(), 1u);
}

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

TEST(Compilation, EmptyExpressionIsAQuietFailureThatNeverCompiles) {
  Custom component(nullptr);
  EXPECT_TRUE(component.ParseExpression());
  EXPECT_TRUE(component.ParseExpression());
  EXPECT_EQ(component.CompileCount(), 0u);
  EXPECT_EQ(component.GetExpressionError(), "");
  EXPECT_EQ(component.NumberOfSubexpressions(), 0u);
}

TEST(Compilation, FailureStaysUntilTheOptionsChange) {
  Custom component(nullptr);
  component.SetExpression("a\\");
  EXPECT_TRUE(component.ParseExpression());
  component.SetOptions(component.GetExpressionOptions() << Custom::Literals);
  EXPECT_FALSE(component.ParseExpression()) << "as literal text the same expression is fine";
  EXPECT_EQ(component.CompileCount(), 2u);
}

}  // namespace
}  // namespace RegexComponent
