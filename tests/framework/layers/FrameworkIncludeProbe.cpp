// Compiled by the layering tests with the framework's include roots only. The
// framework lies below the component, so the component's header must not be
// found; the framework's own header must be.
#include <RegexComponent/framework/Component.h>
#ifndef LAYER_PROBE_CONTROL
#include <RegexComponent/RegularExpressionCustom.h>
#endif

namespace {
[[maybe_unused]] const Framework::TComponent* probe = nullptr;
}  // namespace
