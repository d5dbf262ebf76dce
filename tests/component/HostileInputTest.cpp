// Input the component's users do not control: expressions that make the
// engine give up, expressions nested past the engine's limit, huge subjects,
// NUL bytes and invalid UTF-8, hostile file trees and handlers that throw.
// Each test checks what the component returns and that the next operation on
// the same component still works. Leaks are caught by the sanitizer run
// (LeakSanitizer checks every test process at exit).

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <RegexComponent/RegularExpressionCustom.h>
#include "tests/TempTree.h"
#include "tests/Unprivileged.h"
#include "tests/component/DeepTree.h"
#include "tests/component/EventRecorder.h"
#include "tests/component/LockProbe.h"
#include "tests/component/TestSets.h"

namespace RegexComponent {
namespace {

// Checks that `component` compiles and matches a plain expression after
// whatever happened to it before.
void ExpectUsable(Custom& component) {
  component.SetOptions(DefaultOptions());
  component.SetExpression("b+");
  component.SetStringToMatch("abbcb");
  ASSERT_TRUE(component.Search());
  EXPECT_EQ(component.GetMatchingStrings()[0], "bb");
  EXPECT_EQ(component.Grep(), 2u);
  std::string merged;
  component.SetFormatString("<$&>");
  component.SetMergeCopy(true);
  component.Merge(merged);
  EXPECT_EQ(merged, "a<bb>c<b>");
}

std::string Nested(int depth, const std::string& open, const std::string& close,
                   const std::string& inner) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += open;
  text += inner;
  for (int i = 0; i < depth; ++i) text += close;
  return text;
}

std::string Alternation(int branches) {
  std::string text;
  for (int i = 0; i < branches; ++i) text += "b" + std::to_string(i) + "x|";
  return text + "last";
}

enum class Outcome {
  Matches,        // Search finds `whole`
  CompileFails,   // ParseExpression reports a failure with a message; operations return false/0
  EngineGivesUp,  // every operation throws the engine's std::runtime_error
};

struct HostileExpression {
  const char* name;
  std::string expression;
  std::string subject;
  Custom::OptionSet options;
  Outcome outcome;
  std::string whole;  // the whole match when the outcome is Matches
};

void PrintTo(const HostileExpression& c, std::ostream* os) { *os << c.name; }

class HostileExpressionTest : public testing::TestWithParam<HostileExpression> {};

TEST_P(HostileExpressionTest, GivesAClearOutcomeAndLeavesTheComponentUsable) {
  const HostileExpression& c = GetParam();
  Custom component(nullptr);
  component.SetOptions(c.options);
  component.SetExpression(c.expression.c_str());
  component.SetStringToMatch(c.subject.c_str());
  component.SetFormatString("$&");
  std::string merged;
  switch (c.outcome) {
    case Outcome::Matches:
      EXPECT_FALSE(component.ParseExpression()) << component.GetExpressionError();
      ASSERT_TRUE(component.Search());
      EXPECT_EQ(component.GetMatchingStrings()[0], c.whole);
      EXPECT_GE(component.Grep(), 1u);
      break;
    case Outcome::CompileFails:
      EXPECT_TRUE(component.ParseExpression());
      EXPECT_FALSE(component.GetExpressionError().empty());
      EXPECT_FALSE(component.Search());
      EXPECT_FALSE(component.MatchAll());
      EXPECT_EQ(component.Grep(), 0u);
      component.Merge(merged);
      EXPECT_EQ(merged, "");
      break;
    case Outcome::EngineGivesUp:
      EXPECT_FALSE(component.ParseExpression()) << "the expression itself is valid";
      EXPECT_THROW(component.Match(), std::runtime_error);
      EXPECT_THROW(component.MatchAll(), std::runtime_error);
      EXPECT_THROW(component.Search(), std::runtime_error);
      EXPECT_THROW(component.Grep(), std::runtime_error);
      EXPECT_THROW(component.Merge(merged), std::runtime_error);
      EXPECT_EQ(component.GetMatchingStrings(),
                CPPStringArray(component.NumberOfSubexpressions() + 3))
          << "an interrupted search leaves no match behind";
      break;
  }
  ExpectUsable(component);
}

// Boost refuses more than 400 nested groups (error_complexity) before its
// recursive parser can run deep; 399 levels use about 100 KiB of stack in a
// release build, so any thread with the usual 8 MiB stack is safe.
constexpr int kDeepestAccepted = 399;

INSTANTIATE_TEST_SUITE_P(
    Limits, HostileExpressionTest,
    testing::Values(
        HostileExpression{"NestedQuantifiersBacktrack", "(x+x+)+y", std::string(40, 'x'),
                          DefaultOptions(), Outcome::EngineGivesUp, ""},
        HostileExpression{"OverlappingAlternativesBacktrack", "(a|aa)*c", std::string(40, 'a'),
                          DefaultOptions(), Outcome::EngineGivesUp, ""},
        HostileExpression{"NestedStarsRunOutOfEngineStack",
                          Nested(kDeepestAccepted, "(", ")*", "a"), "aaaa", DefaultOptions(),
                          Outcome::EngineGivesUp, ""},
        HostileExpression{"DeepestNestingAccepted", Nested(kDeepestAccepted, "(", ")", "a"), "xa",
                          DefaultOptions(), Outcome::Matches, "a"},
        HostileExpression{"NestingAtTheLimit", Nested(kDeepestAccepted + 1, "(", ")", "a"), "a",
                          DefaultOptions(), Outcome::CompileFails, ""},
        HostileExpression{"HundredThousandLevelsExtended", Nested(100000, "(", ")", "a"), "a",
                          Options({Custom::Extended}), Outcome::CompileFails, ""},
        HostileExpression{"HundredThousandLevelsBasic", Nested(100000, "\\(", "\\)", "a"), "a",
                          Options({Custom::Basic}), Outcome::CompileFails, ""},
        HostileExpression{"HundredThousandLevelsAsLiterals", Nested(100000, "(", ")", "a"),
                          "x" + Nested(100000, "(", ")", "a"), Options({Custom::Literals}),
                          Outcome::Matches, Nested(100000, "(", ")", "a")},
        HostileExpression{"TwentyThousandAlternatives", Alternation(20000), "..b19999x..",
                          DefaultOptions(), Outcome::Matches, "b19999x"},
        HostileExpression{"MegabyteLiteral", std::string(1 << 20, 'q'),
                          "<" + std::string(1 << 20, 'q') + ">", DefaultOptions(), Outcome::Matches,
                          std::string(1 << 20, 'q')},
        HostileExpression{"HundredThousandStars", "a" + std::string(100000, '*'), "a",
                          DefaultOptions(), Outcome::CompileFails, ""}),
    [](const testing::TestParamInfo<HostileExpression>& info) {
      return std::string(info.param.name);
    });

// --- A subject of hundreds of megabytes ------------------------------------

// Line position of the last event, without keeping the (huge) parts.
struct LineProbe {
  unsigned lineIndex = 0;
  unsigned startOfLine = 0;
  std::size_t prefixSize = 0;
  void OnSearch(TObject*, const CPPStringArray& parts, unsigned line, unsigned start) {
    lineIndex = line;
    startOfLine = start;
    prefixSize = parts[parts.size() - 2].size();
  }
};

// Boost 1.74 never returns from compiling a possessive repeat followed by a
// comment and then a byte that is neither '(' nor a repeat; the component
// leaves such comments out, which changes no match, and error offsets still
// point into the caller's text.
TEST(HostileExpression, CommentAfterAPossessiveRepeatCompiles) {
  const struct {
    const char* expression;
    const char* subject;
    const char* whole;  // null: the expression is refused
    int errorOffset;
  } cases[] = {
      {"a++(?#c)b", "xaab", "aab", -1},        {"a*+(?#c)(?#d)b", "aab", "aab", -1},
      {"(?x)a{2}+ (?#c) b", "aab", "aab", -1}, {"a++(?#c)#d\nb", "aa#d\nb", "aa#d\nb", -1},
      {"a++(?#c)b(", "aab", nullptr, 10},  // Boost names the end for an open group
      {"a++(?#c)+", "aa", nullptr, 8},
  };
  for (const auto& c : cases) {
    Custom component(nullptr);
    component.SetPerlSyntax(true);
    component.SetExpression(c.expression);
    component.SetStringToMatch(c.subject);
    if (c.whole == nullptr) {
      EXPECT_TRUE(component.ParseExpression()) << c.expression;
      EXPECT_EQ(component.GetExpressionErrorOffset(), c.errorOffset) << c.expression;
      continue;
    }
    ASSERT_TRUE(component.Search()) << c.expression << ": " << component.GetExpressionError();
    EXPECT_EQ(component.GetMatchingStrings()[0], c.whole) << c.expression;
  }
}

// Under PerlSyntax a '{' that starts no interval is the character. Boost
// 1.74 compiles each such bare brace in time that grows with the text before
// it (a megabyte of "{1" took over a minute); in a long expression the
// component hands it the escaped brace, which means the same. Each case
// starts with a long group that matches nothing here, to make it long.
TEST(HostileExpression, BracesThatStartNoIntervalAreCharacters) {
  const std::string pad = "(?:" + std::string(5000, 'q') + ")?";
  std::string many;
  while (many.size() < (std::size_t{1} << 18)) many += "{1";
  const struct {
    std::string expression;
    std::string subject;
    std::string whole;  // empty: the expression is refused
    std::ptrdiff_t errorOffset;
  } cases[] = {
      {pad + "a{,2}b{", "xa{,2}b{", "a{,2}b{", -1},
      {pad + "x{2}{y", "xx{y", "xx{y", -1},
      {pad + "\\Q{\\E[{]\\{", "{{{", "{{{", -1},
      {many, "<" + many + ">", many, -1},
      // The offset of ')' in the caller's text, which the escapes lengthened.
      {pad + "{a{b)", "", "", static_cast<std::ptrdiff_t>(pad.size()) + 4},
  };
  for (const auto& c : cases) {
    Custom component(nullptr);
    component.SetPerlSyntax(true);
    component.SetExpression(c.expression.c_str());
    component.SetStringToMatch(c.subject.c_str());
    const std::string shown = c.expression.substr(c.expression.size() - 12);
    if (c.whole.empty()) {
      EXPECT_TRUE(component.ParseExpression()) << shown;
      EXPECT_EQ(component.GetExpressionErrorOffset(), c.errorOffset) << shown;
      continue;
    }
    ASSERT_TRUE(component.Search()) << shown << ": " << component.GetExpressionError();
    EXPECT_EQ(component.GetMatchingStrings()[0], c.whole) << shown;
  }
}

TEST(HostileSubject, TwoHundredMegabytes) {
  constexpr std::size_t kSize = 200u << 20;
  constexpr std::size_t kStride = 1u << 20;  // "needle\n" ends every megabyte
  std::string subject(kSize, 'a');
  for (std::size_t end = kStride; end <= kSize; end += kStride) {
    subject.replace(end - 7, 7, "needle\n");
  }
  Custom component(nullptr);
  LineProbe probe;
  component.OnSearching = MatchingEvent::Bind<&LineProbe::OnSearch>(&probe);
  component.SetStringToMatch(subject.c_str());
  subject = std::string();  // the component holds its own copy

  component.SetExpression("needle");
  ASSERT_TRUE(component.Search());
  EXPECT_EQ(probe.lineIndex, 1u);
  EXPECT_EQ(probe.prefixSize, kStride - 7);
  // Without an OnGrepping handler the grep only counts: one pass over the text.
  EXPECT_EQ(component.Grep(), kSize / kStride);

  component.SetExpression("needle\n$");  // the last line only, found after a full scan
  ASSERT_TRUE(component.Search());
  EXPECT_EQ(probe.lineIndex, kSize / kStride);
  EXPECT_EQ(probe.startOfLine, kSize - kStride);

  // An expression that must remember one choice per byte exhausts the
  // engine's own bounded stack and gives up with an exception.
  component.SetExpression("(a|b)*needle");
  EXPECT_THROW(component.Search(), std::runtime_error);
  ExpectUsable(component);
}

// --- NUL bytes and invalid UTF-8 in the subject ----------------------------

struct ByteCase {
  const char* name;
  std::string expression;
  std::string subject;
  Custom::OptionSet options;
  bool found;
  CPPStringArray parts;
};

void PrintTo(const ByteCase& c, std::ostream* os) { *os << c.name; }

class HostileBytesTest : public testing::TestWithParam<ByteCase> {};

// Bytes are bytes: no decoding, no normalisation, and the subject text ends at
// its first NUL byte like every text property.
TEST_P(HostileBytesTest, MatchesBytewise) {
  const ByteCase& c = GetParam();
  Custom component(nullptr);
  component.SetOptions(c.options);
  component.SetExpression(c.expression.c_str());
  component.SetStringToMatch(AnsiString(c.subject.data(), c.subject.size()));
  ASSERT_EQ(component.Search(), c.found);
  if (c.found) {
    EXPECT_EQ(component.GetMatchingStrings(), c.parts);
  }

  // Merge copying the text between matches and putting each match back
  // rebuilds the stored subject, invalid bytes and all.
  std::string merged;
  component.SetFormatString("$&");
  component.SetMergeCopy(true);
  component.Merge(merged);
  EXPECT_EQ(merged, component.GetStringToMatch().c_str());
  ExpectUsable(component);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, HostileBytesTest,
    testing::Values(ByteCase{"HighBytesInARange",
                             "[\x80-\xff]+",
                             "ab\xff\xfe\x80z",
                             DefaultOptions(),
                             true,
                             {"\xff\xfe\x80", "", "ab", "z"}},
                    ByteCase{"TruncatedSequence",
                             "\xc3.",
                             "x\xc3(y",
                             DefaultOptions(),
                             true,
                             {"\xc3(", "", "x", "y"}},
                    ByteCase{"LoneContinuationByteCaseInsensitive",
                             "\x80Z",
                             "\xff\x80z",
                             Options({Custom::Normal, Custom::CaseInsensitive}),
                             true,
                             {"\x80z", "", "\xff", ""}},
                    ByteCase{"DotAcrossOverlongEncoding",
                             "a.b",
                             "a\xc0\xaf"
                             "b",
                             DefaultOptions(),
                             false,
                             {}},
                    ByteCase{"DotsAcrossOverlongEncoding",
                             "a..b",
                             "a\xc0\xaf"
                             "b",
                             DefaultOptions(),
                             true,
                             {"a\xc0\xaf"
                              "b",
                              "", "", ""}},
                    ByteCase{"TextAfterNulIsNotStored",
                             "tail",
                             std::string("head\0tail", 9),
                             DefaultOptions(),
                             false,
                             {}},
                    ByteCase{"NulAloneIsAnEmptySubject",
                             "x*",
                             std::string("\0x", 2),
                             DefaultOptions(),
                             true,
                             {"", "", "", ""}}),
    [](const testing::TestParamInfo<ByteCase>& info) { return std::string(info.param.name); });

// --- Hostile file trees ----------------------------------------------------

// Records file events and checks that each reached its component through
// CurrentPointer.
struct FileRecorder {
  std::vector<std::string> files;
  std::vector<CPPUnsignedArray> positions;
  std::vector<std::pair<std::string, std::string>> errors;  // file, error
  bool routedToSender = true;
  std::function<void(const std::string& file)> inside;

