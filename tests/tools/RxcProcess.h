#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace rxc::testing {

// What one run of rxc left behind.
struct RxcResult {
  int status = -1;  // exit status; -1 when rxc did not exit normally (a crash)
  std::string out;
  std::string err;
};

// Runs the built rxc with `args`, `input` on standard input and standard
// output and error captured (not terminals). `directory` is the working
// directory, empty for the current one.
RxcResult RunRxc(const std::vector<std::string>& args, const std::string& input = {},
                 const std::string& directory = {});

// As RunRxc, with rxc's address space (RLIMIT_AS) limited to `bytes`: an
// allocation beyond it fails as on a machine without the memory.
RxcResult RunRxcWithAddressSpace(const std::vector<std::string>& args, std::size_t bytes,
                                 const std::string& input = {}, const std::string& directory = {});

// Runs rxc with standard output and standard error on one pseudo-terminal and
// returns what appeared there (in `out`). `environment` holds NAME=VALUE
// entries added to rxc's environment.
RxcResult RunRxcOnTerminal(const std::vector<std::string>& args, const std::string& directory = {},
                           const std::vector<std::string>& environment = {});

// Where a run of RunRxcWithLostOutput sends standard output.
enum class LostOutput {
  FullDisk,    // /dev/full: every write fails with ENOSPC
  Closed,      // no descriptor 1 at all, as after `>&-`
  ReaderGone,  // a pipe whose reading end is closed, with SIGPIPE ignored: EPIPE
};

// Runs rxc with standard output that takes nothing; standard error is
// captured in `err`, `out` stays empty.
RxcResult RunRxcWithLostOutput(const std::vector<std::string>& args, LostOutput how,
                               const std::string& directory = {});

// Returns a new empty directory for one test; the caller removes it.
std::string MakeTempDirectory();

// Returns the lines of `text`, without their line ends.
std::vector<std::string> Lines(const std::string& text);

}  // namespace rxc::testing
