#include "tests/tools/RxcProcess.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace rxc::testing {
namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// rxc's argument vector, built before fork so that the child allocates nothing.
class Argv {
 public:
  explicit Argv(const std::vector<std::string>& args) : strings_(args) {
    strings_.insert(strings_.begin(), RXC_PATH);
    for (std::string& s : strings_) pointers_.push_back(s.data());
    pointers_.push_back(nullptr);
  }
  // Replaces the child process image with rxc; never returns.
  [[noreturn]] void Exec(const std::string& directory) {
    if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(126);
    execv(pointers_[0], pointers_.data());
    _exit(127);
  }

 private:
  std::vector<std::string> strings_;
  std::vector<char*> pointers_;
};

int WaitFor(pid_t pid) {
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
}

}  // namespace

std::string MakeTempDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "rxc-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

namespace {

// RunRxc, with rxc's address space limited to `addressSpace` bytes when it
// is not 0.
RxcResult RunRxcLimited(const std::vector<std::string>& args, const std::string& input,
                        const std::string& directory, std::size_t addressSpace) {
  // Files rather than pipes: nothing can block however much rxc prints.
  const std::string dir = MakeTempDirectory();
  const std::string in = dir + "/in", out = dir + "/out", err = dir + "/err";
  std::ofstream(in, std::ios::binary) << input;
  Argv argv(args);
  const pid_t pid = fork();
  if (pid == 0) {
    const int fdIn = open(in.c_str(), O_RDONLY);
    const int fdOut = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int fdErr = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fdIn < 0 || fdOut < 0 || fdErr < 0) _exit(126);
    dup2(fdIn, 0);
    dup2(fdOut, 1);
    dup2(fdErr, 2);
    if (addressSpace != 0) {
      const rlimit limit{addressSpace, addressSpace};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    }
    argv.Exec(directory);
  }
  RxcResult run;
  run.status = WaitFor(pid);
  run.out = Slurp(out);
  run.err = Slurp(err);
  std::filesystem::remove_all(dir);
  return run;
}

}  // namespace

RxcResult RunRxc(const std::vector<std::string>& args, const std::string& input,
                 const std::string& directory) {
  return RunRxcLimited(args, input, directory, 0);
}

RxcResult RunRxcWithAddressSpace(const std::vector<std::string>& args, std::size_t bytes,
                                 const std::string& input, const std::string& directory) {
  return RunRxcLimited(args, input, directory, bytes);
}

RxcResult RunRxcWithLostOutput(const std::vector<std::string>& args, LostOutput how,
                               const std::string& directory) {
  const std::string dir = MakeTempDirectory();
  const std::string err = dir + "/err";
  int pipeEnds[2] = {-1, -1};
  if (how == LostOutput::ReaderGone) {
    if (pipe(pipeEnds) != 0) throw std::runtime_error("pipe failed");
    close(pipeEnds[0]);  // the reader is gone before rxc writes a byte
  }
  Argv argv(args);
  const pid_t pid = fork();
  if (pid == 0) {
    const int fdIn = open("/dev/null", O_RDONLY);
    const int fdErr = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fdIn < 0 || fdErr < 0) _exit(126);
    dup2(fdIn, 0);
    dup2(fdErr, 2);
    if (how == LostOutput::FullDisk) {
      const int full = open("/dev/full", O_WRONLY);
      if (full < 0) _exit(126);
      dup2(full, 1);
    } else if (how == LostOutput::Closed) {
      close(1);
    } else {
      dup2(pipeEnds[1], 1);
      signal(SIGPIPE, SIG_IGN);  // an ignored signal stays ignored across exec
    }
    argv.Exec(directory);
  }
  if (pipeEnds[1] >= 0) close(pipeEnds[1]);
  RxcResult run;
  run.status = WaitFor(pid);
  run.err = Slurp(err);
  std::filesystem::remove_all(dir);
  return run;
}

RxcResult RunRxcOnTerminal(const std::vector<std::string>& args, const std::string& directory,
                           const std::vector<std::string>& environment) {
  int master = -1;
  Argv argv(args);
  // putenv keeps the pointers: the strings live in this copy, built before fork.
  std::vector<std::string> entries = environment;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) throw std::runtime_error("forkpty failed");
  if (pid == 0) {
    // Standard input stays the terminal; the operations tested take -t or -f.
    // Colour on a terminal must not depend on the environment the tests run in.
    unsetenv("NO_COLOR");
    for (std::string& entry : entries) putenv(entry.data());
    argv.Exec(directory);
  }
  RxcResult run;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n > 0) {
      run.out.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once rxc has exited and closed the terminal
    }
  }
  close(master);
  run.status = WaitFor(pid);
  return run;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();  // terminals add CR
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace rxc::testing
