// The designer's HTTP interface, driven in process: a DesignerServer on a
// free loopback port and an HTTP client. Every route, and every way a
// request can be refused, with the server still answering afterwards.

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <RegexComponent/RegularExpression.h>
#include <RegexComponent/internal/Resources.h>
#include "tests/TempTree.h"
#include "tests/tools/RxcProcess.h"
#include "tools/rxc/TextJson.h"
#include "tools/rxc/designer/Designer.h"

#ifndef REGEXCOMPONENT_LIBRARY
#error "REGEXCOMPONENT_LIBRARY must name the built package library"
#endif

namespace rxc::designer {
namespace {

using namespace std::chrono_literals;

// The ExpressionOptions a new RegularExpression shows, in the inspector's order. DefaultSyntaxWith
// appends one element to this list to build written sets.
const std::vector<std::string> kDefaultSyntax = {
    "EscapeInCharacterSets", "CharacterClasses",          "Intervals",
    "BackReferences",        "NoLocaleSpecificCollation", "Normal"};

// One HTTP answer. json is left a discarded value when the body is not JSON, so Error gives empty
// text for non-JSON bodies as well as for answers without an error.
struct Reply {
  int status = 0;  // 0 when no answer came
  std::string text;
  Json json;
  httplib::Headers headers;

  // Gives a value stored under name, or empty text when the answer has no such header.
  std::string Header(const std::string& name) const {
    const auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
  }
  std::string Error() const {
    return json.is_object() && json.contains("error") ? json["error"].get<std::string>() : "";
  }
};

// Limits small enough that a test reaches each of them with a few bytes.
Limits SmallLimits() {
  // Each limit is one a test reaches: 3 live components, 60 s idle on the fake clock, 200-byte
  // texts, 20-byte formats, 4096-byte bodies, 5 events and 1000 bytes of output per run.
  Limits limits;
  limits.maxComponents = 3;
  limits.idleTimeout = 60s;
  limits.maxTextBytes = 200;
  limits.maxFormatBytes = 20;
  limits.maxBodyBytes = 4096;
  limits.maxEvents = 5;
  limits.maxOutputBytes = 1000;
  limits.threads = 4;
  return limits;
}

class DesignerTest : public ::testing::Test {
 protected:
  // Each test gets its own server, and the clock it reads stands still unless the test calls
  // Advance.
  DesignerTest() {
    options_.packagePath = REGEXCOMPONENT_LIBRARY;
    options_.limits = SmallLimits();
    // Turns the tick count in now_ into a time point starting at zero. server_ is declared after
    // now_, so it is destroyed first and never reads the counter after it is gone.
    options_.clock = [this] {
      return std::chrono::steady_clock::time_point(
          std::chrono::steady_clock::duration(now_.load()));
    };
  }

  // Starts with the fixture's options. Tests that change options_ call Start again to apply them.
  void SetUp() override { Start(); }

  void Start() {
    // Assigning to server_ frees any earlier server before the new one starts listening.
    server_ = std::make_unique<DesignerServer>(options_);
    port_ = server_->Start();
    host_ = "127.0.0.1:" + std::to_string(port_);
  }

  // Moves the designer's clock on; requests on other threads read it.
  void Advance(std::chrono::steady_clock::duration d) { now_ += d.count(); }

  // Makes a new client for each request, so threads may call this at once. Content-Type is set to
  // JSON only when there is a body and the caller named no type, which lets refusal rows send
  // other types.
  Reply Send(const std::string& method, const std::string& path, const std::string& body = "",
             httplib::Headers headers = {}) const {
    httplib::Client client("127.0.0.1", port_);
    httplib::Request request;
    request.method = method;
    request.path = path;
    request.body = body;
    request.headers = std::move(headers);
    if (!body.empty() && !request.has_header("Content-Type")) {
      request.set_header("Content-Type", "application/json");
    }
    const httplib::Result result = client.send(request);
    Reply reply;
    // No answer, for example a closed connection, leaves status 0 and an empty reply.
    if (!result) return reply;
    reply.status = result->status;
    reply.text = result->body;
    reply.headers = result->headers;
    // Parses without exceptions, so a body that is not JSON gives a discarded value and the test
    // can still check the status.
    reply.json = Json::parse(reply.text, nullptr, false);
    return reply;
  }

  Reply Create(const Json& request) const {
    return Send("POST", "/api/components", request.dump());
  }
  // Creates a component of `className` and returns its id.
  std::string NewComponent(const std::string& className = "RegularExpression") const {
    const Reply r = Create({{"class", className}});
    EXPECT_EQ(r.status, 201) << r.text;
    return r.json.value("id", "");
  }
  Reply Write(const std::string& id, const Json& values) const {
    return Send("PUT", "/api/components/" + id + "/properties", values.dump());
  }
  // An empty object asks for no particular operations. The server then runs its default set:
  // expression, search, format, grep and merge.
  Reply Run(const std::string& id, const Json& request = Json::object()) const {
    return Send("POST", "/api/components/" + id + "/run", request.dump());
  }

  // True when the server still answers an ordinary request.
  bool StillServing() const { return Send("GET", "/api/designer").status == 200; }

