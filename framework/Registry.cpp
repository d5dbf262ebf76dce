/*
 * Keeps one process-wide palette that maps page names to the component classes registered on them,
 * with every access under a single mutex.
 */
#include <RegexComponent/framework/Registry.h>

#include <algorithm>
#include <mutex>

namespace Framework {
namespace {

Palette& MutablePalette() {
  static Palette palette;
  return palette;
}

std::mutex& PaletteMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

void RegisterComponents(const AnsiString& page, const TComponentClass* classes, int lastIndex) {
  // lastIndex is inclusive, so lastIndex + 1 classes are read.
  if (classes == nullptr || lastIndex < 0) return;
  std::lock_guard<std::mutex> guard(PaletteMutex());
  // The page is keyed by its text up to the first NUL. It is created even when every class turns
  // out to be null.
  auto& entries = MutablePalette()[page.c_str()];
  for (int i = 0; i <= lastIndex; ++i) {
    // Null classes and classes already on the page are skipped.
    if (classes[i] != nullptr &&
        std::find(entries.begin(), entries.end(), classes[i]) == entries.end()) {
      entries.push_back(classes[i]);
    }
  }
}

Palette RegisteredPalette() {
  std::lock_guard<std::mutex> guard(PaletteMutex());
  return MutablePalette();
}

void ClearPalette() {
  std::lock_guard<std::mutex> guard(PaletteMutex());
  MutablePalette().clear();
}

}  // namespace Framework
