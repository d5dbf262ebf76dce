/*
 * Checks how the PerlSyntax property and the OnReplacing handler of RegularExpression pass through
 * the framework's form writer and reader. Each fixture builds an EventHandlers table that maps a
 * name to a bound member of one Handlers object. A test writes a component with WriteForm and
 * reads the text back through Load, which calls ReadForm on a fresh component. The tests pin the
 * exact text and the order of its entries. They show that forms lacking the two entries load with
 * both at their defaults and write back unchanged, and that the interface class rejects both
 * names.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include <RegexComponent/RegularExpression.h>
#include <RegexComponent/RegularExpressionInterface.h>
#include <RegexComponent/framework/FormFile.h>

namespace RegexComponent {
namespace {

using Framework::EventHandlers;
using Framework::FormError;
using Framework::ReadForm;
using Framework::WriteForm;

// Class description passed to every WriteForm and ReadForm call on a RegularExpression in these
// tests.
const Framework::TMetaClass& kClass = RegularExpression::ClassInfo;

// Reads the file in binary mode, relative to REGEXCOMPONENT_SOURCE_DIR. A file that cannot be
// opened yields an empty string, which the callers reject with ASSERT_NE before loading it.
std::string ReadSourceFile(const std::string& relative) {
  std::ifstream in(std::string(REGEXCOMPONENT_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The handlers do nothing. Each one only gives an event kind its own bound target, which the form
// refers to by the name registered in the table.
struct Handlers {
  void Match(TObject*, const CPPStringArray&, unsigned, unsigned) {}
  void Grep(TObject*, const CPPStringArray&, unsigned, unsigned, bool&) {}
  void File(TObject*, AnsiString, const CPPStringArray&, CPPUnsignedArray, bool&) {}
  void Found(TObject*, AnsiString, bool&) {}
  void Replace(TObject*, const CPPStringArray&, unsigned, unsigned, std::string&, bool&) {}
};

class PerlSyntaxForm : public testing::Test {
 protected:
  // Registers one name per event kind. WriteForm can then print a bound handler as its name, and
  // ReadForm can turn the name back into an equal binding; the round-trip test compares the two
  // bindings directly.
  PerlSyntaxForm() {
    table.Add("LogMatch", MatchingEvent::Bind<&Handlers::Match>(&handlers));
    table.Add("LogGrep", GreppingEvent::Bind<&Handlers::Grep>(&handlers));
    table.Add("LogFile", GreppingFilesEvent::Bind<&Handlers::File>(&handlers));
    table.Add("LogFound", FindFilesEvent::Bind<&Handlers::Found>(&handlers));
    table.Add("Rewrite", ReplacingEvent::Bind<&Handlers::Replace>(&handlers));
  }
  // The new component has no owner. A FormError thrown by ReadForm propagates to the calling test.
  std::unique_ptr<RegularExpression> Load(const std::string& form) {
    auto loaded = std::make_unique<RegularExpression>(nullptr);
    ReadForm(form, *loaded, kClass, table);
    return loaded;
  }
  Handlers handlers;
  EventHandlers table;
};

// With both new members at their defaults, the written form has no PerlSyntax or OnReplacing line.
// The expected text also fixes the order: Expression, then MergeCopy, then the event.
TEST_F(PerlSyntaxForm, WithoutTheNewPropertiesTheFormIsTheClassicOne) {
  RegularExpression saved(nullptr);
  saved.SetExpression("(a)|b");
  saved.SetMergeCopy(true);
  saved.OnGrepping = GreppingEvent::Bind<&Handlers::Grep>(&handlers);
  const std::string form = WriteForm(saved, kClass, table);
  EXPECT_EQ(form,
            "object RegularExpression\n  Expression = '(a)|b'\n  MergeCopy = True\n"
            "  OnGrepping = LogGrep\nend\n");
  const auto loaded = Load(form);
  EXPECT_FALSE(loaded->PerlSyntax());
  EXPECT_FALSE(loaded->OnReplacing);
}

// The expected text puts PerlSyntax and OnReplacing after the older OnFindFiles entry.
// GroupIndex("year") returning 1 shows that the loaded component parses the named group. Writing
// the loaded component again must reproduce the form exactly.
TEST_F(PerlSyntaxForm, PerlSyntaxAndTheReplaceHandlerComeLastAndRoundTrip) {
  RegularExpression saved(nullptr);
  saved.SetExpression("(?<year>\\d{4})");
  saved.SetPerlSyntax(true);
  saved.OnFindFiles = FindFilesEvent::Bind<&Handlers::Found>(&handlers);
  saved.OnReplacing = ReplacingEvent::Bind<&Handlers::Replace>(&handlers);
  const std::string form = WriteForm(saved, kClass, table);
  EXPECT_EQ(form,
            "object RegularExpression\n  Expression = '(?<year>\\d{4})'\n"
            "  OnFindFiles = LogFound\n  PerlSyntax = True\n  OnReplacing = Rewrite\nend\n");
  const auto loaded = Load(form);
  EXPECT_TRUE(loaded->PerlSyntax());
  EXPECT_EQ(loaded->OnReplacing, saved.OnReplacing);
  EXPECT_EQ(loaded->GroupIndex("year"), 1) << "the loaded component compiles in Perl syntax";
  EXPECT_EQ(WriteForm(*loaded, kClass, table), form);
}

// The form sets only PerlSyntax. A subexpression count of 0 after it shows the earlier parse
// result is not kept.
TEST_F(PerlSyntaxForm, LoadingTurnsPerlSyntaxOffAgainAndMarksTheExpressionStale) {
  RegularExpression component(nullptr);
  component.SetPerlSyntax(true);
  component.SetExpression("a|ab");
  ASSERT_FALSE(component.ParseExpression());
  ReadForm("object R: RegularExpression\n  PerlSyntax = False\nend\n", component, kClass, table);
  EXPECT_FALSE(component.PerlSyntax());
  EXPECT_EQ(component.NumberOfSubexpressions(), 0u) << "stale after the change";
}

// Forms written before PerlSyntax and OnReplacing existed.
TEST_F(PerlSyntaxForm, FormsFromBeforeLoadUnchanged) {
  const std::string dates = ReadSourceFile("examples/dates.form");
  ASSERT_NE(dates, "");
  const auto loaded = Load(dates);
  EXPECT_FALSE(loaded->PerlSyntax());
  EXPECT_FALSE(loaded->OnReplacing);
  EXPECT_EQ(WriteForm(*loaded, kClass, table), dates) << "written back byte for byte";

  // The corpus form binds OnGreppingFiles among other events. Written back, it must still contain
  // neither new name, and a second load and write must give the same text.
  const std::string everyKind = ReadSourceFile("fuzz/corpus/formfile_fuzzer/every-kind.form");
  ASSERT_NE(everyKind, "");
  const auto all = Load(everyKind);
  EXPECT_FALSE(all->PerlSyntax());
  EXPECT_FALSE(all->OnReplacing);
  EXPECT_TRUE(all->OnGreppingFiles);
  const std::string written = WriteForm(*all, kClass, table);
  EXPECT_EQ(written.find("PerlSyntax"), std::string::npos) << written;
  EXPECT_EQ(written.find("OnReplacing"), std::string::npos) << written;
  EXPECT_EQ(WriteForm(*Load(written), kClass, table), written);
}

// Each of the two lines makes ReadForm throw FormError on RegularExpressionInterface. PerlSyntax
// then stays false after both failed reads.
TEST_F(PerlSyntaxForm, TheInterfaceClassDoesNotPublishThem) {
  RegularExpressionInterface c(nullptr);
  const Framework::TMetaClass& cls = RegularExpressionInterface::ClassInfo;
  for (const char* line : {"  PerlSyntax = True\n", "  OnReplacing = Rewrite\n"}) {
    EXPECT_THROW(ReadForm(std::string("object I: RegularExpressionInterface\n") + line + "end\n", c,
                          cls, table),
                 FormError)
        << line;
  }
  EXPECT_FALSE(c.PerlSyntax());
}

}  // namespace
}  // namespace RegexComponent