  // Copied into the server when it is built, so later changes apply only after Start.
  DesignerOptions options_;
  // Ticks of steady_clock::duration, kept atomic because request threads read it while the test
  // thread moves it on.
  std::atomic<std::chrono::steady_clock::duration::rep> now_{0};
  std::unique_ptr<DesignerServer> server_;
  int port_ = 0;
  std::string host_;
};

// Searches the state's properties by name. It gives a JSON null when the property is missing,
// which also equals a property whose value is null, such as an unset event.
Json Value(const Reply& state, const std::string& property) {
  for (const Json& p : state.json["properties"]) {
    if (p["name"] == property) return p["value"];
  }
  return nullptr;
}

// Property names in the order the server lists them.
std::vector<std::string> Names(const Json& list) {
  std::vector<std::string> names;
  for (const Json& p : list) names.push_back(p["name"]);
  return names;
}

// --- The page and the palette.

TEST_F(DesignerTest, ServesThePageFromTheBinaryWithItsSecurityHeaders) {
  struct File {
    const char* path;
    const char* type;
    const char* holds;
  };
  // The page, its script and its stylesheet. Each one is checked for its type, for a marker from
  // its content, and for both security headers.
  for (const File& f : {File{"/", "text/html", "<script src=\"/designer.js\""},
                        File{"/designer.js", "text/javascript", "function showState"},
                        File{"/designer.css", "text/css", "#inspector"}}) {
    const Reply r = Send("GET", f.path);
    EXPECT_EQ(r.status, 200) << f.path;
    // rfind with position 0 tests only for a type prefix, so a charset after the type is allowed.
    EXPECT_EQ(r.Header("Content-Type").rfind(f.type, 0), 0u) << f.path;
    EXPECT_NE(r.text.find(f.holds), std::string::npos) << f.path;
    EXPECT_NE(r.Header("Content-Security-Policy").find("default-src 'self'"), std::string::npos);
    EXPECT_EQ(r.Header("X-Content-Type-Options"), "nosniff");
  }
  // Nothing is fetched from elsewhere: every reference is to the server itself.
  EXPECT_EQ(Send("GET", "/").text.find("http"), std::string::npos);
}

TEST_F(DesignerTest, ListsThePaletteAndServesEachClassesOwnBitmap) {
  const Reply info = Send("GET", "/api/designer");
  ASSERT_EQ(info.status, 200);
  EXPECT_EQ(info.json["package"], REGEXCOMPONENT_LIBRARY);
  ASSERT_EQ(info.json["palette"].size(), 1u);
  const Json& page = info.json["palette"][0];
  EXPECT_EQ(page["page"], "RegExp");
  ASSERT_EQ(page["classes"].size(), 2u);
  for (const Json& cls : page["classes"]) {
    std::string upper = cls["class"];
    // Bitmap resources are named by the upper-case class name; "RegularExpression" gives
    // /palette/REGULAREXPRESSION.bmp.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(cls["image"], "/palette/" + upper + ".bmp");
    const Reply image = Send("GET", cls["image"]);
    EXPECT_EQ(image.status, 200);
    EXPECT_EQ(image.Header("Content-Type"), "image/bmp");
    // The expected bytes come from the framework's resource reader, so the test checks what the
    // server sends against the package's own bitmap.
    const std::vector<std::uint8_t> expected = Framework::BitmapFileFromResource(
        Framework::FindResource(Framework::ResourceType::Bitmap, upper));
    EXPECT_EQ(image.text, std::string(expected.begin(), expected.end())) << upper;
  }
  // Checks the palette order separately, after the loop has checked each class's image.
  EXPECT_EQ(page["classes"][0]["class"], "RegularExpression");
  EXPECT_EQ(page["classes"][1]["class"], "RegularExpressionInterface");
  // A class the palette lacks gives 404, and the error names the bitmap that was asked for.
  const Reply missing = Send("GET", "/palette/NOSUCHCLASS.bmp");
  EXPECT_EQ(missing.status, 404);
  EXPECT_NE(missing.Error().find("NOSUCHCLASS"), std::string::npos);
}

// --- Components: created per page, each class with its own published properties.

TEST_F(DesignerTest, NewComponentShowsItsPublishedPropertiesWithTheConstructorsValues) {
  const Reply r = Create({{"class", "RegularExpression"}});
  ASSERT_EQ(r.status, 201) << r.text;
  // Ids are 32 characters long.
  EXPECT_EQ(r.json["id"].get<std::string>().size(), 32u);
  EXPECT_EQ(r.json["class"], "RegularExpression");
  std::vector<std::string> published;
  // The class's own published list gives the expected names and their order, so the inspector must
  // show exactly what the class publishes.
  for (const auto& p : RegexComponent::RegularExpression::PublishedProperties()) {
    published.push_back(p.name);
  }
  EXPECT_EQ(Names(r.json["properties"]), published);
  EXPECT_EQ(Value(r, "Name"), "RegularExpression1");
  EXPECT_EQ(Value(r, "ExpressionOptions"), Json(kDefaultSyntax));
  EXPECT_EQ(Value(r, "MatchOptions"), Json({"MatchDefault"}));
  EXPECT_EQ(Value(r, "MergeCopy"), false);
  EXPECT_EQ(Value(r, "OnGrepping"), nullptr);
  // The fourth published property is a set that offers 16 elements to tick.
  EXPECT_EQ(r.json["properties"][3]["kind"], "set");
  EXPECT_EQ(r.json["properties"][3]["elements"].size(), 16u);

  const Reply i = Create({{"class", "RegularExpressionInterface"}});
  ASSERT_EQ(i.status, 201);
  // The interface class publishes only these four, in this order.
  EXPECT_EQ(Names(i.json["properties"]),
            (std::vector<std::string>{"Name", "Tag", "ExpressionOptions", "Expression"}));
  const Reply again = Send("GET", "/api/components/" + i.json["id"].get<std::string>());
  EXPECT_EQ(again.status, 200);
  // A later GET gives back the same properties that the create answer showed.
  EXPECT_EQ(again.json["properties"], i.json["properties"]);
}

// A create request the server must refuse, with the Content-Type it is sent with, the status and a
// part of the error message.
struct RefusedCreate {
  const char* name;
  std::string body;
  std::string type;
  int status;
  const char* says;
};

void PrintTo(const RefusedCreate& c, std::ostream* os) { *os << c.name; }

class RefusedCreateTest : public DesignerTest,
                          public ::testing::WithParamInterface<RefusedCreate> {};

// After every refusal the server must still answer an ordinary request.
TEST_P(RefusedCreateTest, AnswersWhyAndKeepsServing) {
  const RefusedCreate& c = GetParam();
  // The type is always given, so Send never adds its JSON default, and NotJson really arrives as a
  // form body.
  const Reply r = Send("POST", "/api/components", c.body, {{"Content-Type", c.type}});
  EXPECT_EQ(r.status, c.status) << r.text;
  EXPECT_NE(r.Error().find(c.says), std::string::npos) << r.text;
  EXPECT_TRUE(StillServing());
}

const std::string kJson = "application/json";

// The name generator uses each row's name, so names must stay unique and be letters, digits or
// underscores. A class that is not on the palette and a class given as a number are refused with
// the same wording; asking for the start form without --form gives 404.
INSTANTIATE_TEST_SUITE_P(
    Designer, RefusedCreateTest,
    ::testing::Values(
        RefusedCreate{"MalformedJson", "{\"class\":", kJson, 400, "malformed JSON"},
        RefusedCreate{"JsonWithInvalidUtf8", "{\"class\":\"\xff\"}", kJson, 400, "malformed JSON"},
        RefusedCreate{"NotJson", "class=RegularExpression", "application/x-www-form-urlencoded",
                      415, "application/json"},
        RefusedCreate{"NotAnObject", "[1]", kJson, 400, "JSON object"},
        RefusedCreate{"NothingToCreate", "{}", kJson, 400, "give one of"},
        RefusedCreate{"TwoSources", R"({"class":"RegularExpression","form":"x"})", kJson, 400,
                      "give one of"},
        RefusedCreate{"UnknownClass", R"({"class":"RegularExpressionCustom"})", kJson, 400,
                      "no class \"RegularExpressionCustom\" on the palette"},
        RefusedCreate{"ClassNotAString", R"({"class":7})", kJson, 400, "no class 7"},
        RefusedCreate{"NoStartForm", R"({"startForm":true})", kJson, 404, "without --form"},
        RefusedCreate{"FormNotText", R"({"form":{"bytes":"@@@"}})", kJson, 400, "form takes"}),
    [](const auto& info) { return info.param.name; });

// --- Writing properties: through the writers, all or nothing.

struct SetWrite {
  const char* name;
  const char* property;
  Json written;
  // What the inspector shows after the writer has run, which may differ from what was written.
  Json stored;  // as the writer left it
};

void PrintTo(const SetWrite& c, std::ostream* os) { *os << c.name; }

class SetWriteTest : public DesignerTest, public ::testing::WithParamInterface<SetWrite> {};

// A set goes in through the component's writer and is read back as stored.
TEST_P(SetWriteTest, InspectorShowsTheSetAsTheWriterLeftIt) {
  const SetWrite& c = GetParam();
  const std::string id = NewComponent();
  const Reply r = Write(id, {{c.property, c.written}});
  ASSERT_EQ(r.status, 200) << r.text;
  EXPECT_EQ(Value(r, c.property), c.stored);
}

std::vector<std::string> DefaultSyntaxWith(const std::string& element) {
  std::vector<std::string> list = kDefaultSyntax;
  list.push_back(element);
  return list;
}

// Ticking Basic or Extended swaps in that syntax's own elements. Dropping
// NoLocaleSpecificCollation while Normal stays gives Extended's elements, and dropping Normal
// empties the set. Element names match regardless of case. Unticking MatchDefault gives all eight
// restrictions, and MatchDefault given with one restriction keeps only the restriction.
INSTANTIATE_TEST_SUITE_P(
    Designer, SetWriteTest,
    ::testing::Values(
        SetWrite{"TickBasic",
                 "ExpressionOptions",
                 DefaultSyntaxWith("Basic"),
                 {"CharacterClasses", "Intervals", "LimitedOperations", "BracesNotOperators",
                  "ParenthesesNotOperators", "BackReferences", "Basic"}},
        SetWrite{"TickExtended",
                 "ExpressionOptions",
                 DefaultSyntaxWith("Extended"),
                 {"CharacterClasses", "Intervals", "BackReferences", "Extended"}},
        SetWrite{
            "UntickAGroupMember",
            "ExpressionOptions",
            {"EscapeInCharacterSets", "CharacterClasses", "Intervals", "BackReferences", "Normal"},
            {"EscapeInCharacterSets", "CharacterClasses", "Intervals", "BackReferences",
             "Extended"}},
        SetWrite{"UntickNormal",
                 "ExpressionOptions",
                 {"EscapeInCharacterSets", "CharacterClasses", "Intervals", "BackReferences",
                  "NoLocaleSpecificCollation"},
                 Json::array()},
        SetWrite{"ElementNamesIgnoreCase",
                 "ExpressionOptions",
                 {"basic"},
                 {"CharacterClasses", "Intervals", "LimitedOperations", "BracesNotOperators",
                  "ParenthesesNotOperators", "BackReferences", "Basic"}},
        SetWrite{"UntickMatchDefault",
                 "MatchOptions",
                 Json::array(),
                 {"MatchNotBeginningOfLine", "MatchNotEndOfLine", "MatchNotBeginningOfBuffer",
                  "MatchNotEndOfBuffer", "MatchNotBeginningOfWord", "MatchNotEndOfWord",
                  "MatchNotDotNewline", "MatchNotDotNullCharacter"}},
        SetWrite{"TickARestriction",
                 "MatchOptions",
                 {"MatchDefault", "MatchNotEndOfLine"},
                 {"MatchNotEndOfLine"}}),
    [](const auto& info) { return info.param.name; });

TEST_F(DesignerTest, WritesTextsBooleansAndNumbersInTheOrderGiven) {
  const std::string id = NewComponent();
  // Texts, a negative whole number and a boolean in one write. Each is read back unchanged.
  const Reply r = Write(id, {{"Name", "Finder"},
                             {"Tag", -7},
                             {"Expression", "a+"},
                             {"MergeCopy", true},
                             {"StringToMatch", "caaab"}});
  ASSERT_EQ(r.status, 200) << r.text;
  EXPECT_EQ(r.json["id"], id);
  EXPECT_EQ(Value(r, "Name"), "Finder");
  EXPECT_EQ(Value(r, "Tag"), -7);
  EXPECT_EQ(Value(r, "Expression"), "a+");
  EXPECT_EQ(Value(r, "MergeCopy"), true);
  // A text property ends at its first NUL, as its writer stores it.
  EXPECT_EQ(Value(Write(id, {{"StringToMatch", std::string("ab\0cd", 5)}}), "StringToMatch"), "ab");
}

TEST_F(DesignerTest, TextsThatAreNotUtf8TravelAsBase64BothWays) {
  const std::string id = NewComponent();
  // These bytes are not valid UTF-8, so the server must send them as {"bytes": base64} and take
  // them back in that form.
  const std::string bytes = "\xff\xfe x \xc3";  // not UTF-8
  const Json encoded = {{"bytes", Base64Encode(bytes)}};
  const Reply written = Write(id, {{"Expression", "x"}, {"StringToMatch", encoded}});
  ASSERT_EQ(written.status, 200) << written.text;
  EXPECT_EQ(Value(written, "StringToMatch"), encoded);
  // Searching for "x" finds it after the 3 bytes "\xff\xfe ", so the offset is 3. The prefix and
  // suffix parts come back as base64 objects, while the match, being UTF-8, comes back as a plain
  // string.
  const Reply run = Run(id, {{"operations", {"search"}}});
  const Json& parts = run.json["search"]["events"][0]["parts"];
  EXPECT_EQ(parts[0], "x");
  EXPECT_EQ(parts[2], Json({{"bytes", Base64Encode("\xff\xfe ")}}));  // prefix
  EXPECT_EQ(parts[3], Json({{"bytes", Base64Encode(" \xc3")}}));      // suffix
  EXPECT_EQ(run.json["search"]["events"][0]["offset"], 3);
}

// A properties write the server must refuse, with the status and part of the error.
struct RefusedWrite {
  const char* name;
  Json values;
  int status;
  const char* says;
};

void PrintTo(const RefusedWrite& c, std::ostream* os) { *os << c.name; }

class RefusedWriteTest : public DesignerTest, public ::testing::WithParamInterface<RefusedWrite> {};

// Compares the whole state before and after. A refused write must change nothing, even properties
// listed before the bad one.
TEST_P(RefusedWriteTest, WritesNothingAndSaysWhy) {
  const RefusedWrite& c = GetParam();
  const std::string id = NewComponent();
  const Reply before = Send("GET", "/api/components/" + id);
  const Reply r = Write(id, c.values);
  EXPECT_EQ(r.status, c.status) << r.text;
  EXPECT_NE(r.Error().find(c.says), std::string::npos) << r.text;
  EXPECT_EQ(Send("GET", "/api/components/" + id).json, before.json);
}

// Most bad values give 400. Texts over their limits give 413: 201 bytes against 200, and 21
// against 20. 4294967296 is 2^32, and it is refused like 1.5. An event cannot be set by writing a
// handler name.
INSTANTIATE_TEST_SUITE_P(
    Designer, RefusedWriteTest,
    ::testing::Values(
        RefusedWrite{"UnknownPropertyAfterAGoodOne",
                     {{"Expression", "a"}, {"Pattern", "b"}},
                     400,
                     "unknown property 'Pattern' of RegularExpression"},
        RefusedWrite{"UnknownElement",
                     {{"ExpressionOptions", {"Normal", "Perl"}}},
                     400,
                     "'Perl' is not an element of ExpressionOptions"},
        RefusedWrite{"ElementNotAName", {{"MatchOptions", {1}}}, 400, "'1' is not an element"},
        RefusedWrite{"SetNotAList", {{"MatchOptions", "MatchDefault"}}, 400, "a list"},
        RefusedWrite{"TextNotAString", {{"Expression", 5}}, 400, "Expression takes a string"},
        RefusedWrite{"BadBase64", {{"Expression", {{"bytes", "abc"}}}}, 400, "takes a string"},
        RefusedWrite{"BooleanNotABoolean", {{"MergeCopy", 1}}, 400, "true or false"},
        RefusedWrite{"NumberNotWhole", {{"Tag", 1.5}}, 400, "a whole number"},
        RefusedWrite{"NumberOutOfRange", {{"Tag", 4294967296LL}}, 400, "a whole number"},
        RefusedWrite{"EventHandler", {{"OnGrepping", "LogMatch"}}, 400, "is an event"},
        RefusedWrite{"TextOverTheLimit",
                     {{"StringToMatch", std::string(201, 'x')}},
                     413,
                     "StringToMatch takes at most 200 bytes"},
        RefusedWrite{"FormatOverItsLimit",
                     {{"FormatString", std::string(21, '$')}},
                     413,
                     "FormatString takes at most 20 bytes"},
        RefusedWrite{"NotAnObject", Json::array({"Expression", "a"}), 400, "JSON object"}),
    [](const auto& info) { return info.param.name; });

TEST_F(DesignerTest, InterfaceComponentRefusesWhatItDoesNotPublish) {
  const std::string id = NewComponent("RegularExpressionInterface");
  // Writing a property the interface class does not publish is refused with the class name in the
  // error.
  const Reply r = Write(id, {{"StringToMatch", "abc"}});
  EXPECT_EQ(r.status, 400);
  EXPECT_NE(r.Error().find("unknown property 'StringToMatch' of RegularExpressionInterface"),
            std::string::npos);
}

// --- Running the operations.

TEST_F(DesignerTest, LiveRunReportsEveryOperationWithItsEvents) {
  const std::string id = NewComponent();
  // Two groups, so three subexpressions counting the whole match. A text with three words on two
  // lines. A format that swaps the groups.
  ASSERT_EQ(Write(id, {{"Expression", "(\\w)(\\w+)"},
                       {"StringToMatch", "hello world\nfoo"},
                       {"FormatString", "<$2$1>"}})
                .status,
            200);
  const Reply r = Run(id);
  ASSERT_EQ(r.status, 200) << r.text;
  // Unnamed groups are listed as empty names, one for each subexpression.
  EXPECT_EQ(
      r.json["expression"],
      Json::parse(R"({"compiled":true,"error":"","subexpressions":3,"groupNames":["","",""]})"));
  const Json& search = r.json["search"];
  EXPECT_EQ(search["found"], true);
  EXPECT_EQ(search["events"], Json::parse(R"([{"event":"OnSearching",
      "parts":["hello","h","ello","",""," world\nfoo"],"partSizes":[5,1,4,0,0,10],
      "lineIndex":1,"startOfLine":0,"offset":0,"length":5}])"));
  // The first match "hello" has $1 = "h" and $2 = "ello", so "<$2$1>" gives "<elloh>".
  EXPECT_EQ(r.json["format"]["text"], "<elloh>");
  const Json& grep = r.json["grep"];
  EXPECT_EQ(grep["count"], 3);
  EXPECT_EQ(grep["truncated"], false);
  ASSERT_EQ(grep["events"].size(), 3u);
  const Json& third = grep["events"][2];
  EXPECT_EQ(third["event"], "OnGrepping");
  EXPECT_EQ(third["parts"][0], "foo");
  EXPECT_EQ(third["lineIndex"], 2);
  EXPECT_EQ(third["startOfLine"], 12);
  EXPECT_EQ(third["offset"], 12);
  EXPECT_EQ(third["length"], 3);
  EXPECT_EQ(third["format"], "<oof>");
  // merge joins the formatted matches in order: <elloh>, then <orldw>, then <oof>.
  EXPECT_EQ(r.json["merge"]["text"], "<elloh><orldw><oof>");
  // Only what was asked, in the order asked.
  const Reply some = Run(id, {{"operations", {"matchall", "match"}}});
  std::vector<std::string> keys;
  for (const auto& [key, value] : some.json.items()) keys.push_back(key);
  // The answer keeps the asked order, after the expression's report, which always comes first.
  EXPECT_EQ(keys, (std::vector<std::string>{"expression", "matchall", "match"}));
  EXPECT_EQ(some.json["match"]["found"], true);
  EXPECT_EQ(some.json["match"]["events"][0]["event"], "OnMatching");
  EXPECT_EQ(some.json["matchall"]["found"], false);
}

TEST_F(DesignerTest, PerlSyntaxIsAPropertyLikeAnyOtherAndNamesItsGroups) {
  const std::string id = NewComponent();
  ASSERT_EQ(Write(id, {{"PerlSyntax", true},
                       {"Expression", "(?<year>\\d{4})-(\\d\\d)"},
                       {"StringToMatch", "on 2024-05"}})
                .status,
            200);
  const Reply r = Run(id, {{"operations", {"search"}}});
  // Only Perl names groups. The whole match and the unnamed second group have empty names.
  EXPECT_EQ(r.json["expression"]["groupNames"], Json({"", "year", ""}));
  EXPECT_EQ(r.json["search"]["events"][0]["parts"][1], "2024");
  ASSERT_EQ(Write(id, {{"PerlSyntax", false}}).status, 200);
  // Once PerlSyntax is false the same expression no longer compiles.
  EXPECT_EQ(Run(id).json["expression"]["compiled"], false);  // (?< is Perl only
}

TEST_F(DesignerTest, LongPartsAreCutWithTheirFullSizesBeside) {
  const std::string id = NewComponent();
  // 150 'a', the X at byte 150, then 49 'b': a 200-byte text, just within the limit.
  const std::string text = std::string(150, 'a') + "X" + std::string(49, 'b');
  ASSERT_EQ(Write(id, {{"Expression", "X"}, {"StringToMatch", text}}).status, 200);
  const Reply r = Run(id, {{"operations", {"search"}}});
  const Json& event = r.json["search"]["events"][0];
  // The parts are the match (1 byte), an empty part, the prefix (150) and the suffix (49).
  EXPECT_EQ(event["partSizes"], Json({1, 0, 150, 49}));
  EXPECT_EQ(event["parts"][2], std::string(150, 'a'));
  EXPECT_EQ(event["offset"], 150);
  // A restarted server with room for texts of 1000 bytes, so a 301-byte text can be written.
  options_.limits.maxTextBytes = 1000;
  Start();
  const std::string big = NewComponent();
  ASSERT_EQ(
      Write(big, {{"Expression", "X"}, {"StringToMatch", std::string(300, 'a') + "X"}}).status,
      200);
  const Json cut = Run(big, {{"operations", {"search"}}}).json["search"]["events"][0];
  // A part longer than what the designer sends is cut to 200 bytes, while partSizes still gives
  // its full 300.
  EXPECT_EQ(cut["parts"][2].get<std::string>().size(), 200u);
  EXPECT_EQ(cut["partSizes"][2], 300);
}

TEST_F(DesignerTest, ExpressionThatDoesNotCompileIsReportedInTheAnswer) {
  const std::string id = NewComponent();
  ASSERT_EQ(Write(id, {{"Expression", "a(b"}, {"StringToMatch", "a(b"}}).status, 200);
  const Reply r = Run(id);
  ASSERT_EQ(r.status, 200);
  // The expected message and offset come from the component itself, compiling the same expression.
  RegexComponent::RegularExpression component(nullptr);
  component.SetExpression("a(b");
  component.ParseExpression();
  EXPECT_EQ(r.json["expression"]["compiled"], false);
  EXPECT_EQ(r.json["expression"]["error"], component.GetExpressionError());
  EXPECT_FALSE(component.GetExpressionError().empty());
  EXPECT_EQ(r.json["expression"]["offset"], component.GetExpressionErrorOffset());
  EXPECT_GE(component.GetExpressionErrorOffset(), 0);
  // After a failed compile, search reports nothing found and no events, grep counts 0 and merge
  // gives empty text.
  EXPECT_EQ(r.json["search"], Json::parse(R"({"found":false,"events":[]})"));
  EXPECT_EQ(r.json["grep"]["count"], 0);
  EXPECT_EQ(r.json["merge"]["text"], "");
}

TEST_F(DesignerTest, CatastrophicPatternIsReportedAndTheComponentStaysUsable) {
  const std::string id = NewComponent();
  // 60 'x' and no 'y': the nested repeats make the engine try very many ways before it fails.
  ASSERT_EQ(Write(id, {{"Expression", "(x+x+)+y"},
                       {"StringToMatch", std::string(60, 'x')},
                       {"FormatString", "$&"}})
                .status,
            200);
  const Reply r = Run(id);
  ASSERT_EQ(r.status, 200) << r.text;
  EXPECT_EQ(r.json["search"]["error"].get<std::string>().rfind("the engine gave up: ", 0), 0u)
      << r.text;
  // After the search fails, each later operation reports that it was not run.
  for (const char* later : {"format", "grep", "merge"}) {
    EXPECT_NE(r.json[later]["error"].get<std::string>().find("not run"), std::string::npos);
  }
  // The component still works afterwards. x{3} matches 60 / 3 = 20 times.
  ASSERT_EQ(Write(id, {{"Expression", "x{3}"}}).status, 200);
  const Reply after = Run(id);
  // Twenty matches: the designer lists five and stops the walk at the sixth.
  EXPECT_EQ(after.json["grep"]["count"], 6);
  EXPECT_EQ(after.json["grep"]["events"].size(), 5u);
  EXPECT_EQ(after.json["grep"]["truncated"], true);
}

TEST_F(DesignerTest, GrepStopsAtTheEventLimitAndMergeIsNotRunPastIt) {
  const std::string id = NewComponent();
  // Seven matches, more than the 5-event limit. Each match formats as "b".
  ASSERT_EQ(
      Write(id, {{"Expression", "a"}, {"StringToMatch", "aaaaaaa"}, {"FormatString", "b"}}).status,
      200);
  const Reply r = Run(id);
  EXPECT_EQ(r.json["grep"]["events"].size(), 5u);
  EXPECT_EQ(r.json["grep"]["truncated"], true);
  // merge is not run once grep passed the event limit, and the error says so.
  EXPECT_NE(r.json["merge"]["error"].get<std::string>().find("more than 5 matches"),
            std::string::npos);
  ASSERT_EQ(Write(id, {{"StringToMatch", "aaaaa"}}).status, 200);
  // Five matches fit the limit, so merge runs and gives one "b" for each match.
  EXPECT_EQ(Run(id).json["merge"]["text"], "bbbbb");
}

TEST_F(DesignerTest, FormatAndMergeOutputOverTheLimitAreNotSent) {
  const std::string id = NewComponent();
  // Each $' copies the rest of the text: 200 bytes of text make 10 * 160
  // bytes for the first match, and more for the merge of all five.
  ASSERT_EQ(Write(id, {{"Expression", "a{40}"},
                       {"StringToMatch", std::string(200, 'a')},
                       {"FormatString", "$'$'$'$'$'$'$'$'$'$'"}})
                .status,
            200);
  // The grep list of events also stays under the 1000-byte output limit, so the whole answer stays
  // far below 4000 bytes.
  const Reply r = Run(id);
  EXPECT_NE(r.json["format"]["error"].get<std::string>().find("Format gave 1600 bytes"),
            std::string::npos)
      << r.text;
  EXPECT_NE(r.json["merge"]["error"].get<std::string>().find("more than the designer shows (1000"),
            std::string::npos)
      << r.text;
  // The grep's list of events stops near the same size, before the event limit.
  EXPECT_EQ(r.json["grep"]["truncated"], true);
  EXPECT_LT(r.json["grep"]["events"].size(), 5u);
  EXPECT_LT(r.text.size(), 4000u);
}

TEST_F(DesignerTest, RefusesUnknownOrRepeatedOperations) {
  const std::string id = NewComponent();
  struct Case {
    Json request;
    const char* says;
  };
  // Each case gives 400: an operation that does not exist, one given twice, operations that are
  // not a list, and a body that is not an object.
  for (const Case& c :
       {Case{{{"operations", {"search", "replace"}}}, "unknown operation replace"},
        Case{{{"operations", {"grep", "grep"}}}, "grep is given twice"},
        Case{{{"operations", "grep"}}, "must be a list"}, Case{Json::array(), "JSON object"}}) {
    const Reply r = Run(id, c.request);
    EXPECT_EQ(r.status, 400) << c.request;
    EXPECT_NE(r.Error().find(c.says), std::string::npos) << r.text;
  }
}

// A page runs the operations over its own subject text only: a walk from the
// designer's server would read the files around it. The operations it offers,
// their order and the live view's share of them come from rxc's table.
TEST_F(DesignerTest, OffersTheSubjectTextOperationsOnly) {
  const std::string id = NewComponent();
  const std::string offered = "; the operations are search, format, grep, merge, match, matchall";
  for (const char* name : {"grepfiles", "findfiles", "split", "form", "palette", "designer"}) {
    // The file operations and rxc's other operations are refused with the list of those a page may
    // run.
    const Reply r = Run(id, {{"operations", {name}}});
    EXPECT_EQ(r.status, 400) << name;
    EXPECT_EQ(r.Error(), "unknown operation " + std::string(name) + offered);
  }
  ASSERT_EQ(Write(id, {{"Expression", "b"}, {"StringToMatch", "abc"}}).status, 200);
  const Reply live = Run(id);
  std::vector<std::string> keys;
  for (const auto& [key, value] : live.json.items()) keys.push_back(key);
  // The default run is the live view: the expression report, then search, format, grep and merge.
  // match and matchall run only when asked for.
  EXPECT_EQ(keys, (std::vector<std::string>{"expression", "search", "format", "grep", "merge"}));
}

// --- Forms: the framework's own writer and reader.

TEST_F(DesignerTest, SavedFormIsWhatRxcSavesForTheSameProperties) {
  const std::string id = NewComponent();
  ASSERT_EQ(Write(id, {{"Name", "DateFinder"},
                       {"Expression", "([0-9]{4})-([0-9]{2})"},
                       {"ExpressionOptions", DefaultSyntaxWith("Extended")},
                       {"FormatString", "$2/$1"},
                       {"MergeCopy", true},
                       {"StringToMatch", "on 2024-05\tthen"}})
                .status,
            200);
  const Reply saved = Send("GET", "/api/components/" + id + "/form");
  ASSERT_EQ(saved.status, 200) << saved.text;
  // The file name offered for download comes from the component's Name.
  EXPECT_EQ(saved.Header("Content-Disposition"), "attachment; filename=\"DateFinder.form\"");
  TempTree dir;
  // This form only gives the name DateFinder. rxc's options set every other property the designer
  // wrote.
  dir.Write("named.form", "object DateFinder: RegularExpression\nend\n");
  std::vector<std::string> syntax = DefaultSyntaxWith("Extended");
  std::string list;
  // Joins the set elements with commas, as --syntax takes them.
  for (const std::string& e : syntax) list += (list.empty() ? "" : ",") + e;
  const testing::RxcResult run = testing::RunRxc(
      {"form", "--form", dir.At("named.form"), "-e", "([0-9]{4})-([0-9]{2})", "--syntax", list,
       "--format", "$2/$1", "--copy", "-t", "on 2024-05\tthen", "--save-form", dir.At("rxc.form")});
  ASSERT_EQ(run.status, 0) << run.err;
  std::ifstream in(dir.At("rxc.form"), std::ios::binary);
  // The designer's saved form must be byte for byte what rxc saved.
  EXPECT_EQ(saved.text, std::string(std::istreambuf_iterator<char>(in), {}));
}

TEST_F(DesignerTest, OpenedFormComesBackAsItWasSavedHandlerNamesIncluded) {
  // Quotes are doubled inside texts and #10 adds a line feed, so StringToMatch is "it's", a line
  // feed, then "it's". The form also names three handlers.
  const std::string form =
      "object Finder: RegularExpression\n"
      "  MatchOptions = [MatchNotEndOfLine]\n"
      "  Expression = 'it''s'\n"
      "  StringToMatch = 'it''s'#10'it''s'\n"
      "  OnSearching = LogMatch\n"
      "  OnGrepping = LogGrep\n"
      "  OnReplacing = KeepReplacement\n"
      "end\n";
  // The form is sent as base64 bytes here. The last line of the test sends it as a plain string.
  const Reply opened = Create({{"form", {{"bytes", Base64Encode(form)}}}});
  ASSERT_EQ(opened.status, 201) << opened.text;
  EXPECT_EQ(Value(opened, "Name"), "Finder");
  EXPECT_EQ(Value(opened, "MatchOptions"), Json({"MatchNotEndOfLine"}));
  EXPECT_EQ(Value(opened, "OnSearching"), "LogMatch");
  EXPECT_EQ(Value(opened, "OnGrepping"), "LogGrep");
  EXPECT_EQ(Value(opened, "OnReplacing"), "KeepReplacement");
  const std::string id = opened.json["id"];
  // The designer lists the events while it runs, and gives the form's
  // handlers back afterwards.
  const Reply run = Run(id);
  // The expression "it's" matches both lines, so grep lists two events.
  EXPECT_EQ(run.json["grep"]["count"], 2);
  EXPECT_EQ(run.json["grep"]["events"].size(), 2u);
  // The saved form gives back the form exactly as it was opened, handler names included.
  EXPECT_EQ(Send("GET", "/api/components/" + id + "/form").text, form);
  EXPECT_EQ(Create({{"form", form}}).status, 201);  // a UTF-8 form may come as a string
}

TEST_F(DesignerTest, FormsThatDoNotLoadAreRefusedWithTheirReason) {
  struct Case {
    const char* name;
    std::string form;
    int status;
    const char* says;
  };
  for (const Case& c : {
           // No closing end, so loading fails and the error names a line.
           Case{"Truncated", "object A: RegularExpression\n  Expression = 'x'\n", 400, "line"},
           Case{"OtherClass", "object A: TButton\nend\n", 400,
                "the form holds a TButton; the palette has RegularExpression, "
                "RegularExpressionInterface"},
           Case{"UnknownProperty",
                "object A: RegularExpressionInterface\n  FormatString = 'x'\nend\n", 400,
                "unknown property 'FormatString'"},
           Case{"HandlerOfAnotherType",
                "object A: RegularExpression\n  OnMatching = Log\n  OnGrepping = Log\nend\n", 400,
                "does not have the type MatchingEvent"},
           Case{"TextOverTheLimit",
                "object A: RegularExpression\n  StringToMatch = '" + std::string(150, 'x') +
                    "' + '" + std::string(150, 'x') + "'\nend\n",
                413, "the form's StringToMatch holds 300 bytes"},
       }) {
    // Each form is sent as a plain string and must be refused with its status and reason.
    const Reply r = Create({{"form", c.form}});
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.text;
    EXPECT_NE(r.Error().find(c.says), std::string::npos) << c.name << ": " << r.text;
  }
  EXPECT_TRUE(StillServing());
}

TEST_F(DesignerTest, ComponentThatCannotBeWrittenAsAFormSaysWhy) {
  const std::string id = NewComponent();
  // Any text is a valid Name for the writer, but saving needs an identifier, so the save gives
  // 422.
  ASSERT_EQ(Write(id, {{"Name", "not a name"}}).status, 200);
  const Reply r = Send("GET", "/api/components/" + id + "/form");
  EXPECT_EQ(r.status, 422);
  EXPECT_NE(r.Error().find("'not a name' is not an identifier"), std::string::npos) << r.text;
}

TEST_F(DesignerTest, StartFormIsEveryNewPagesComponent) {
  TempTree dir;
  dir.Write("start.form", "object Start: RegularExpressionInterface\n  Expression = 'x+'\nend\n");
  // The start form is read when the server is built, so Start must run again to apply it.
  options_.form = dir.At("start.form");
  Start();
  EXPECT_EQ(Send("GET", "/api/designer").json["startForm"], dir.At("start.form"));
  // Two pages in a row each get a new component loaded from the same start form.
  for (int page = 0; page < 2; ++page) {
    const Reply r = Create({{"startForm", true}});
    ASSERT_EQ(r.status, 201) << r.text;
    EXPECT_EQ(Value(r, "Name"), "Start");
    EXPECT_EQ(Value(r, "Expression"), "x+");
  }
}

TEST_F(DesignerTest, DesignerDoesNotStartWithoutItsPackageOrWithABadForm) {
  TempTree dir;
  dir.Write("bad.form", "object A: RegularExpression\n  Nope = 1\nend\n");
  struct Case {
    std::string package;
    std::optional<std::string> form;
    const char* says;
  };
  // A package that cannot be loaded, a missing form, a directory, a file that never ends
  // (/dev/zero) and a form with an unknown property.
  for (const Case& c :
       {Case{"/nonexistent/libregexcomponent.so", std::nullopt, "cannot load the package"},
        Case{REGEXCOMPONENT_LIBRARY, dir.At("missing.form"), "cannot read"},
        Case{REGEXCOMPONENT_LIBRARY, dir.path().string(), "cannot read"},
        Case{REGEXCOMPONENT_LIBRARY, "/dev/zero", "larger than 4096 bytes"},
        Case{REGEXCOMPONENT_LIBRARY, dir.At("bad.form"), "line 2: unknown property 'Nope'"}}) {
    DesignerOptions options = options_;
    options.packagePath = c.package;
    options.form = c.form;
    try {
      // The constructor must throw. Reaching the next line means the server was built.
      DesignerServer server(options);
      ADD_FAILURE() << "started with " << c.package;
    } catch (const DesignerError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

TEST(RxcDesigner, ExitsWithStatusTwoWhenItCannotStart) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  // 65536 is past the largest TCP port, and "http" is not a number. Both are rejected as --port
  // values.
  for (const Case& c : {Case{{"designer", "--port", "65536"}, "--port"},
                        Case{{"designer", "--port", "http"}, "--port"},
                        Case{{"designer", "--form", "/nonexistent/start.form"}, "cannot read"}}) {
    const testing::RxcResult run = testing::RunRxc(c.args);
    EXPECT_EQ(run.status, 2) << c.args.back();
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

TEST_F(DesignerTest, PortInUseIsReportedNotServed) {
  DesignerOptions options = options_;
  options.port = static_cast<unsigned>(port_);
  // Building a second server on the same port succeeds; only Start fails, and the first server
  // keeps serving.
  DesignerServer second(options);
  try {
    second.Start();
    ADD_FAILURE() << "a second server listens on " << port_;
  } catch (const DesignerError& e) {
    EXPECT_NE(std::string(e.what()).find("cannot listen on 127.0.0.1:" + std::to_string(port_)),
              std::string::npos)
        << e.what();
  }
  EXPECT_TRUE(StillServing());
}

// --- Pages: one component each, a fixed number of them, idle ones freed.

TEST_F(DesignerTest, DeletedComponentIsGone) {
  const std::string id = NewComponent();
  // A delete answers 204 with no body. Afterwards each route for that id gives 404.
  EXPECT_EQ(Send("DELETE", "/api/components/" + id).status, 204);
  for (const char* method : {"GET", "DELETE"}) {
    const Reply r = Send(method, "/api/components/" + id);
    EXPECT_EQ(r.status, 404) << method;
    EXPECT_NE(r.Error().find("no component " + id), std::string::npos);
  }
  EXPECT_EQ(Run(id).status, 404);
  EXPECT_EQ(Write(id, {{"Expression", "a"}}).status, 404);
  EXPECT_EQ(Send("GET", "/api/components/" + id + "/form").status, 404);
}

TEST_F(DesignerTest, AtMostTheLimitLiveAndIdleOnesAreFreed) {
  // The first component is made at 0 s, and the second and third at 30 s.
  const std::string first = NewComponent();
  Advance(30s);
  const std::string second = NewComponent();
  const std::string third = NewComponent();
  // Three are live, the limit, so a fourth page is refused with 503.
  const Reply full = Create({{"class", "RegularExpression"}});
  EXPECT_EQ(full.status, 503);
  EXPECT_NE(full.Error().find("3 designer pages hold a component"), std::string::npos);
  // A page that makes a new component frees its old one.
  const Reply replaced = Create({{"class", "RegularExpression"}, {"replaces", third}});
  ASSERT_EQ(replaced.status, 201) << replaced.text;
  EXPECT_EQ(Send("GET", "/api/components/" + third).status, 404);
  // The first has been idle for 60 s: the next request frees it.
  Advance(30s);
  EXPECT_EQ(Send("GET", "/api/components/" + second).status, 200);
  EXPECT_EQ(Send("GET", "/api/components/" + first).status, 404);
  EXPECT_EQ(Create({{"class", "RegularExpression"}}).status, 201);
}

// --- Who may ask.

struct Refusal {
  const char* name;
  // PORT in a value stands for the designer's port, which is known only once the test runs.
  httplib::Headers headers;  // the Host of the designer unless given
  const char* says;
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class RefusalTest : public DesignerTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusalTest, RequestFromElsewhereIsRefusedBeforeItDoesAnything) {
  const Refusal& c = GetParam();
  httplib::Headers headers = c.headers;
  // Puts the real port in place of PORT in each header value.
  for (auto& [name, value] : headers) {
    const std::string placeholder = "PORT";
    const std::size_t at = value.find(placeholder);
    if (at != std::string::npos) value.replace(at, placeholder.size(), std::to_string(port_));
  }
  // Four refused creates, more than the three-component limit. The three creates that follow must
  // still succeed, which proves no refused request made a component.
  for (int i = 0; i < 4; ++i) {  // more than the components the designer keeps
    const Reply r = Send("POST", "/api/components", R"({"class":"RegularExpression"})", headers);
    EXPECT_EQ(r.status, 403) << r.text;
    EXPECT_NE(r.Error().find(c.says), std::string::npos) << r.text;
  }
  // The page itself is refused under the same headers.
  EXPECT_EQ(Send("GET", "/", "", headers).status, 403);
  for (int i = 0; i < 3; ++i) NewComponent();  // none of the refused made one
}

INSTANTIATE_TEST_SUITE_P(
    Designer, RefusalTest,
    ::testing::Values(
        Refusal{"OtherHost", {{"Host", "attacker.example:PORT"}}, "not for 'attacker.example"},
        Refusal{"LocalhostByName", {{"Host", "localhost:PORT"}}, "answers requests for 127.0.0.1"},
        Refusal{"OtherPort", {{"Host", "127.0.0.1:1"}}, "not for '127.0.0.1:1'"},
        Refusal{"OtherOrigin", {{"Origin", "http://attacker.example"}}, "does not come from"},
        Refusal{"NullOrigin", {{"Origin", "null"}}, "does not come from"},
        Refusal{"OriginOfAnotherPort", {{"Origin", "http://127.0.0.1:1"}}, "does not come from"},
        Refusal{"CrossSite", {{"Sec-Fetch-Site", "cross-site"}}, "a cross-site request"},
        Refusal{"SameSiteOtherPort", {{"Sec-Fetch-Site", "same-site"}}, "a same-site request"}),
    [](const auto& info) { return info.param.name; });

TEST_F(DesignerTest, RequestFromTheDesignersOwnPageIsServed) {
  // A request from the designer's own page carries its exact origin and same-origin.
  const httplib::Headers page = {{"Origin", "http://127.0.0.1:" + std::to_string(port_)},
                                 {"Sec-Fetch-Site", "same-origin"}};
  EXPECT_EQ(Send("POST", "/api/components", R"({"class":"RegularExpression"})", page).status, 201);
  // Sec-Fetch-Site: none is what a typed address sends, and it is served.
  EXPECT_EQ(Send("GET", "/", "", {{"Sec-Fetch-Site", "none"}}).status, 200);  // typed address
}

// --- Bad requests of every other kind.

TEST_F(DesignerTest, HugeBodyUnknownRoutesAndMethodsGetAReason) {
  // 5000 bytes is over the 4096-byte body limit, so the answer is 413, whatever the body holds.
  const Reply huge = Send("POST", "/api/components", std::string(5000, ' '));
  EXPECT_EQ(huge.status, 413);
  EXPECT_NE(huge.Error().find("larger than 4096 bytes"), std::string::npos) << huge.text;
  const Reply route = Send("GET", "/api/nothing");
  EXPECT_EQ(route.status, 404);
  EXPECT_EQ(route.Error(), "no route for GET /api/nothing");
  // /api/designer has no POST, and a route with the wrong method is also answered 404.
  EXPECT_EQ(Send("POST", "/api/designer", "{}").status, 404);
  EXPECT_TRUE(StillServing());
}

// --- Threads: each page's component behind its own lock.

TEST_F(DesignerTest, PagesOnManyThreadsEachSeeOnlyTheirOwnComponent) {
  constexpr int kPages = 3;
  constexpr int kRounds = 20;
  std::vector<std::string> ids;
  ids.reserve(kPages);
  for (int p = 0; p < kPages; ++p) ids.push_back(NewComponent());
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  // Two threads per page, so requests for the same component meet as well as requests for
  // different ones.
  threads.reserve(std::size_t{2} * kPages);
  // Two threads per page, so that requests for one component also meet.
  for (int t = 0; t < 2 * kPages; ++t) {
    threads.emplace_back([&, t] {
      const std::string& id = ids[static_cast<std::size_t>(t % kPages)];
      // Page 0 writes "a", page 1 "aa" and page 2 "aaa", so a run that counted another page's text
      // shows up as a wrong count.
      const std::string text(static_cast<std::size_t>(t % kPages + 1), 'a');
      for (int round = 0; round < kRounds; ++round) {
        const Reply r =
            Send("POST", "/api/components/" + id + "/run", R"({"operations":["grep"]})");
        if (Write(id, {{"Expression", "a"}, {"StringToMatch", text}}).status != 200) ++wrong;
        // Both threads of a page write the same text, so any run sees it or
        // the text before the first write.
        const Json count = r.json["grep"]["count"];
        // A count of 0 comes from the text before any write. Any count other than 0 or the page's
        // own length means two pages' components were mixed.
        if (r.status != 200 || (count != 0 && count != static_cast<int>(text.size()))) ++wrong;
      }
    });
  }
  // All threads are joined before the test reads wrong, so every failure is counted.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace rxc::designer