  void OnGrep(TObject* sender, AnsiString file, const CPPStringArray&, CPPUnsignedArray where,
              bool&) {
    routedToSender = routedToSender && sender == RegularExpressionCustom::CurrentPointer;
    files.push_back(file.c_str());
    positions.push_back(where);
    if (inside) inside(file.c_str());
  }
  void OnFind(TObject* sender, AnsiString file, bool&) {
    routedToSender = routedToSender && sender == RegularExpressionCustom::CurrentPointer;
    files.push_back(file.c_str());
    if (inside) inside(file.c_str());
  }
  void OnError(TObject* sender, AnsiString file, AnsiString error) {
    routedToSender = routedToSender && sender == RegularExpressionCustom::CurrentPointer;
    errors.emplace_back(file.c_str(), error.c_str());
  }
  void Attach(Custom& component) {
    component.OnGreppingFiles = GreppingFilesEvent::Bind<&FileRecorder::OnGrep>(this);
    component.OnFindFiles = FindFilesEvent::Bind<&FileRecorder::OnFind>(this);
    component.OnFileError = FileErrorEvent::Bind<&FileRecorder::OnError>(this);
  }
};

// Runs `operation` on another thread and fails instead of hanging when it
// does not finish within a few seconds (a FIFO opened for reading would
// block). Returns its result, or 0 after a timeout.
unsigned WithinSeconds(const std::function<unsigned()>& operation) {
  auto result = std::async(std::launch::async, operation);
  if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "the file operation blocked";
    std::abort();  // the blocked thread cannot be joined; end the process visibly
  }
  return result.get();
}

