/*
 * Tests CPPStringArray, the array the component hands to handlers. Its elements can be views into
 * a text it shares through a shared_ptr, yet it reads, compares, converts and is built like
 * std::vector<std::string>. The tests cover element access, comparison and conversion,
 * construction, copy and move with the shared text's lifetime, stable references, and that parts a
 * handler keeps survive a new subject, the component itself and later file reads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <RegexComponent/RegularExpressionCustom.h>
#include "tests/TempTree.h"
#include "tests/component/EventRecorder.h"

namespace RegexComponent {
namespace {

using Strings = std::vector<std::string>;

// An array of views into a text it shares, as the component builds them.
CPPStringArray ViewsOf(const std::shared_ptr<const std::string>& text,
                       std::initializer_list<std::pair<std::size_t, std::size_t>> spans) {
  // The array takes its own share of text, and each AppendView adds an element that refers to a
  // substring of it, so every offset + length must lie within text.
  CPPStringArray parts(text);
  for (const auto& [offset, length] : spans) {
    parts.AppendView(std::string_view(*text).substr(offset, length));
  }
  return parts;
}

// The spans of "say hello world" read "hello", "", "say " and " world". at(4) throws out_of_range
// like vector::at, and iteration yields const std::string references.
TEST(StringArray, ReadsLikeAVectorOfItsTexts) {
  const auto text = std::make_shared<const std::string>("say hello world");
  const CPPStringArray parts = ViewsOf(text, {{4, 5}, {0, 0}, {0, 4}, {9, 6}});
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_FALSE(parts.empty());
  EXPECT_EQ(parts[0], "hello");
  EXPECT_EQ(parts.at(2), "say ");
  EXPECT_EQ(parts.front(), "hello");
  EXPECT_EQ(parts.back(), " world");
  EXPECT_EQ(parts.view(3), " world");
  EXPECT_THROW(parts.at(4), std::out_of_range);
  Strings iterated;
  for (const std::string& part : parts) iterated.push_back(part);
  EXPECT_EQ(iterated, (Strings{"hello", "", "say ", " world"}));
  EXPECT_EQ(std::count(parts.begin(), parts.end(), ""), 1);
  EXPECT_EQ(parts.end() - parts.begin(), 4);
}

// Equality holds in both directions against vectors, and arrays of different sizes compare
// unequal. operator< is lexicographic, so {"a","z"} sorts before {"b","a"}. The implicit
// conversion lets a function taking const Strings& accept the array.
TEST(StringArray, ComparesAndConvertsWithVectors) {
  const auto text = std::make_shared<const std::string>("abc");
  const CPPStringArray parts = ViewsOf(text, {{1, 1}, {0, 1}});
  const Strings same{"b", "a"};
  EXPECT_TRUE(parts == same);
  EXPECT_TRUE(same == parts);
  EXPECT_FALSE(parts != same);
  EXPECT_TRUE(parts != (Strings{"b"}));
  EXPECT_TRUE(parts != (Strings{"b", "c"}));
  EXPECT_EQ(parts, (CPPStringArray{"b", "a"}));
  EXPECT_TRUE((CPPStringArray{"a", "z"}) < parts);
  const Strings converted = parts;
  EXPECT_EQ(converted, same);
  // Code that takes a vector keeps compiling and gets the texts.
  const auto joined = [](const Strings& texts) {
    std::string all;
    for (const std::string& t : texts) all += t;
    return all;
  };
  EXPECT_EQ(joined(parts), "ba");
}

// The constructors follow vector's: a count gives that many empty strings, a count and a value
// repeat the value, and resize pads with "".
TEST(StringArray, BuildsFromStringsLikeAVector) {
  EXPECT_EQ(CPPStringArray(3), (Strings{"", "", ""}));
  EXPECT_EQ(CPPStringArray(2, "x"), (Strings{"x", "x"}));
  EXPECT_EQ(CPPStringArray(Strings{"p", "q"}), (Strings{"p", "q"}));
  EXPECT_TRUE(CPPStringArray().empty());
  CPPStringArray built{"one"};
  built.push_back("two");
  built = {"three", "four"};
  EXPECT_EQ(built, (Strings{"three", "four"}));
  built.resize(3);
  EXPECT_EQ(built, (Strings{"three", "four", ""}));
  built.clear();
  EXPECT_TRUE(built.empty());
}

// Once parts is out of scope and text is reset, only copy keeps the string alive. Writing element
// 0 stores the new text, and a further copy carries "LEFT". After every array is replaced by an
// empty one, the weak_ptr expires, so nothing else holds a share.
TEST(StringArray, CopiesKeepTheTextAliveAndTheirOwnChanges) {
  auto text = std::make_shared<const std::string>("left right");
  CPPStringArray copy;
  {
    const CPPStringArray parts = ViewsOf(text, {{0, 4}, {5, 5}});
    copy = parts;
  }
  const std::weak_ptr<const std::string> watch = text;
  text.reset();
  ASSERT_FALSE(watch.expired()) << "the copy shares the text";
  EXPECT_EQ(copy, (Strings{"left", "right"}));

  copy[0] = "LEFT";
  CPPStringArray second = copy;
  EXPECT_EQ(second, (Strings{"LEFT", "right"})) << "a written element is copied as written";
  std::sort(second.begin(), second.end());
  EXPECT_EQ(second, (Strings{"LEFT", "right"}));
  CPPStringArray moved = std::move(second);
  EXPECT_EQ(moved, (Strings{"LEFT", "right"}));
  copy = CPPStringArray();
  moved = CPPStringArray();
  EXPECT_TRUE(watch.expired()) << "nothing holds the text once the arrays are gone";
}

// The loop reads every later element, and the string parts[0] returned must keep both its address
// and its value, so a reference taken earlier stays usable.
TEST(StringArray, ReferencesStayValidWhileOtherElementsAreMade) {
  const auto text = std::make_shared<const std::string>("0123456789");
  const CPPStringArray parts = ViewsOf(text, {{0, 1}, {1, 2}, {3, 3}, {6, 4}});
  const std::string& first = parts[0];
  for (std::size_t i = 1; i < parts.size(); ++i) (void)parts[i];
  EXPECT_EQ(first, "0");
  EXPECT_EQ(&first, &parts[0]);
}

// Parts a handler keeps outlive the event, the grep, a new subject text and
// the component itself: the copy holds its own share of the walked text.
TEST(StringArray, PartsKeptByAHandlerOutliveTheComponent) {
  // Grep on "abcab" raises two events and Search one. Each recorded array must still read its
  // original texts after the subject is replaced twice and the component is destroyed. The
  // unmatched group (c) in the second match reads "".
  EventRecorder recorder;
  CPPStringArray fromSearch;
  {
    RegularExpressionCustom component(nullptr);
    recorder.Attach(component);
    component.SetExpression("b(c)?");
    component.SetStringToMatch("abcab");
    EXPECT_EQ(component.Grep(), 2u);
    component.SetStringToMatch("replaced");
    component.SetExpression("b");
    component.SetStringToMatch("xbx");
    ASSERT_TRUE(component.Search());
    fromSearch = component.GetMatchingStrings();
    component.SetStringToMatch("gone");
  }
  ASSERT_EQ(recorder.events.size(), 3u);
  EXPECT_EQ(recorder.events[0].parts, (Strings{"bc", "c", "", "a", "ab"}));
  EXPECT_EQ(recorder.events[1].parts, (Strings{"b", "", "", "a", ""}));
  EXPECT_EQ(recorder.events[2].parts, (Strings{"b", "", "x", "x"}));
  EXPECT_EQ(fromSearch, (Strings{"b", "", "x", "x"}));
}

// The walk reads file after file into one buffer while nobody else holds
// it: Parts a handler keeps hold their file's bytes, so the next file goes
// elsewhere and the kept texts stay those of their own file.
TEST(StringArray, FileGrepPartsKeptByAHandlerKeepTheirFile) {
  // Two files are grepped through one read buffer. Each kept array must still show its own file's
  // match and group, "first" and "other", after the next file is read.
  const TempTree tree;
  tree.Write("1.txt", "key=first and more\n");
  tree.Write("2.txt", "key=other text here\n");
  struct Keeper {
    std::vector<CPPStringArray> kept;
    void OnGrep(TObject*, AnsiString, const CPPStringArray& parts, CPPUnsignedArray, bool&) {
      kept.push_back(parts);
    }
  } keeper;
  RegularExpressionCustom component(nullptr);
  component.SetExpression("key=([a-z]+)");
  component.SetFilesToMatch(tree.At("*.txt").c_str());
  component.OnGreppingFiles = GreppingFilesEvent::Bind<&Keeper::OnGrep>(&keeper);
  EXPECT_EQ(component.GrepFiles(), 2u);
  ASSERT_EQ(keeper.kept.size(), 2u);
  EXPECT_EQ(keeper.kept[0], (Strings{"key=first", "first"}));
  EXPECT_EQ(keeper.kept[1], (Strings{"key=other", "other"}));
}

}  // namespace
}  // namespace RegexComponent
