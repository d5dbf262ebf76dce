#include "tools/rxc/Progress.h"

#include <ostream>

#include "tools/rxc/Lines.h"

namespace rxc {
namespace {

constexpr const char* kEraseLine = "\r\x1b[K";
constexpr std::chrono::milliseconds kRedrawInterval(100);

std::string Counted(unsigned long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string Folder(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : file.substr(0, slash);
}

// Cuts `text` to at most `columns` - 1 bytes, at the start of a UTF-8
// character, so that the cursor stays on the line.
std::string Fitted(std::string text, std::size_t columns) {
  const std::size_t limit = columns > 1 ? columns - 1 : 0;
  if (text.size() <= limit) return text;
  std::size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
  return text;
}

}  // namespace

std::string ProgressText(const std::string& spec, bool grep, const WalkCount& count) {
  std::string text = "rxc: searching " + Visible(spec);
  if (count.searched == 0 && count.lastFile.empty()) return text + " ...";
  text += ": " + Counted(count.searched, "file", "files") + " searched, " +
          (grep ? Counted(count.matches, "match", "matches")
                : std::to_string(count.matches) + " found") +
          " so far";
  if (count.lastFile.empty()) return text;
  return text + ", in " + Visible(Folder(count.lastFile));
}

void Progress::Show(const std::string& text) {
  err_ << kEraseLine << Fitted(text, columns_) << std::flush;
  shown_ = true;
  drawn_ = std::chrono::steady_clock::now();
}

bool Progress::Due() const { return std::chrono::steady_clock::now() - drawn_ >= kRedrawInterval; }

void Progress::Erase() {
  if (!shown_) return;
  err_ << kEraseLine << std::flush;
  shown_ = false;
}

}  // namespace rxc