class HostileTreeTest : public testing::Test, protected TempTree {
 protected:
  void SetUp() override {
    recorder.Attach(component);
    component.SetExpression("key=([0-9])");
    component.SetDirectoryRecursion(true);
  }
  std::vector<std::string> RelativeFiles() const {
    std::vector<std::string> names;
    for (const auto& f : recorder.files) names.push_back(Relative(f));
    return names;
  }
  // The files reported through OnFileError, each with the start of its reason.
  std::vector<std::pair<std::string, std::string>> RelativeErrors(std::size_t reasonLength) const {
    std::vector<std::pair<std::string, std::string>> errors;
    for (const auto& [file, error] : recorder.errors) {
      errors.emplace_back(Relative(file), error.substr(0, reasonLength));
    }
    return errors;
  }
  // After any walk the lock is free, no component is named, and the
  // component walks a plain tree correctly.
  void ExpectFileOperationsUsable() {
    EXPECT_EQ(RegularExpressionCustom::CurrentPointer, nullptr);
    EXPECT_TRUE(FileOperationLockIsFree());
    Write("plain/p.txt", "key=7 key=8");
    recorder.files.clear();
    recorder.inside = nullptr;
    component.SetExpression("key=([0-9])");
    component.SetFilesToMatch(At("plain/*.txt").c_str());
    EXPECT_EQ(component.GrepFiles(), 2u);
    EXPECT_EQ(component.FindFiles(), 1u);
    EXPECT_TRUE(recorder.routedToSender);
  }
  Custom component{nullptr};
  FileRecorder recorder;
};

