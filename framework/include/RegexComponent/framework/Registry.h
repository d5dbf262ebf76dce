#pragma once

#include <map>
#include <string>
#include <vector>

#include <RegexComponent/framework/AnsiString.h>
#include <RegexComponent/framework/Component.h>

namespace Framework {

// The designer's palette: component classes by page name.
using Palette = std::map<std::string, std::vector<TComponentClass>>;

// Puts classes[0..lastIndex] on `page`. A class already on the page is not
// added twice. Null entries and a negative lastIndex add nothing.
void RegisterComponents(const AnsiString& page, const TComponentClass* classes, int lastIndex);

// Returns a copy of the palette as registered so far in this process, taken
// under the lock that registration holds, so that a designer may list it
// while another thread registers.
Palette RegisteredPalette();

// Empties the palette, as a designer does when it removes the package.
void ClearPalette();

}  // namespace Framework
