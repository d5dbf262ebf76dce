// Differential fuzzing of the literal prefilter: the subject-text operations
// must show exactly the same with it as without it (see
// PrefilterDifferential.h for the input layout and what is compared).
//
// When libFuzzer only replays inputs (-runs=0, as CI does with the committed
// corpus), the run also fails unless the prefilter skipped a whole text and
// skipped stretches inside a text at least once: the seeds are there to make
// it do both, so a prefilter that silently stopped working fails the replay.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <RegexComponent/internal/prefilter/PrefilteredCalls.h>

#include "PrefilterDifferential.h"

namespace {

bool g_replaying = false;
RegexComponent::internal::PrefilterCounters g_saved;  // totals of the runs with the prefilter on

void CheckTheReplaySkipped() {
  if (!g_replaying) return;
  std::fprintf(stderr, "prefilter over the replayed inputs: %llu texts skipped, %llu stretches\n",
               g_saved.textsSkipped, g_saved.stretches);
  if (g_saved.textsSkipped == 0 || g_saved.stretches == 0) {
    std::fprintf(stderr,
                 "the prefilter skipped no whole text or no stretch: seeds not exercised\n");
    std::_Exit(1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  for (int i = 1; i < *argc; ++i) {
    if (std::strcmp((*argv)[i], "-runs=0") == 0) g_replaying = true;
  }
  std::atexit(CheckTheReplaySkipped);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace differential = prefilter_differential;
  differential::Input in;
  if (!differential::Parse(data, size, in)) return 0;
  RegexComponent::internal::PrefilterCounters& counters =
      RegexComponent::internal::PrefilterCountersOfThisThread();
  const RegexComponent::internal::PrefilterCounters before = counters;
  const auto on = differential::RunAll(in, true);
  g_saved.textsSkipped += counters.textsSkipped - before.textsSkipped;
  g_saved.stretches += counters.stretches - before.stretches;
  const auto off = differential::RunAll(in, false);
  if (const char* operation = differential::FirstDifference(on, off)) {
    std::fprintf(stderr, "%s differs with the prefilter on\n", operation);
    std::abort();
  }
  return 0;
}
