// Bytes allocated during a Grep whose handler reads only the match. This
// program replaces the global operator new to count every allocation, which
// is why it is a program of its own.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include <RegexComponent/RegularExpressionCustom.h>

namespace {

std::atomic<std::size_t> g_allocatedBytes{0};

}  // namespace

void* operator new(std::size_t size) {
  g_allocatedBytes.fetch_add(size, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace RegexComponent {
namespace {

constexpr std::size_t kMebibyte = std::size_t{1} << 20;

// Lines of about 55 bytes, each with one match of "id=[0-9]+".
std::string Lines(std::size_t bytes) {
  std::string text;
  text.reserve(bytes + 64);
  for (unsigned line = 0; text.size() < bytes; ++line) {
    text += "some ordinary words before the key id=" + std::to_string(line) + " and after it\n";
  }
  return text;
}

struct Reader {
  bool readSuffix = false;
  std::size_t seen = 0;
  void OnGrep(TObject*, const CPPStringArray& parts, unsigned lineIndex, unsigned, bool&) {
    seen += parts[0].size() + lineIndex;
    if (readSuffix) seen += parts.back().size();
  }
};

struct GrepCost {
  unsigned matches = 0;
  double bytes = 0;  // allocated during the Grep call
};

GrepCost MeasureGrep(const std::string& text, bool readSuffix) {
  RegularExpressionCustom component(nullptr);
  Reader reader;
  reader.readSuffix = readSuffix;
  component.SetExpression("id=[0-9]+");
  component.SetStringToMatch(text.c_str());
  component.OnGrepping = GreppingEvent::Bind<&Reader::OnGrep>(&reader);
  const std::size_t before = g_allocatedBytes.load();
  GrepCost cost;
  cost.matches = component.Grep();
  cost.bytes = static_cast<double>(g_allocatedBytes.load() - before);
  return cost;
}

// Reading the suffix copies the rest of the text at every event: the counter
// sees those copies, so it would see any other per-event copy too.
TEST(GrepAllocations, TheCounterSeesTheCopiesOfPartsThatAreRead) {
  const std::string text = Lines(64 * 1024);
  const GrepCost cost = MeasureGrep(text, true);
  ASSERT_GT(cost.matches, 1000u);
  // The suffixes alone: on average half the text per match.
  EXPECT_GT(cost.bytes, 0.4 * static_cast<double>(text.size()) * cost.matches);
}

// Sixteen times the text and sixteen times the matches: the bytes allocated
// grow by a small amount per match at most, not with matches times the text.
TEST(GrepAllocations, GrowOnlyWithTheMatchesWhenOnlyTheMatchIsRead) {
  const GrepCost small = MeasureGrep(Lines(kMebibyte), false);
  const GrepCost large = MeasureGrep(Lines(16 * kMebibyte), false);
  ASSERT_GT(small.matches, 10000u);
  ASSERT_NEAR(static_cast<double>(large.matches) / small.matches, 16.0, 0.5);
  const double perMatch = (large.bytes - small.bytes) / (large.matches - small.matches);
  const double fixed = small.bytes - perMatch * small.matches;
  EXPECT_LE(perMatch, 16.0) << "bytes per match; 1 MiB: " << small.bytes
                            << " bytes, 16 MiB: " << large.bytes;
  EXPECT_LE(fixed, 64.0 * 1024) << "bytes whatever the size of the text";
}

}  // namespace
}  // namespace RegexComponent
