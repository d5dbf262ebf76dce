#pragma once

#include <RegexComponent/framework/Resources.h>

// The package's own resources: its palette images and icon, its description,
// options, version and package information. The load hook hands this table
// to the framework's resource loader (Framework::FindResource and the rest).
namespace Regularexpressioncomponents {

// Returns the package's resource table, built on the first call from the
// compact data in Resources.cpp; it lasts until the library is unloaded.
const Framework::ResourceTable& Resources();

}  // namespace Regularexpressioncomponents