TEST_F(HostileTreeTest, NulBytesAndInvalidUtf8InFilesAreOrdinaryBytes) {
  const std::string bytes = std::string("\xff\xfekey=1\0\0key=2\x80", 15) + "\n\xc3key=3";
  Write("b/mixed.txt", bytes);
  component.SetFilesToMatch(At("b/*.txt").c_str());
  EXPECT_EQ(component.GrepFiles(), 3u);
  ASSERT_EQ(recorder.positions.size(), 3u);
  EXPECT_EQ(recorder.positions[0], (CPPUnsignedArray{2, 6}));
  EXPECT_EQ(recorder.positions[1], (CPPUnsignedArray{9, 13}));
  EXPECT_EQ(recorder.positions[2], (CPPUnsignedArray{17, 21}));
  component.SetExpression("\\x00\\x00key=([0-9])\\x80");
  EXPECT_EQ(component.GrepFiles(), 1u) << "an expression may name NUL and high bytes";
  EXPECT_TRUE(recorder.routedToSender);
  ExpectFileOperationsUsable();
}

TEST_F(HostileTreeTest, FifosDanglingLinksAndLinkLoopsAreSkipped) {
  Write("t/real.txt", "key=1");
  Write("t/sub/deep.txt", "key=2");
  ASSERT_EQ(::mkfifo(At("t/fifo.txt").c_str(), 0600), 0);
  Symlink("missing.txt", "t/dangling.txt");
  Symlink("ping.txt", "t/pong.txt");
  Symlink("pong.txt", "t/ping.txt");
  Symlink("self.txt", "t/self.txt");
  Symlink("..", "t/sub/up");  // a directory cycle, were links to directories followed
  component.SetFilesToMatch(At("t/*").c_str());
  EXPECT_EQ(WithinSeconds([this] { return component.GrepFiles(); }), 2u);
  EXPECT_EQ(RelativeFiles(), (std::vector<std::string>{"t/real.txt", "t/sub/deep.txt"}));
  // The links that lead nowhere were meant to be read: they are reported. The
  // FIFO and the link to a directory are not files to search.
  EXPECT_EQ(RelativeErrors(2),
            (std::vector<std::pair<std::string, std::string>>{{"t/dangling.txt", "No"},
                                                              {"t/ping.txt", "To"},
                                                              {"t/pong.txt", "To"},
                                                              {"t/self.txt", "To"}}));
  EXPECT_EQ(component.SkippedFiles(), 4u);
  recorder.files.clear();
  EXPECT_EQ(WithinSeconds([this] { return component.FindFiles(); }), 2u);
  EXPECT_EQ(component.SkippedFiles(), 4u);
  EXPECT_TRUE(recorder.routedToSender);
  ExpectFileOperationsUsable();
}

