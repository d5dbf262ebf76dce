#include "tools/rxc/Progress.h"

#include <ostream>
#include <stdexcept>
#include <system_error>
#include <utility>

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

Progress::Progress(std::ostream& err, std::size_t columns, std::function<Clock::time_point()> now)
    : err_(err), columns_(columns), now_(std::move(now)) {}

Progress::~Progress() { Erase(Lock()); }

void Progress::Check(const Guard& guard) const {
  if (!guard.owns_lock() || guard.mutex() != &mutex_) {
    throw std::logic_error("the progress line is drawn without its lock");
  }
}

void Progress::Show(const Guard& guard, const std::string& text) {
  Check(guard);
  err_ << kEraseLine << Fitted(text, columns_) << std::flush;
  shown_ = true;
  drawn_ = now_();
}

void Progress::Redraw(const Guard& guard, const std::function<std::string()>& text) {
  Check(guard);
  // The text is made only when it will be drawn.
  if (now_() - drawn_ >= kRedrawInterval) Show(guard, text());
}

void Progress::Erase(const Guard& guard) {
  Check(guard);
  if (!shown_) return;
  err_ << kEraseLine << std::flush;
  shown_ = false;
}

ProgressTicker::ProgressTicker(Progress& progress, std::function<std::string()> text)
    : progress_(progress), text_(std::move(text)) {
  try {
    thread_ = std::thread(&ProgressTicker::Run, this);
  } catch (const std::system_error&) {
    // No thread to spare: the line is drawn at the walk's events alone.
  }
}

ProgressTicker::~ProgressTicker() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void ProgressTicker::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!wake_.wait_for(lock, kRedrawInterval, [this] { return stopping_; })) {
    lock.unlock();
    try {
      progress_.Redraw(progress_.Lock(), text_);
    } catch (const std::exception&) {
      return;  // no memory for the text: the line moves at events from now on
    }
    lock.lock();
  }
}

}  // namespace rxc
