#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "tools/rxc/designer/DesignedComponent.h"
#include "tools/rxc/designer/Designer.h"

namespace rxc::designer {

// The component of one browser page and the lock it is used under: requests
// are answered on several threads, a component serves one at a time.
struct Page {
  explicit Page(std::unique_ptr<DesignedComponent> c) : component(std::move(c)) {}
  std::mutex lock;
  const std::unique_ptr<DesignedComponent> component;  // used only while `lock` is held
};

// The live pages by id. Holds at most Limits::maxComponents; a page that no
// request has named for Limits::idleTimeout is freed at the next request.
// A request keeps its page alive (shared ownership) until it is answered,
// even when the page is freed meanwhile. Safe to use from any thread.
class PageTable {
 public:
  PageTable(const Limits& limits, Clock clock);

  // Adds a page for `component` and returns its id. Frees the page
  // `replaces` first when it names one (the page that the browser page had
  // before). Throws RequestError (503) when the table is full.
  std::string Add(std::unique_ptr<DesignedComponent> component, const std::string& replaces);
  // Returns the page named `id`, marked as used now, or null.
  std::shared_ptr<Page> Find(const std::string& id);
  // Frees the page named `id`; false when there is none.
  bool Remove(const std::string& id);
  // Frees every page.
  void Clear();
  std::size_t Size();

 private:
  struct Entry {
    std::shared_ptr<Page> page;
    std::chrono::steady_clock::time_point lastUsed;
  };
  void FreeIdle(std::chrono::steady_clock::time_point now);
  std::string NewId();

  const Limits limits_;
  const Clock clock_;
  std::mutex mutex_;
  std::map<std::string, Entry> pages_;
};

}  // namespace rxc::designer