TEST_F(HostileTreeTest, UnreadableFilesAreSkipped) {
  OpenToOthers();
  Write("u/open.txt", "key=1");
  Write("u/closed.txt", "key=2");
  Write("u/shut/in.txt", "key=3");
  std::filesystem::permissions(At("u/closed.txt"), std::filesystem::perms::none);
  std::filesystem::permissions(At("u/shut"), std::filesystem::perms::none);
  component.SetFilesToMatch(At("u/*.txt").c_str());
  unsigned found = 0;
  if (!RunUnprivileged([&] { found = component.GrepFiles(); })) {
    GTEST_SKIP() << "cannot take another file-system identity";
  }
  EXPECT_EQ(found, 1u);
  EXPECT_EQ(RelativeFiles(), std::vector<std::string>{"u/open.txt"});
  EXPECT_EQ(RelativeErrors(17),
            (std::vector<std::pair<std::string, std::string>>{{"u/closed.txt", "Permission denied"},
                                                              {"u/shut", "Permission denied"}}));
  EXPECT_EQ(component.SkippedFiles(), 2u);
  ExpectFileOperationsUsable();
}

// 3,000 levels lost 3 of these 5 files, and 10,000 all of them, with
// nothing reported, when the walk opened files by their full names.
TEST_F(HostileTreeTest, DeepTreeLosesNoFileWithFewDescriptors) {
  const TempTree memory(TempTree::InMemoryBase());
  const int levels = 3000;
  const std::vector<std::string> expected =
      MakeChain(memory, "deep", levels, {0, 1, levels / 2, levels - 1, levels});
  component.SetExpression("needle");
  component.SetFilesToMatch(memory.At("deep/*.txt").c_str());
  unsigned found = 0;
  {
    const DescriptorLimit limit(256);
    found = component.GrepFiles();
  }
  EXPECT_EQ(found, expected.size());
  std::vector<std::string> names;
  for (const auto& f : recorder.files) names.push_back(memory.Relative(f));
  EXPECT_EQ(names, expected);
  EXPECT_EQ(component.SkippedFiles(), 0u);
  RemoveChain(memory.At("deep"));
  ExpectFileOperationsUsable();
}

