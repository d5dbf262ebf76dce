/*
 * Tests the component's properties: the defaults of a new component, the four text properties
 * through one test body driven by getter and setter pointers, which writes make the compiled
 * expression stale, how long the shared file-operation lock lives, the published property lists
 * and their declared defaults, and creation through a class reference with an owner. Each test
 * builds its own components, mostly with a null owner, so no state passes between tests except the
 * global FileOperationLock.
 */
#include <gtest/gtest.h>

#include <string>

#include <RegexComponent/RegularExpression.h>
#include <RegexComponent/RegularExpressionInterface.h>
#include "tests/component/TestSets.h"

namespace RegexComponent {
namespace {

// A component built with a null owner must equal DefaultOptions, with empty texts, false switches,
// no handler assigned and zero counters. The raw option bits are compared as well, so any change
// to the defaults fails here.
TEST(Properties, NewComponentHasTheDefaults) {
  RegularExpression component(nullptr);
  EXPECT_EQ(component.GetExpressionOptions().Bits(), 0x9107);
  EXPECT_EQ(component.GetExpressionOptions(), DefaultOptions());
  EXPECT_EQ(component.GetMatchOptions().Bits(), 0x0001);
  EXPECT_EQ(component.GetFlagOptions(), 0x4107u);
  EXPECT_EQ(component.GetMatchFlags(), 0u);
  for (const AnsiString& text : {component.GetExpression(), component.GetStringToMatch(),
                                 component.GetFilesToMatch(), component.GetFormatString()}) {
    EXPECT_TRUE(text.IsEmpty());
  }
  EXPECT_FALSE(component.DirectoryRecursion());
  EXPECT_FALSE(component.MergeCopy());
  EXPECT_FALSE(component.OnMatching);
  EXPECT_FALSE(component.OnSearching);
  EXPECT_FALSE(component.OnGrepping);
  EXPECT_FALSE(component.OnGreppingFiles);
  EXPECT_FALSE(component.OnFindFiles);
  EXPECT_FALSE(component.OnFileError);
  EXPECT_EQ(component.SkippedFiles(), 0u);
  EXPECT_TRUE(component.CurrentFileText().empty());
  EXPECT_EQ(component.NumberOfSubexpressions(), 0u);
  EXPECT_EQ(component.CompileCount(), 0u);
}

// Pairs a property's name with pointers to its Custom getter and setter, so one parametrized body
// can drive every text property through (component.*get)() and (component.*set)(...).
struct TextProperty {
  const char* name;
  AnsiString (Custom::*get)() const;
  void (Custom::*set)(AnsiString);
};

// Makes gtest print a parameter by its name instead of its raw bytes in failure messages.
void PrintTo(const TextProperty& p, std::ostream* os) { *os << p.name; }

class TextPropertyTest : public testing::TestWithParam<TextProperty> {};

// The setter gets a five-byte string with an embedded NUL, and the getter must return only "ab"
// with length 2, so the stored text ends at the first NUL. Setting an empty AnsiString afterwards
// must leave the property empty.
TEST_P(TextPropertyTest, StopsAtTheFirstNulByte) {
  const TextProperty& p = GetParam();
  Custom component(nullptr);
  (component.*p.set)(AnsiString("ab\0cd", 5));
  EXPECT_EQ(std::string((component.*p.get)().c_str()), "ab");
  EXPECT_EQ((component.*p.get)().Length(), 2u);
  (component.*p.set)(AnsiString());
  EXPECT_TRUE((component.*p.get)().IsEmpty());
}

// Writing to the returned AnsiString must not reach the stored text, so a second get still returns
// "abc".
TEST_P(TextPropertyTest, ReturnsAnIndependentCopy) {
  const TextProperty& p = GetParam();
  Custom component(nullptr);
  (component.*p.set)("abc");
  AnsiString copy = (component.*p.get)();
  copy = "changed";
  EXPECT_EQ(std::string((component.*p.get)().c_str()), "abc");
}

// The name generator makes each generated test end in its property name, e.g.
// StopsAtTheFirstNulByte/Expression.
INSTANTIATE_TEST_SUITE_P(
    AllTexts, TextPropertyTest,
    testing::Values(
        TextProperty{"Expression", &Custom::GetExpression, &Custom::SetExpression},
        TextProperty{"StringToMatch", &Custom::GetStringToMatch, &Custom::SetStringToMatch},
        TextProperty{"FilesToMatch", &Custom::GetFilesToMatch, &Custom::SetFilesToMatch},
        TextProperty{"FormatString", &Custom::GetFormatString, &Custom::SetFormatString}),
    [](const testing::TestParamInfo<TextProperty>& info) { return std::string(info.param.name); });

// ParseExpression returns false when it succeeds, and NumberOfSubexpressions then reports 1.
// Writes to the other texts and switches leave it at 1. Writing the expression again, even with
// the same text, drops it to 0 until the next parse.
TEST(Properties, OnlyExpressionWritesMakeTheCompilationStale) {
  Custom component(nullptr);
  component.SetExpression("a");
  ASSERT_FALSE(component.ParseExpression());
  component.SetStringToMatch("x");
  component.SetFilesToMatch("*.txt");
  component.SetFormatString("$&");
  component.SetDirectoryRecursion(true);
  component.SetMergeCopy(true);
  EXPECT_EQ(component.NumberOfSubexpressions(), 1u) << "still compiled";
  component.SetExpression("a");
  EXPECT_EQ(component.NumberOfSubexpressions(), 0u) << "same text, still stale";
}

// The first component is destroyed at the end of its block, yet FileOperationLock stays non-null.
// A component of the other class built afterwards must see the same pointer, not a new lock.
TEST(Properties, FileOperationLockOutlivesEveryComponent) {
  { RegularExpression first(nullptr); }
  Framework::TCriticalSection* lock = FileOperationLock;
  ASSERT_NE(lock, nullptr);
  RegularExpressionInterface second(nullptr);
  EXPECT_EQ(FileOperationLock, lock) << "a later component finds the same lock";
}

// Keeps only the names, so a published list can be checked against a plain string vector in one
// EXPECT_EQ.
std::vector<std::string> Names(const std::vector<Framework::PropertyInfo>& properties) {
  std::vector<std::string> names;
  names.reserve(properties.size());
  for (const auto& p : properties) names.push_back(p.name);
  return names;
}

// The vectors are compared element by element, so order counts as well as membership. Every bool
// property must declare "False", and every property whose type starts with "Set<" must declare
// "[]"; rfind(prefix, 0) == 0 is the prefix test.
TEST(Properties, RegisteredClassesPublishTheirPropertiesInOrder) {
  EXPECT_EQ(Names(RegularExpression::ClassInfo.publishedProperties()),
            (std::vector<std::string>{"Name", "Tag", "MatchOptions", "ExpressionOptions",
                                      "Expression", "FormatString", "DirectoryRecursion",
                                      "MergeCopy", "StringToMatch", "FilesToMatch", "OnMatching",
                                      "OnSearching", "OnGrepping", "OnGreppingFiles", "OnFindFiles",
                                      "PerlSyntax", "OnReplacing", "OnFileError"}));
  EXPECT_EQ(Names(RegularExpressionInterface::ClassInfo.publishedProperties()),
            (std::vector<std::string>{"Name", "Tag", "ExpressionOptions", "Expression"}));
  for (const auto& p : RegularExpression::ClassInfo.publishedProperties()) {
    if (p.type == "bool") {
      EXPECT_EQ(p.declaredDefault, "False") << p.name;
    } else if (p.type.rfind("Set<", 0) == 0) {
      EXPECT_EQ(p.declaredDefault, "[]") << p.name;
    }
  }
}

// create(&owner) must set the owner and register each instance in creation order, so
// Components()[0] is the RegularExpression and [1] the RegularExpressionInterface.
TEST(Properties, ClassReferenceCreatesAnOwnedInstance) {
  Framework::TComponent owner(nullptr);
  for (Framework::TComponentClass cls :
       {&RegularExpression::ClassInfo, &RegularExpressionInterface::ClassInfo}) {
    Framework::TComponent* created = cls->create(&owner);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->Owner(), &owner);
  }
  ASSERT_EQ(owner.Components().size(), 2u);
  EXPECT_NE(dynamic_cast<RegularExpression*>(owner.Components()[0]), nullptr);
  EXPECT_NE(dynamic_cast<RegularExpressionInterface*>(owner.Components()[1]), nullptr);
}

}  // namespace
}  // namespace RegexComponent
