/*
 * Tests the form-file format by saving RegularExpression components with WriteForm and loading the
 * text back with ReadForm, or with ParseForm and then LoadForm when it comes from a stream. The
 * option-set tests search breadth first for every set value the setters can reach, and check that
 * each value survives a round trip without touching the other set. Further groups cover the
 * quoting of texts, booleans, integers and the name, and event handlers stored by the names an
 * EventHandlers table gives them. Malformed forms must raise a FormError and leave the component
 * unchanged, and randomly damaged forms must either load or raise only FormError.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <queue>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <RegexComponent/RegularExpression.h>
#include <RegexComponent/RegularExpressionInterface.h>
#include <RegexComponent/framework/FormFile.h>

namespace RegexComponent {
namespace {

using Framework::EventHandlers;
using Framework::FormError;
using Framework::ReadForm;
using Framework::WriteForm;
using Custom = RegularExpressionCustom;

// Every RegularExpression test hands this same metaclass to both the writer and the reader; the
// interface test uses its own.
const Framework::TMetaClass& kClass = RegularExpression::ClassInfo;

// Saves `from` and loads the text into a new component, which it returns.
std::unique_ptr<RegularExpression> RoundTrip(const RegularExpression& from,
                                             const EventHandlers& handlers = {}) {
  // The copy starts from a fresh component with no owner, so any property the form leaves out
  // shows the constructor's value.
  auto to = std::make_unique<RegularExpression>(nullptr);
  // The same handler table serves writing and reading, so a handler saved under a table name
  // resolves back to that same handler.
  ReadForm(WriteForm(from, kClass, handlers), *to, kClass, handlers);
  return to;
}

TEST(FormFile, NewComponentStoresNothing) {
  RegularExpression component(nullptr);
  // A fresh component writes only the object line and `end`, so default values are not stored;
  // with a Name the line reads "Name: Class".
  EXPECT_EQ(WriteForm(component, kClass, {}), "object RegularExpression\nend\n");
  component.Name = "Finder1";
  EXPECT_EQ(WriteForm(component, kClass, {}), "object Finder1: RegularExpression\nend\n");
}

// --- Option sets: every value the writers can reach comes back as saved.

// A set value and the single-element writes that lead to it from the default.
struct Path {
  // The bits the component actually stored after the writes, which can differ from the last write
  // because the setters apply their rules.
  std::uint16_t bits;
  // Each write is a whole set value, replayed in order on a new component to reach `bits`.
  std::vector<std::uint16_t> writes;
};

// Explores, breadth first from the constructor's set, every value reachable
// through the writer by adding or removing one element at a time. `write`
// replays a path of writes on a new component and returns the stored bits.
template <typename Write>
std::vector<Path> Reachable(std::uint16_t start, unsigned elements, Write write) {
  // Maps each value found to the first path that reached it; breadth-first order makes that path
  // one of the shortest.
  std::map<std::uint16_t, Path> seen{{start, Path{start, {}}}};
  std::queue<std::uint16_t> pending;
  pending.push(start);
  while (!pending.empty()) {
    // The path is copied out before the queue entry is popped.
    const Path from = seen[pending.front()];
    pending.pop();
    for (unsigned e = 0; e < elements; ++e) {
      Path next = from;
      // Each candidate write toggles one element of the current value; from bits 0x0001 with e = 2
      // the write is 0x0005.
      next.writes.push_back(static_cast<std::uint16_t>(from.bits ^ (1u << e)));
      // The whole path is replayed on a new component, so the stored bits are what a component
      // really reaches by these writes.
      next.bits = write(next.writes);
      // Only unseen values are queued, so the walk ends once no single toggle reaches a new value;
      // with 16 elements there are at most 65536 values.
      if (seen.emplace(next.bits, next).second) pending.push(next.bits);
    }
  }
  // The result comes out in ascending bit order, the order in which std::map iterates.
  std::vector<Path> all;
  all.reserve(seen.size());
  for (const auto& entry : seen) all.push_back(entry.second);
  return all;
}

TEST(FormFile, EveryReachableExpressionOptionsSetLoadsAsSaved) {
  // The replay starts each path on its own component, so no earlier path can leak state into the
  // next one.
  const auto replay = [](const std::vector<std::uint16_t>& writes) {
    RegularExpression c(nullptr);
    for (std::uint16_t w : writes) c.SetOptions(Custom::OptionSet::FromBits(w));
    return c.GetExpressionOptions().Bits();
  };
  const std::vector<Path> reachable =
      Reachable(Custom::DefaultExpressionOptions().Bits(), 16, replay);
  // More than one value proves the writes change something; a setter that ignored every write
  // would leave only the start value.
  ASSERT_GT(reachable.size(), 1u);
  for (const Path& path : reachable) {
    RegularExpression saved(nullptr);
    for (std::uint16_t w : path.writes) saved.SetOptions(Custom::OptionSet::FromBits(w));
    // Replaying the path once more must land on the same bits before saving, otherwise the round
    // trip would compare against the wrong value.
    ASSERT_EQ(saved.GetExpressionOptions().Bits(), path.bits);
    const auto loaded = RoundTrip(saved);
    EXPECT_EQ(loaded->GetExpressionOptions().Bits(), path.bits)
        << std::hex << "0x" << path.bits << " saved as\n"
        << WriteForm(saved, kClass, {});
    // Saving expression options must leave the match options at their defaults after loading.
    EXPECT_EQ(loaded->GetMatchOptions(), Custom::DefaultMatchOptions());
  }
}

TEST(FormFile, EveryReachableMatchOptionsSetLoadsAsSaved) {
  const auto replay = [](const std::vector<std::uint16_t>& writes) {
    RegularExpression c(nullptr);
    for (std::uint16_t w : writes) c.SetMatches(Custom::MatchSet::FromBits(w));
    return c.GetMatchOptions().Bits();
  };
  // Only twelve elements are toggled for match options; bits 12 to 15 name no element (see
  // MatchBitsAboveTheElementsAreNeverStored).
  const std::vector<Path> reachable = Reachable(Custom::DefaultMatchOptions().Bits(), 12, replay);
  ASSERT_GT(reachable.size(), 1u);
  for (const Path& path : reachable) {
    RegularExpression saved(nullptr);
    for (std::uint16_t w : path.writes) saved.SetMatches(Custom::MatchSet::FromBits(w));
    const auto loaded = RoundTrip(saved);
    EXPECT_EQ(loaded->GetMatchOptions().Bits(), path.bits)
        << std::hex << "0x" << path.bits << " saved as\n"
        << WriteForm(saved, kClass, {});
    EXPECT_EQ(loaded->GetExpressionOptions(), Custom::DefaultExpressionOptions());
  }
}

TEST(FormFile, SingleRestrictionLoadsAloneNotAsAllEight) {
  RegularExpression saved(nullptr);
  // Adding MatchNotEndOfLine to the default set stores MatchNotEndOfLine alone, so the form writes
  // that one element.
  saved.SetMatches(Custom::DefaultMatchOptions() << Custom::MatchNotEndOfLine);
  ASSERT_EQ(saved.GetMatchOptions(), Custom::MatchSet() << Custom::MatchNotEndOfLine);
  const std::string form = WriteForm(saved, kClass, {});
  EXPECT_NE(form.find("  MatchOptions = [MatchNotEndOfLine]\n"), std::string::npos) << form;
  // Reading the single element must not expand it; the loaded set equals the one-element set.
  EXPECT_EQ(RoundTrip(saved)->GetMatchOptions(), Custom::MatchSet() << Custom::MatchNotEndOfLine);
}

// A write of several group elements can leave two groups in the set; the
// form brings that set back as it was, not as the rules would rewrite it.
TEST(FormFile, TwoGroupsFromOneWriteLoadAsSaved) {
  RegularExpression saved(nullptr);
  // Writing Basic, Extended and Normal in one call leaves CharacterClasses, Intervals,
  // BackReferences, Basic and Extended, with Normal gone.
  saved.SetOptions(Custom::OptionSet() << Custom::Basic << Custom::Extended << Custom::Normal);
  const auto twoGroups = Custom::OptionSet()
                         << Custom::CharacterClasses << Custom::Intervals << Custom::BackReferences
                         << Custom::Basic << Custom::Extended;
  ASSERT_EQ(saved.GetExpressionOptions(), twoGroups);
  // The reader keeps this stored set exactly instead of running it through the setter's rules
  // again.
  EXPECT_EQ(RoundTrip(saved)->GetExpressionOptions(), twoGroups);
}

// Bits 12 to 15 name no element: a writer that kept them made the form
// writer refuse the component.
TEST(FormFile, MatchBitsAboveTheElementsAreNeverStored) {
  RegularExpression c(nullptr);
  // 0xF000 sets the four bits above the elements; the setter drops them and keeps the two named
  // elements.
  c.SetMatches(Custom::MatchSet::FromBits(0xF000) << Custom::MatchDefault << Custom::MatchShortest);
  EXPECT_EQ(c.GetMatchOptions(), Custom::MatchSet()
                                     << Custom::MatchDefault << Custom::MatchShortest);
  EXPECT_NE(WriteForm(c, kClass, {}).find("  MatchOptions = [MatchDefault, MatchShortest]\n"),
            std::string::npos);
  // Loading relaxes the setter's rules (see LoadingMarksExpressionStale…), yet the bits above the
  // elements are still dropped.
  c.SetLoading(true);
  c.SetMatches(Custom::MatchSet::FromBits(0x8000) << Custom::MatchNotEndOfLine);
  c.SetLoading(false);
  EXPECT_EQ(c.GetMatchOptions(), Custom::MatchSet() << Custom::MatchNotEndOfLine)
      << "not even while a form loads";
}

TEST(FormFile, EmptiedExpressionOptionsAreWrittenAndComeBackEmpty) {
  RegularExpression saved(nullptr);
  // Removing Normal from the default set leaves it empty.
  saved.SetOptions(Custom::DefaultExpressionOptions() >> Custom::Normal);
  ASSERT_TRUE(saved.GetExpressionOptions().Empty());
  const std::string form = WriteForm(saved, kClass, {});
  // An empty set is still written as "[]", since a missing property would load as the
  // constructor's set instead.
  EXPECT_NE(form.find("  ExpressionOptions = []\n"), std::string::npos) << form;
  EXPECT_TRUE(RoundTrip(saved)->GetExpressionOptions().Empty());
}

TEST(FormFile, MissingSetPropertyKeepsTheConstructorsSet) {
  RegularExpression c(nullptr);
  // The form names only Expression, so both option sets must stay at their defaults.
  ReadForm("object R: RegularExpression\n  Expression = 'x'\nend\n", c, kClass, {});
  EXPECT_EQ(c.GetExpressionOptions(), Custom::DefaultExpressionOptions());
  EXPECT_EQ(c.GetMatchOptions(), Custom::DefaultMatchOptions());
}

TEST(FormFile, LoadingMarksExpressionStaleAndRulesResumeAfterwards) {
  RegularExpression c(nullptr);
  c.SetExpression("a(b)");
  // The compile returns false here and fills the count checked next.
  ASSERT_FALSE(c.ParseExpression());
  // Two subexpressions for "a(b)": the whole match plus its one group.
  ASSERT_EQ(c.NumberOfSubexpressions(), 2u);
  ReadForm(
      "object R: RegularExpression\n"
      "  ExpressionOptions = [CharacterClasses, Intervals, BackReferences]\n"
      "end\n",
      c, kClass, {});
  // A count of 0 after loading shows that loading the options dropped the compiled expression.
  EXPECT_EQ(c.NumberOfSubexpressions(), 0u) << "changed options must force a new compilation";
  // csLoading is cleared again once ReadForm returns.
  EXPECT_FALSE(c.ComponentState().Contains(Framework::csLoading));
  // Stored as it stood: the three members of Extended without Extended itself.
  const auto members = Custom::OptionSet()
                       << Custom::CharacterClasses << Custom::Intervals << Custom::BackReferences;
  EXPECT_EQ(c.GetExpressionOptions(), members);
  // The next ordinary write applies the rules again and promotes the group.
  c.SetOptions(Custom::OptionSet(members) << Custom::CaseInsensitive);
  EXPECT_EQ(c.GetExpressionOptions(), Custom::OptionSet(members)
                                          << Custom::CaseInsensitive << Custom::Extended);
}

// --- Texts, booleans and integers.

TEST(FormFile, TextsSurviveQuotesControlBytesAndLength) {
  std::string longText;
  // Forty pieces with CR LF, tab, 0x7f and 0x80 make a text far longer than one written line,
  // which forces the writer to split it.
  for (int i = 0; i < 40; ++i) longText += "it's line " + std::to_string(i) + "\r\n\t\x7f\x80";
  // The cases are quotes alone and doubled, a lone quote, line breaks, control and high bytes,
  // text that looks like form syntax (#13, '+'), a single space and the long text.
  const std::vector<std::string> texts = {
      "it's",
      "''",
      "'",
      "line one\nline two\r\n",
      std::string("\x01") + "binary\xff",
      "#13 is text",
      "a + 'b' + #9",
      " ",
      longText,
  };
  for (const std::string& text : texts) {
    RegularExpression saved(nullptr);
    // The same text goes into all four text properties, so each one's quoting is checked.
    saved.SetExpression(text.c_str());
    saved.SetStringToMatch(text.c_str());
    saved.SetFormatString(text.c_str());
    saved.SetFilesToMatch(text.c_str());
    const std::string form = WriteForm(saved, kClass, {});
    const auto loaded = RoundTrip(saved);
    EXPECT_EQ(std::string(loaded->GetExpression().c_str()), text) << form;
    EXPECT_EQ(std::string(loaded->GetStringToMatch().c_str()), text);
    EXPECT_EQ(std::string(loaded->GetFormatString().c_str()), text);
    EXPECT_EQ(std::string(loaded->GetFilesToMatch().c_str()), text);
    std::size_t start = 0;
    // Walks the form line by line, measuring each line up to its newline.
    for (std::size_t end; (end = form.find('\n', start)) != std::string::npos; start = end + 1) {
      EXPECT_LE(end - start, 80u) << "written lines stay short";
    }
  }
}

TEST(FormFile, WritesQuotesDoubledAndControlBytesAsCodes) {
  RegularExpression c(nullptr);
  c.SetExpression("it's\r\nok\x01");
  // The quote is doubled, CR and LF become #13#10 outside the quotes, and byte 1 becomes #1.
  EXPECT_EQ(WriteForm(c, kClass, {}),
            "object RegularExpression\n  Expression = 'it''s'#13#10'ok'#1\nend\n");
}

TEST(FormFile, BooleansIntegersAndNameRoundTrip) {
  RegularExpression saved(nullptr);
  saved.Name = "Finder_2";
  saved.Tag = -7;
  saved.SetDirectoryRecursion(true);
  saved.SetMergeCopy(true);
  const std::string form = WriteForm(saved, kClass, {});
  // Booleans are written as True; False is the default, so it does not appear.
  EXPECT_NE(form.find("DirectoryRecursion = True\n"), std::string::npos) << form;
  const auto loaded = RoundTrip(saved);
  EXPECT_EQ(std::string(loaded->Name.c_str()), "Finder_2");
  EXPECT_EQ(loaded->Tag, -7);
  EXPECT_TRUE(loaded->DirectoryRecursion());
  EXPECT_TRUE(loaded->MergeCopy());
}

TEST(FormFile, ReaderAcceptsWhatPeopleWrite) {
  RegularExpression c(nullptr);
  // The reader skips blank and CRLF lines, ignores case in keywords, names and set elements, and
  // joins '+' pieces across lines; #100 adds byte 100, giving "abcd".
  ReadForm(
      "\r\n"
      "OBJECT r: regularexpression\r\n"
      "\n"
      "  expression =\n"
      "    'ab' +\n"
      "    'c' + #100\n"
      "  mergecopy = true\n"
      "  matchoptions = [matchshortest, MatchDefault]\n"
      "END\n\n",
      c, kClass, {});
  EXPECT_EQ(std::string(c.GetExpression().c_str()), "abcd");
  EXPECT_TRUE(c.MergeCopy());
  EXPECT_EQ(c.GetMatchOptions(), Custom::MatchSet()
                                     << Custom::MatchDefault << Custom::MatchShortest);
}

TEST(FormFile, FrontEndsNameSetElementsAsFormsDo) {
  // Property lookup ignores case and returns the canonical spelling.
  const Framework::PropertyInfo* options = Framework::FindProperty(kClass, "expressionoptions");
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(options->name, "ExpressionOptions");
  // An unknown property gives null rather than an error.
  EXPECT_EQ(Framework::FindProperty(kClass, "Colour"), nullptr);
  // Element names match regardless of case; each maps to its bit.
  const Framework::SetBits bits = Framework::ElementBits(*options, {"extended", "CASEINSENSITIVE"});
  EXPECT_EQ(Custom::OptionSet::FromBits(bits.bits),
            Custom::OptionSet() << Custom::Extended << Custom::CaseInsensitive);
  // An empty list gives no bits.
  EXPECT_EQ(Framework::ElementBits(*options, {}).bits, 0u);
  try {
    Framework::ElementBits(*options, {"Normal", "Perl"});
    ADD_FAILURE() << "an unknown element was accepted";
  } catch (const FormError& e) {
    // The error names the unknown element and the property.
    EXPECT_STREQ(e.what(), "'Perl' is not an element of ExpressionOptions");
    EXPECT_EQ(e.Line(), 0);
  }
}

// --- Events.

struct Handlers {
  // The handlers do nothing; only their identity matters, since a bound handler is saved and found
  // by name.
  void Grep(TObject*, const CPPStringArray&, unsigned, unsigned, bool&) {}
  void Match(TObject*, const CPPStringArray&, unsigned, unsigned) {}
  void FileError(TObject*, AnsiString, AnsiString) {}
};

class FormEvents : public testing::Test {
 protected:
  FormEvents() {
    // The table maps each name to a bound handler; the writer looks up a component's handler there
    // to get the name it writes.
    table.Add("LogGrep", GreppingEvent::Bind<&Handlers::Grep>(&handlers));
    table.Add("LogMatch", MatchingEvent::Bind<&Handlers::Match>(&handlers));
    table.Add("LogFileError", FileErrorEvent::Bind<&Handlers::FileError>(&handlers));
  }
  Handlers handlers;
  EventHandlers table;
};

TEST_F(FormEvents, HandlersAreStoredByNameAndResolvedOnLoad) {
  RegularExpression saved(nullptr);
  saved.OnGrepping = GreppingEvent::Bind<&Handlers::Grep>(&handlers);
  saved.OnSearching = MatchingEvent::Bind<&Handlers::Match>(&handlers);
  const std::string form = WriteForm(saved, kClass, table);
  // Events come out in a fixed order, with OnSearching before OnGrepping even though OnGrepping
  // was assigned first.
  EXPECT_NE(form.find("  OnSearching = LogMatch\n  OnGrepping = LogGrep\n"), std::string::npos)
      << form;
  const auto loaded = RoundTrip(saved, table);
  EXPECT_EQ(loaded->OnGrepping, saved.OnGrepping);
  EXPECT_EQ(loaded->OnSearching, saved.OnSearching);
  // An unassigned event stays empty after loading.
  EXPECT_FALSE(loaded->OnMatching);
}

// OnFileError is not among the classic events: a form without it loads as
// before, and it is written, after them, only when assigned.
TEST_F(FormEvents, FileErrorHandlerIsStoredLastAndOnlyWhenAssigned) {
  RegularExpression saved(nullptr);
  // An unassigned OnFileError writes nothing.
  EXPECT_EQ(WriteForm(saved, kClass, table).find("OnFileError"), std::string::npos);
  saved.OnGrepping = GreppingEvent::Bind<&Handlers::Grep>(&handlers);
  saved.OnFileError = FileErrorEvent::Bind<&Handlers::FileError>(&handlers);
  const std::string form = WriteForm(saved, kClass, table);
  EXPECT_NE(form.find("  OnGrepping = LogGrep\n  OnFileError = LogFileError\nend\n"),
            std::string::npos)
      << form;
  EXPECT_EQ(RoundTrip(saved, table)->OnFileError, saved.OnFileError);
}

TEST_F(FormEvents, HandlerOutsideTheTableCannotBeWritten) {
  RegularExpression c(nullptr);
  Handlers other;
  c.OnGrepping = GreppingEvent::Bind<&Handlers::Grep>(&other);
  // A handler bound to another object equals no table entry, so WriteForm cannot name it and
  // throws.
  EXPECT_THROW(WriteForm(c, kClass, table), FormError);
}

// A lambda handler is named by identity: the copy in the table and the one
// on the component are the same handler; an equal lambda assigned apart is not.
TEST_F(FormEvents, LambdaHandlersAreNamedByIdentity) {
  const auto log = [](TObject*, const CPPStringArray&, unsigned, unsigned, bool&) {};
  // One GreppingEvent is copied both into the table and onto the component; those copies compare
  // equal.
  const GreppingEvent inTable = log;
  table.Add("LambdaGrep", inTable);
  RegularExpression saved(nullptr);
  saved.OnGrepping = inTable;
  EXPECT_NE(WriteForm(saved, kClass, table).find("  OnGrepping = LambdaGrep\n"), std::string::npos);
  const auto loaded = RoundTrip(saved, table);
  EXPECT_EQ(loaded->OnGrepping, inTable);

  RegularExpression apart(nullptr);
  // A new conversion of the same lambda is a different handler, so the writer finds no name for
  // it.
  apart.OnGrepping = log;
  EXPECT_THROW(WriteForm(apart, kClass, table), FormError);
}

TEST_F(FormEvents, UnknownOrMistypedHandlerIsAClearErrorAndChangesNothing) {
  // The three cases are an unknown name, a name whose handler has another event type, and a quoted
  // string in place of a name.
  const std::pair<const char*, const char*> cases[] = {
      {"  OnGrepping = Missing\n", "no handler named 'Missing' for OnGrepping"},
      {"  OnGrepping = LogMatch\n", "does not have the type GreppingEvent"},
      {"  OnGrepping = 'LogGrep'\n", "takes a handler name"},
  };
  for (const auto& [line, message] : cases) {
    RegularExpression c(nullptr);
    c.SetExpression("keep");
    const std::string form =
        std::string("object R: RegularExpression\n  Expression = 'new'\n") + line + "end\n";
    try {
      ReadForm(form, c, kClass, table);
      ADD_FAILURE() << "loaded: " << line;
    } catch (const FormError& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
      EXPECT_EQ(e.Line(), 3);
    }
    // The Expression line before the bad one is not applied either: a refused form changes
    // nothing.
    EXPECT_EQ(std::string(c.GetExpression().c_str()), "keep");
    EXPECT_FALSE(c.OnGrepping);
    EXPECT_TRUE(c.Name.IsEmpty());
  }
}

// --- Malformed forms.

struct MalformedCase {
  std::string text;
  // Matched as a substring of what(), so a case can check part of a message.
  std::string message;  // part of the error's text
};

class MalformedForm : public testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedForm, IsRefusedWithAClearErrorAndLeavesTheComponentAlone) {
  RegularExpression c(nullptr);
  // A non-default expression and option set make any partial application of a bad form visible.
  c.SetExpression("keep");
  c.SetOptions(Custom::OptionSet() << Custom::Literals);
  try {
    ReadForm(GetParam().text, c, kClass, {});
    ADD_FAILURE() << "no error";
  } catch (const FormError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
  }
  EXPECT_EQ(std::string(c.GetExpression().c_str()), "keep");
  EXPECT_EQ(c.GetExpressionOptions(), Custom::OptionSet() << Custom::Literals);
}

const std::string kHead = "object R: RegularExpression\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedForm,
    testing::Values(
        MalformedCase{"", "the form is empty"}, MalformedCase{"\n  \n", "the form is empty"},
        MalformedCase{"objekt R: RegularExpression\nend\n", "expected 'object'"},
        MalformedCase{"object R: Other\nend\n", "holds a Other, not a RegularExpression"},
        MalformedCase{"object R: \nend\n", "expected a class name"},
        MalformedCase{"object R: RegularExpression extra\nend\n", "expected the end of the line"},
        MalformedCase{kHead + "  Foo = 1\nend\n", "line 2: unknown property 'Foo'"},
        MalformedCase{kHead + "  MatchOptions = [MatchNever]\nend\n",
                      "'MatchNever' is not an element of MatchOptions"},
        MalformedCase{kHead + "  MatchOptions = [MatchDefault\nend\n", "expected ',' or ']'"},
        MalformedCase{kHead + "  MatchOptions = [MatchDefault,]\nend\n", "expected a set element"},
        MalformedCase{kHead + "  ExpressionOptions = Normal\nend\n", "takes a set in brackets"},
        MalformedCase{kHead + "  Expression = 'abc\nend\n",
                      "line 2: the quoted string is not closed"},
        MalformedCase{kHead + "  Expression = 'abc' +\nend\n", "a quoted string after '+'"},
        MalformedCase{kHead + "  Expression = True\nend\n", "takes a quoted string"},
        MalformedCase{kHead + "  Expression 'a'\nend\n", "expected '=' after Expression"},
        MalformedCase{kHead + "  Expression =\n", "expected a value"},
        MalformedCase{kHead + "  Expression = #300\nend\n", "names no byte"},
        MalformedCase{kHead + "  Expression = 'a'#\nend\n", "not followed by a byte number"},
        MalformedCase{kHead + "  Expression = 'a\tb'\nend\n", "control byte #9 inside quotes"},
        MalformedCase{kHead + "  DirectoryRecursion = 'yes'\nend\n", "takes True or False"},
        MalformedCase{kHead + "  DirectoryRecursion = Yes\nend\n", "takes True or False"},
        MalformedCase{kHead + "  Tag = 99999999999\nend\n", "out of range"},
        MalformedCase{kHead + "  Tag = 12ab\nend\n", "a letter follows a number"},
        MalformedCase{kHead + "  Name = 'Other'\nend\n", "the name goes on the object line"},
        MalformedCase{kHead + "  object Inner: RegularExpression\n  end\nend\n",
                      "nested objects are not supported"},
        MalformedCase{kHead + "  Expression = 'a'\n", "the text ends before 'end'"},
        MalformedCase{kHead + "  Expression = 'a'", "the text ends before 'end'"},
        MalformedCase{"object R: RegularExpr", "the text ends before 'end'"},
        MalformedCase{kHead + "end\nobject S: RegularExpression\n", "text follows 'end'"},
        MalformedCase{kHead + "  Expression = '" + std::string(2000, 'a') + "'\nend\n",
                      "line 2: the line is longer than 1024 bytes"},
        MalformedCase{std::string("\0\xff", 2), "unexpected byte #0"},
        MalformedCase{kHead + "  Expression = 'a' ; comment\nend\n", "unexpected byte ';'"}));

// The same rows are parsed from a stream and then applied to a component; only the message is
// checked here.
TEST_P(MalformedForm, IsRefusedAlikeWhenReadFromAStream) {
  std::istringstream in(GetParam().text);
  RegularExpression c(nullptr);
  try {
    // Some rows are refused only when the form is applied to the component.
    Framework::LoadForm(Framework::ParseForm(in), c, kClass, {});
    ADD_FAILURE() << "no error";
  } catch (const FormError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
  }
}

TEST(FormFile, StreamAndTextGiveTheSameForm) {
  RegularExpression saved(nullptr);
  saved.Name = "R";
  // 3000 bytes plus a quote, CR LF and '#' exceed the reader's 1024-byte line limit unless the
  // writer splits them into pieces.
  saved.SetExpression(std::string(3000, 'q').append("'\r\n#").c_str());
  saved.SetDirectoryRecursion(true);
  const std::string form = WriteForm(saved, kClass, {});
  std::istringstream in(form);
  const Framework::FormObject fromStream = Framework::ParseForm(in);
  const Framework::FormObject fromText = Framework::ParseForm(form);
  RegularExpression a(nullptr), b(nullptr);
  Framework::LoadForm(fromStream, a, kClass, {});
  Framework::LoadForm(fromText, b, kClass, {});
  // Parsing from a stream and from a string must both load a component that writes back the
  // identical text.
  EXPECT_EQ(WriteForm(a, kClass, {}), form);
  EXPECT_EQ(WriteForm(b, kClass, {}), form);
}

TEST(FormFile, InterfaceFormsHoldOnlyTheExpressionAndItsOptions) {
  RegularExpressionInterface c(nullptr);
  const Framework::TMetaClass& cls = RegularExpressionInterface::ClassInfo;
  ReadForm("object I: RegularExpressionInterface\n  ExpressionOptions = [Literals]\nend\n", c, cls,
           {});
  EXPECT_EQ(c.GetExpressionOptions(), Custom::OptionSet() << Custom::Literals);
  // An interface form refuses StringToMatch, which the interface's class does not list.
  EXPECT_THROW(
      ReadForm("object I: RegularExpressionInterface\n  StringToMatch = 'x'\nend\n", c, cls, {}),
      FormError);
}

// Damaged copies of a valid form: every one either loads or is refused with
// a FormError; nothing else may escape and nothing may crash.
TEST(FormFile, DamagedFormsNeverEscapeAsAnythingButFormError) {
  RegularExpression saved(nullptr);
  saved.Name = "R";
  saved.SetExpression("a(b)'c'\n");
  saved.SetMatches(Custom::MatchSet() << Custom::MatchNotEndOfLine << Custom::MatchShortest);
  saved.SetOptions(Custom::DefaultExpressionOptions() << Custom::CaseInsensitive);
  saved.SetDirectoryRecursion(true);
  saved.Tag = 3;
  const std::string form = WriteForm(saved, kClass, {});
  // A fixed seed gives the same damage on every run, so a failure can be reproduced.
  std::mt19937 random(12345);
  int loaded = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string damaged = form;
    // Each copy gets one to four edits.
    const int edits = 1 + static_cast<int>(random() % 4);
    // Edits stop once the text is empty, since `random() % 0` would be undefined.
    for (int e = 0; e < edits && !damaged.empty(); ++e) {
      const std::size_t at = random() % damaged.size();
      // Each edit overwrites one byte with a random byte, erases one to eight bytes, or cuts the
      // text off at `at`.
      switch (random() % 3) {
        case 0:
          damaged[at] = static_cast<char>(random() % 256);
          break;
        case 1:
          damaged.erase(at, 1 + random() % 8);
          break;
        default:
          damaged.resize(at);
          break;
      }
    }
    RegularExpression c(nullptr);
    try {
      ReadForm(damaged, c, kClass, {});
      ++loaded;
    } catch (const FormError&) {
    }
  }
  // At least one damaged copy must load, which shows the reader does not refuse every change.
  EXPECT_GT(loaded, 0) << "some damage (e.g. inside a quoted text) still loads";
}

}  // namespace
}  // namespace RegexComponent