// A file that reports 2 TiB was read into a buffer of that size: the
// allocation failed and its std::bad_alloc ended the whole walk.
TEST_F(HostileTreeTest, OneHugeFileIsReportedAndTheWalkGoesOn) {
  Write("h/a.txt", "");
  std::filesystem::resize_file(At("h/a.txt"), std::uintmax_t{2} << 40);
  Write("h/b.txt", "key=1");
  component.SetFilesToMatch(At("h/*.txt").c_str());
  EXPECT_EQ(component.GrepFiles(), 1u);
  EXPECT_EQ(RelativeFiles(), std::vector<std::string>{"h/b.txt"});
  EXPECT_EQ(
      RelativeErrors(21),
      (std::vector<std::pair<std::string, std::string>>{{"h/a.txt", "larger than the limit"}}));
  EXPECT_EQ(component.FindFiles(), 1u);
  ExpectFileOperationsUsable();
}

TEST_F(HostileTreeTest, FileDeletedMidWalkIsSkipped) {
  for (const char* name : {"v/a.txt", "v/b.txt", "v/c.txt"}) Write(name, "key=1");
  component.SetFilesToMatch(At("v/*.txt").c_str());
  // The walk lists the directory before it reads the first file, so b.txt is
  // still on its list when the handler for a.txt deletes it.
  recorder.inside = [this](const std::string& file) {
    if (Relative(file) == "v/a.txt") std::filesystem::remove(At("v/b.txt"));
  };
  EXPECT_EQ(component.GrepFiles(), 2u);
  EXPECT_EQ(RelativeFiles(), (std::vector<std::string>{"v/a.txt", "v/c.txt"}));
  EXPECT_EQ(
      RelativeErrors(25),
      (std::vector<std::pair<std::string, std::string>>{{"v/b.txt", "No such file or directory"}}));

  Write("v/b.txt", "key=1");
  recorder.files.clear();
  EXPECT_EQ(component.FindFiles(), 2u);
  EXPECT_EQ(RelativeFiles(), (std::vector<std::string>{"v/a.txt", "v/c.txt"}));
  ExpectFileOperationsUsable();
}

