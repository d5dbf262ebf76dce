#pragma once

// `rxc designer`: a designer host in the browser. It loads the component
// package as a designer does, serves one page on the loopback address, and
// lets that page drive real components: the palette, an object inspector
// whose set ticks go through the property writers, live matches of the
// subject text, and forms saved and opened in the framework's text format.
//
//   rxc::designer::DesignerOptions options;
//   options.packagePath = "/usr/lib/libregexcomponent.so.2";
//   rxc::designer::DesignerServer server(options);
//   const int port = server.Start();   // serving http://127.0.0.1:<port>/
//   ...
//   server.Stop();
//
// Every request is answered on a pool of threads. Each browser page has one
// component of its own behind its own lock; at most Limits::maxComponents
// live at once, and one left idle for Limits::idleTimeout is freed. Requests
// that name another host or come from another site are refused.

#include <chrono>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace rxc::designer {

// What the designer accepts and keeps. The defaults suit a person at a
// browser; tests make them small.
struct Limits {
  // Live components, one per browser page.
  std::size_t maxComponents = 16;
  // A component that no request names for this long is freed.
  std::chrono::milliseconds idleTimeout{30 * 60 * 1000};
  // Any text property but FormatString.
  std::size_t maxTextBytes = 64 * 1024;
  // FormatString: each $' in it can copy the rest of the text for every match.
  std::size_t maxFormatBytes = 1024;
  // A request body.
  std::size_t maxBodyBytes = 1024 * 1024;
  // Events one grep lists; also the most matches a Merge is run for.
  std::size_t maxEvents = 1000;
  // What one Format or Merge may answer, and about what one grep's events may.
  std::size_t maxOutputBytes = 1024 * 1024;
  // The pool of threads that answers requests.
  std::size_t threads = 8;
};

using Clock = std::function<std::chrono::steady_clock::time_point()>;

struct DesignerOptions {
  unsigned port = 0;                // 0 lets the system choose a free port
  std::optional<std::string> form;  // a form file that every new page starts from
  std::string packagePath;          // the package library to load
  Limits limits;
  Clock clock = [] { return std::chrono::steady_clock::now(); };
};

// The designer could not start; what() says why.
class DesignerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The designer's HTTP server. Not copyable; Stop (or destruction) ends the
// serving thread and frees every component before the package is unloaded.
class DesignerServer {
 public:
  // Loads the package and the start form. Throws DesignerError when the
  // package cannot be loaded or the form cannot be read or loaded.
  explicit DesignerServer(DesignerOptions options);
  ~DesignerServer();
  DesignerServer(const DesignerServer&) = delete;
  DesignerServer& operator=(const DesignerServer&) = delete;

  // Listens on 127.0.0.1 and serves on a background thread. Returns the port.
  // Throws DesignerError when the port cannot be bound.
  int Start();
  // Stops listening, waits for the requests being answered, and frees every
  // component. Harmless when not started.
  void Stop();
  // Returns the page's address, e.g. "http://127.0.0.1:8080/"; empty before Start.
  std::string Address() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Runs the designer until SIGINT or SIGTERM: prints the address on `out`,
// serves, and returns 0 after a clean stop; prints the reason on `err` and
// returns 2 when the designer cannot start.
int RunDesigner(const DesignerOptions& options, std::ostream& out, std::ostream& err);

}  // namespace rxc::designer
