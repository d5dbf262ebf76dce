/*
 * Keeps the live designer pages in a map keyed by random hexadecimal ids, with each entry holding
 * a shared Page and the time a request last named it. Add and Find both take the clock once under
 * the mutex and sweep idle entries before they act, so an expired page is gone before anyone can
 * reach it. Remove, Clear and Size do not sweep, so Size can still count pages that are past their
 * idle timeout.
 */
#include "tools/rxc/designer/PageTable.h"

#include <random>

namespace rxc::designer {

PageTable::PageTable(const Limits& limits, Clock clock)
    : limits_(limits), clock_(std::move(clock)) {}

std::string PageTable::NewId() {
  // Unguessable, so that only the page that created a component can name it.
  static std::random_device source;  // used under the table's lock
  static const char kHex[] = "0123456789abcdef";
  std::string id;
  // Each 32-bit word gives eight hex digits, lowest nibble first, so four words fill the 32
  // characters; for example, a word of 0x1a yields "a1000000".
  while (id.size() < 32) {
    const unsigned word = source();
    for (int shift = 0; shift < 32 && id.size() < 32; shift += 4) id += kHex[(word >> shift) & 0xF];
  }
  return id;
}

void PageTable::FreeIdle(std::chrono::steady_clock::time_point now) {
  for (auto it = pages_.begin(); it != pages_.end();) {
    // erase returns the iterator after the erased entry, which keeps the loop valid while it
    // removes entries in place.
    it = now - it->second.lastUsed >= limits_.idleTimeout ? pages_.erase(it) : std::next(it);
  }
}

std::string PageTable::Add(std::unique_ptr<DesignedComponent> component,
                           const std::string& replaces) {
  // The Page is built before the mutex is taken, so the table is not locked while the component is
  // wrapped.
  auto page = std::make_shared<Page>(std::move(component));
  const std::lock_guard<std::mutex> guard(mutex_);
  const auto now = clock_();
  // The replaced page is freed before the sweep and the capacity check, so a browser page that
  // reloads frees its own slot. With maxComponents 4 and four pages held, naming one of them in
  // `replaces` leaves three, and the new page is admitted.
  if (!replaces.empty()) pages_.erase(replaces);
  FreeIdle(now);
  if (pages_.size() >= limits_.maxComponents) {
    throw RequestError(503, std::to_string(pages_.size()) +
                                " designer pages hold a component already, the most the designer "
                                "keeps; close one, or wait until one has been idle for " +
                                std::to_string(limits_.idleTimeout.count() / 1000) + " s");
  }
  std::string id = NewId();
  while (pages_.count(id) != 0) id = NewId();
  pages_[id] = Entry{std::move(page), now};
  return id;
}

std::shared_ptr<Page> PageTable::Find(const std::string& id) {
  const std::lock_guard<std::mutex> guard(mutex_);
  const auto now = clock_();
  FreeIdle(now);
  const auto found = pages_.find(id);
  if (found == pages_.end()) return nullptr;
  // Finding a page resets its idle clock, so each request keeps its page alive.
  found->second.lastUsed = now;
  return found->second.page;
}

bool PageTable::Remove(const std::string& id) {
  std::shared_ptr<Page> freed;  // released after the table's lock
  const std::lock_guard<std::mutex> guard(mutex_);
  const auto found = pages_.find(id);
  if (found == pages_.end()) return false;
  // `freed` is declared before the guard and is destroyed after it, so the Page is dropped only
  // once the mutex is unlocked.
  freed = std::move(found->second.page);
  pages_.erase(found);
  return true;
}

void PageTable::Clear() {
  const std::lock_guard<std::mutex> guard(mutex_);
  pages_.clear();
}

std::size_t PageTable::Size() {
  const std::lock_guard<std::mutex> guard(mutex_);
  return pages_.size();
}

}  // namespace rxc::designer
