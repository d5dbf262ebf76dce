#pragma once

#include <iosfwd>
#include <string>

#include "tools/rxc/CommandLine.h"

// The operations that work on the package itself rather than on one
// component: palette and resources list what it holds, designer serves the
// designer page for it.

namespace rxc {

// Returns the path of the package library that rxc loads for the designer
// operations: the one installed next to rxc's own install directory if
// present, else the one of the build tree rxc was built in.
std::string PackageLibraryPath();

// Loads the package as a designer does (dlopen, Initialize, both Register
// functions) and lists each palette page with its classes and their published
// properties. Returns 0 when a class was listed, 1 when none, 2 when the
// package cannot be loaded.
int ListPalette(bool json, std::ostream& out, std::ostream& err);

// Lists the package's resources (type, name, size); with --export DIR also
// writes the palette images as .bmp files there. Returns 0, or 2 when an
// image cannot be written.
int ListResources(const CommandLine& line, std::ostream& out, std::ostream& err);

// Serves the designer page for the package (see designer/Designer.h) on
// --port, with --form as every new page's component, until SIGINT or
// SIGTERM. Returns 0 after a clean stop, 2 when it cannot start.
int RunDesigner(const CommandLine& line, std::ostream& out, std::ostream& err);

}  // namespace rxc
