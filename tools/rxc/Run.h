#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace rxc {

// Runs the command line `args` (without the program name) and returns the
// exit status: 0 when the operation found something, 1 when it found nothing,
// 2 for a usage error, unreadable input, an expression that does not compile
// or an exception from the engine. `in` is read only by operations that need
// a subject text and were given none.
int Run(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
        std::ostream& err, bool outIsTerminal, bool errIsTerminal);

}  // namespace rxc