// --- Handlers that throw ---------------------------------------------------

struct HandlerFailure : std::runtime_error {
  HandlerFailure() : std::runtime_error("handler failed") {}
};

// Throws from every event it is attached to.
struct ThrowingHandlers {
  void OnMatch(TObject*, const CPPStringArray&, unsigned, unsigned) { throw HandlerFailure(); }
  void OnGrep(TObject*, const CPPStringArray&, unsigned, unsigned, bool&) {
    throw HandlerFailure();
  }
  void OnGrepFiles(TObject*, AnsiString, const CPPStringArray&, CPPUnsignedArray, bool&) {
    throw HandlerFailure();
  }
  void OnFindFiles(TObject*, AnsiString, bool&) { throw HandlerFailure(); }
  void OnFileError(TObject*, AnsiString, AnsiString) { throw HandlerFailure(); }
};

struct ThrowingEventCase {
  const char* name;
  std::function<void(Custom&, ThrowingHandlers&)> attach;
  std::function<void(Custom&)> detach;
  std::function<unsigned(Custom&)> run;  // the operation that raises the event
  unsigned resultWithoutHandler;
  std::string formattedAfterThrow;  // what Format makes of the results the throw left
};

void PrintTo(const ThrowingEventCase& c, std::ostream* os) { *os << c.name; }

class ThrowingHandlerTest : public testing::TestWithParam<ThrowingEventCase>, protected TempTree {};

