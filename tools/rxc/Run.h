#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

namespace rxc {

// What rxc knows of where its output goes.
struct Terminal {
  bool out = false;          // standard output is a terminal
  bool err = false;          // standard error is a terminal
  bool noColor = false;      // NO_COLOR is set to a non-empty value
  std::size_t columns = 80;  // the width of the terminal on standard error
};

// Runs the command line `args` (without the program name) and returns the
// exit status: 0 when the operation found something, 1 when it found nothing,
// 2 for a usage error, unreadable input, an expression that does not compile
// or an exception from the engine. `in` is read only by operations that need
// a subject text and were given none (or were given the file name "-").
int Run(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
        std::ostream& err, const Terminal& terminal);

}  // namespace rxc