TEST_P(ThrowingHandlerTest, ExceptionReachesTheCallerAndTheComponentStaysUsable) {
  const ThrowingEventCase& c = GetParam();
  Write("h/a.txt", "key=1 key=2");
  Write("h/b.txt", "key=3");
  Symlink("nowhere", "h/dangling.txt");  // raises OnFileError after the matches
  Custom component(nullptr);
  component.SetExpression("key=[0-9]");
  component.SetStringToMatch("key=1 key=2");
  component.SetFilesToMatch(At("h/*.txt").c_str());
  ThrowingHandlers handlers;
  c.attach(component, handlers);

  EXPECT_THROW(c.run(component), HandlerFailure);
  EXPECT_THROW(c.run(component), HandlerFailure) << "and again on the next call";
  EXPECT_EQ(RegularExpressionCustom::CurrentPointer, nullptr);
  EXPECT_TRUE(FileOperationLockIsFree());
  std::string formatted = "stale";
  component.SetFormatString("[$&]");
  component.Format(formatted);
  EXPECT_EQ(formatted, c.formattedAfterThrow);

  c.detach(component);
  EXPECT_EQ(c.run(component), c.resultWithoutHandler);
  ExpectUsable(component);
}

INSTANTIATE_TEST_SUITE_P(
    Events, ThrowingHandlerTest,
    testing::Values(
        ThrowingEventCase{"OnMatchingFromMatch",
                          [](Custom& r, ThrowingHandlers& h) {
                            r.OnMatching = MatchingEvent::Bind<&ThrowingHandlers::OnMatch>(&h);
                          },
                          [](Custom& r) { r.OnMatching = MatchingEvent(); },
                          [](Custom& r) { return static_cast<unsigned>(r.Match()); }, 1, "[key=1]"},
        ThrowingEventCase{"OnMatchingFromMatchAll",
                          [](Custom& r, ThrowingHandlers& h) {
                            r.OnMatching = MatchingEvent::Bind<&ThrowingHandlers::OnMatch>(&h);
                            r.SetExpression("key=1 key=2");
                          },
                          [](Custom& r) { r.OnMatching = MatchingEvent(); },
                          [](Custom& r) { return static_cast<unsigned>(r.MatchAll()); }, 1,
                          "[key=1 key=2]"},
        ThrowingEventCase{"OnSearching",
                          [](Custom& r, ThrowingHandlers& h) {
                            r.OnSearching = MatchingEvent::Bind<&ThrowingHandlers::OnMatch>(&h);
                          },
                          [](Custom& r) { r.OnSearching = MatchingEvent(); },
                          [](Custom& r) { return static_cast<unsigned>(r.Search()); }, 1,
                          "[key=1]"},
        ThrowingEventCase{"OnGrepping",
                          [](Custom& r, ThrowingHandlers& h) {
                            r.OnGrepping = GreppingEvent::Bind<&ThrowingHandlers::OnGrep>(&h);
                          },
                          [](Custom& r) { r.OnGrepping = GreppingEvent(); },
                          [](Custom& r) { return r.Grep(); }, 2, ""},
        ThrowingEventCase{"OnGreppingFiles",
                          [](Custom& r, ThrowingHandlers& h) {
                            r.OnGreppingFiles =
                                GreppingFilesEvent::Bind<&ThrowingHandlers::OnGrepFiles>(&h);
                          },
                          [](Custom& r) { r.OnGreppingFiles = GreppingFilesEvent(); },
                          [](Custom& r) { return r.GrepFiles(); }, 3, ""},
        ThrowingEventCase{"OnFindFiles",
                          [](Custom& r, ThrowingHandlers& h) {
                            r.OnFindFiles =
                                FindFilesEvent::Bind<&ThrowingHandlers::OnFindFiles>(&h);
                          },
                          [](Custom& r) { r.OnFindFiles = FindFilesEvent(); },
                          [](Custom& r) { return r.FindFiles(); }, 2, ""},
        ThrowingEventCase{"OnFileError",
                          [](Custom& r, ThrowingHandlers& h) {
                            r.OnFileError =
                                FileErrorEvent::Bind<&ThrowingHandlers::OnFileError>(&h);
                          },
                          [](Custom& r) { r.OnFileError = FileErrorEvent(); },
                          [](Custom& r) { return r.GrepFiles(); }, 3, ""}),
    [](const testing::TestParamInfo<ThrowingEventCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace RegexComponent
