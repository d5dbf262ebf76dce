#include <httplib.h>
#include <signal.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <optional>
#include <ostream>
#include <thread>

#include <RegexComponent/internal/Resources.h>
#include "tools/rxc/designer/DesignedComponent.h"
#include "tools/rxc/designer/Designer.h"
#include "tools/rxc/designer/PackageHost.h"
#include "tools/rxc/designer/PageFiles.h"
#include "tools/rxc/designer/PageTable.h"

namespace rxc::designer {
namespace {

using httplib::Request;
using httplib::Response;

// Capture group 1 is the component id, and the routes below append their suffixes to this path.
// Because of [^/]+, an id never contains a slash.
constexpr char kComponentPath[] = "/api/components/([^/]+)";

// Every answer is valid JSON, whatever bytes an error message quotes.
std::string Dump(const Json& value) {
  // The dump is compact, keeps non-ASCII characters as UTF-8, and puts a replacement character in
  // place of invalid UTF-8 where it would otherwise throw.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void Answer(Response& res, int status, const Json& body) {
  res.status = status;
  res.set_content(Dump(body), "application/json");
}

Json ErrorBody(const std::string& message) {
  Json body = Json::object();
  body["error"] = message;
  return body;
}

std::string MediaType(std::string_view path) {
  const auto endsWith = [&](std::string_view suffix) {
    return path.size() >= suffix.size() && path.substr(path.size() - suffix.size()) == suffix;
  };
  // Only the suffix decides the type, so "/designer.js" is served as text/javascript, and a file
  // with none of these suffixes is served as octet-stream.
  if (endsWith(".html")) return "text/html; charset=utf-8";
  if (endsWith(".css")) return "text/css; charset=utf-8";
  if (endsWith(".js")) return "text/javascript; charset=utf-8";
  return "application/octet-stream";
}

// Returns the request's body as JSON. Throws RequestError (415, 400).
Json JsonBody(const Request& req) {
  const std::string type = req.get_header_value("Content-Type");
  // rfind at position 0 is a prefix test, so "application/json; charset=utf-8" is accepted, while
  // a missing header gives an empty string and a 415.
  if (type.rfind("application/json", 0) != 0) {
    throw RequestError(415, "the body must be application/json, not '" + type + "'");
  }
  try {
    return Json::parse(req.body);
  } catch (const Json::parse_error& e) {
    throw RequestError(400, std::string("malformed JSON: ") + e.what());
  }
}

// Reads a form file of at most `limit` bytes: a start form must fit where an
// opened one does, and a device that never ends must not stop the start.
std::string ReadFormFile(const std::string& path, std::size_t limit) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw DesignerError("cannot read " + path + ": " + std::strerror(errno));
  // The buffer holds one byte more than the limit, so an oversized file shows up without reading
  // all of it. With a limit of 10, a file of 11 or more bytes gives a gcount of 11 and is refused,
  // while a file of exactly 10 bytes passes.
  std::string text(limit + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // Hitting end of file sets only eof and fail, so the check is on bad() alone, which reports a
  // real read error.
  if (in.bad()) throw DesignerError("cannot read " + path);
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > limit) {
    throw DesignerError(path + " is larger than " + std::to_string(limit) +
                        " bytes, more than a form the designer opens");
  }
  return text;
}

}  // namespace

struct DesignerServer::Impl {
  // Members are initialised in the order they are declared, so `options` is set before `package`
  // and `pages` read from it.
  explicit Impl(DesignerOptions o)
      : options(std::move(o)),
        package(LoadPackage(options.packagePath)),
        pages(options.limits, options.clock) {}

  static std::unique_ptr<PackageHost> LoadPackage(const std::string& path) {
    try {
      return std::make_unique<PackageHost>(path);
    } catch (const PackageError& e) {
      // The failure is rethrown as DesignerError so that construction fails the way RunDesigner
      // reports, with status 2.
      throw DesignerError(e.what());
    }
  }

  void LoadStartForm();
  void Routes();
  std::string Refusal(const Request& req) const;
  Json DesignerInfo() const;
  std::unique_ptr<DesignedComponent> NewComponent(const Json& request) const;
  std::shared_ptr<Page> FindPage(const Request& req);

  // Wraps a route so that a refused request gets its status and reason.
  template <typename Route>
  httplib::Server::Handler Api(Route route) {
    // Exceptions other than these three leave the wrapper and reach the exception handler set in
    // the constructor, which answers 500.
    return [route](const Request& req, Response& res) {
      try {
        route(req, res);
      } catch (const RequestError& e) {
        Answer(res, e.Status(), ErrorBody(e.what()));
      } catch (const Json::exception& e) {
        Answer(res, 400, ErrorBody(std::string("a value of the wrong type: ") + e.what()));
      } catch (const std::bad_alloc&) {
        Answer(res, 503, ErrorBody("out of memory"));
      }
    };
  }

  DesignerOptions options;
  std::unique_ptr<PackageHost> package;  // outlives every component
  // The raw text of --form, kept so that each startForm request parses a fresh component from it.
  std::optional<std::string> startForm;
  PageTable pages;
  httplib::Server http;
  std::thread thread;
  // Set by the listening thread when listen_after_bind returns, which lets Start stop waiting even
  // if the accept loop never ran.
  std::atomic<bool> listenEnded{false};
  int port = 0;
  std::string host;    // the Host header the designer answers, "127.0.0.1:<port>"
  std::string origin;  // its page's origin, "http://127.0.0.1:<port>"
};

void DesignerServer::Impl::LoadStartForm() {
  if (!options.form) return;
  // The form is parsed once at startup and the resulting component is discarded, so a bad --form
  // stops the designer before it serves instead of failing later on each request.
  startForm = ReadFormFile(*options.form, options.limits.maxBodyBytes);
  try {
    DesignedComponent::FromForm(*startForm, package->Palette(), options.limits);
  } catch (const RequestError& e) {
    throw DesignerError(*options.form + ": " + e.what());
  }
}

// A web page that the user visits elsewhere must not drive the designer:
// its requests name the designer's address but carry their own Origin (or
// Sec-Fetch-Site), and a rebound DNS name arrives with another Host.
std::string DesignerServer::Impl::Refusal(const Request& req) const {
  const std::string requestHost = req.get_header_value("Host");
  // The comparison is exact, so a request without a Host header, or with "localhost:<port>", is
  // refused as well.
  if (requestHost != host) {
    return "refused: the designer answers requests for " + host + " only, not for '" + requestHost +
           "'";
  }
  if (req.has_header("Origin") && req.get_header_value("Origin") != origin) {
    return "refused: a request from " + req.get_header_value("Origin") +
           " does not come from the designer's page";
  }
  const std::string site = req.get_header_value("Sec-Fetch-Site");
  // An empty value is allowed for clients that do not send this header, and "none" marks a
  // navigation the user started, such as a typed address.
  if (!site.empty() && site != "same-origin" && site != "none") {
    return "refused: a " + site + " request does not come from the designer's page";
  }
  return {};
}

Json DesignerServer::Impl::DesignerInfo() const {
  Json palette = Json::array();
  for (const auto& [pageName, classes] : package->Palette()) {
    Json list = Json::array();
    for (Framework::TComponentClass cls : classes) {
      std::string image = cls->className;
      // The upper-cased class name names the image, so a class "TRegex" is listed with
      // "/palette/TREGEX.bmp", which the palette route below matches.
      for (char& c : image) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      Json entry = Json::object();
      entry["class"] = cls->className;
      entry["unit"] = cls->unitName;
      entry["image"] = "/palette/" + image + ".bmp";
      list.push_back(std::move(entry));
    }
    palette.push_back(Json{{"page", pageName}, {"classes", std::move(list)}});
  }
  Json info = Json::object();
  info["package"] = package->Path();
  info["palette"] = std::move(palette);
  // The value is null when the designer was started without a form, which lets the page know that
  // a startForm request would fail with a 404.
  info["startForm"] = options.form ? Json(*options.form) : Json(nullptr);
  const Limits& l = options.limits;
  info["limits"] = Json{{"maxTextBytes", l.maxTextBytes},     {"maxFormatBytes", l.maxFormatBytes},
                        {"maxBodyBytes", l.maxBodyBytes},     {"maxEvents", l.maxEvents},
                        {"maxOutputBytes", l.maxOutputBytes}, {"maxComponents", l.maxComponents}};
  return info;
}

std::unique_ptr<DesignedComponent> DesignerServer::Impl::NewComponent(const Json& request) const {
  if (!request.is_object()) throw RequestError(400, "the body must be a JSON object");
  // Each key counts once whatever its value, so a body that has both "class" and "form" counts 2,
  // and one with neither counts 0; both are refused.
  const int sources = static_cast<int>(request.contains("class")) +
                      static_cast<int>(request.contains("form")) +
                      static_cast<int>(request.contains("startForm"));
  if (sources != 1) {
    throw RequestError(400,
                       "give one of \"class\" (a palette class), \"form\" (a form text) "
                       "or \"startForm\": true");
  }
  if (request.contains("form")) {
    const std::optional<std::string> text = TextFromJson(request["form"]);
    if (!text) throw RequestError(400, "form takes a string or {\"bytes\":\"<base64>\"}");
    return DesignedComponent::FromForm(*text, package->Palette(), options.limits);
  }
  if (request.contains("startForm")) {
    // Any value other than the JSON boolean true is refused, including false and the string
    // "true".
    if (request["startForm"] != true) throw RequestError(400, "startForm takes true");
    if (!startForm) throw RequestError(404, "the designer was started without --form");
    return DesignedComponent::FromForm(*startForm, package->Palette(), options.limits);
  }
  const Json& name = request["class"];
  const Framework::TMetaClass* cls =
      name.is_string() ? FindPaletteClass(package->Palette(), name.get<std::string>()) : nullptr;
  if (cls == nullptr) throw RequestError(400, "no class " + name.dump() + " on the palette");
  return std::make_unique<DesignedComponent>(*cls, options.limits);
}

std::shared_ptr<Page> DesignerServer::Impl::FindPage(const Request& req) {
  const std::string id = req.matches[1];
  std::shared_ptr<Page> page = pages.Find(id);
  if (!page) {
    throw RequestError(404, "no component " + id + " (it was freed after " +
                                std::to_string(options.limits.idleTimeout.count() / 1000) +
                                " s idle, or the page closed it)");
  }
  return page;
}

void DesignerServer::Impl::Routes() {
  for (const PageFile& file : PageFiles()) {
    // The index is served at "/" instead of "/index.html", and every other file at its own path.
    // Each handler captures its PageFile by value.
    const std::string path = file.path == "/index.html" ? "/" : std::string(file.path);
    http.Get(path, [file](const Request&, Response& res) {
      res.set_content(file.bytes.data(), file.bytes.size(), MediaType(file.path));
    });
  }
  http.Get(R"(/palette/([A-Za-z0-9_]+)\.bmp)", Api([this](const Request& req, Response& res) {
             const std::string name = req.matches[1];
             const Framework::ResourceView dib =
                 Framework::FindResource(Framework::ResourceType::Bitmap, name);
             const std::vector<std::uint8_t> bmp = Framework::BitmapFileFromResource(dib);
             // An empty result stands for both a missing resource and one that cannot be made into
             // a file, and either gives a 404.
             if (bmp.empty()) throw RequestError(404, "the package has no palette image " + name);
             res.set_content(reinterpret_cast<const char*>(bmp.data()), bmp.size(), "image/bmp");
           }));
  http.Get("/api/designer",
           Api([this](const Request&, Response& res) { Answer(res, 200, DesignerInfo()); }));
  http.Post("/api/components", Api([this](const Request& req, Response& res) {
              // The component and its state are built before Add, so if the body is refused or the
              // build fails, the table is left as it was and the `replaces` page is not freed.
              const Json request = JsonBody(req);
              std::unique_ptr<DesignedComponent> component = NewComponent(request);
              Json state = component->State();
              const std::string replaces =
                  request.contains("replaces") && request["replaces"].is_string()
                      ? request["replaces"].get<std::string>()
                      : std::string();
              state["id"] = pages.Add(std::move(component), replaces);
              Answer(res, 201, state);
            }));
  http.Get(kComponentPath, Api([this](const Request& req, Response& res) {
             const std::shared_ptr<Page> page = FindPage(req);
             // The shared_ptr from FindPage keeps the page alive under this lock even if an idle
             // sweep or a delete frees it meanwhile.
             const std::lock_guard<std::mutex> guard(page->lock);
             Json state = page->component->State();
             state["id"] = req.matches[1];
             Answer(res, 200, state);
           }));
  http.Delete(kComponentPath, Api([this](const Request& req, Response& res) {
                // Remove frees the page without taking its lock, so a request that is already
                // working on it finishes on its own reference. When Remove finds nothing, FindPage
                // throws the 404 with its reason.
                if (!pages.Remove(req.matches[1])) FindPage(req);  // says why it is not there
                res.status = 204;
              }));
  http.Put(std::string(kComponentPath) + "/properties",
           Api([this](const Request& req, Response& res) {
             // The body is parsed before the page is looked up, so a bad body is answered 415 or
             // 400 even when the id names no page.
             const Json values = JsonBody(req);
             const std::shared_ptr<Page> page = FindPage(req);
             const std::lock_guard<std::mutex> guard(page->lock);
             page->component->WriteProperties(values);
             Json state = page->component->State();
             state["id"] = req.matches[1];
             Answer(res, 200, state);
           }));
  http.Post(std::string(kComponentPath) + "/run", Api([this](const Request& req, Response& res) {
              const Json request = JsonBody(req);
              const std::shared_ptr<Page> page = FindPage(req);
              const std::lock_guard<std::mutex> guard(page->lock);
              Answer(res, 200, page->component->Run(request));
            }));
  http.Get(std::string(kComponentPath) + "/form", Api([this](const Request& req, Response& res) {
             const std::shared_ptr<Page> page = FindPage(req);
             const std::lock_guard<std::mutex> guard(page->lock);
             const std::string text = page->component->SaveForm();
             std::string name = page->component->Name();
             // A component with an empty name is saved under its class name instead.
             if (name.empty()) name = page->component->Class().className;
             // WriteForm refuses a name that is not an identifier, so it is safe here.
             res.set_header("Content-Disposition", "attachment; filename=\"" + name + ".form\"");
             res.set_content(text, "text/plain; charset=us-ascii");
           }));
}

DesignerServer::DesignerServer(DesignerOptions options)
    : impl_(std::make_unique<Impl>(std::move(options))) {
  impl_->LoadStartForm();
  Impl& d = *impl_;
  // Requests are answered on a pool of limits.threads workers, which is why both the pages and the
  // table carry locks.
  d.http.new_task_queue = [threads = d.options.limits.threads] {
    return new httplib::ThreadPool(threads);
  };
  d.http.set_address_family(AF_INET);
  // SO_REUSEADDR lets the designer restart on its port at once; httplib's
  // default also sets SO_REUSEPORT, which would let a second server on the
  // same port take a share of the page's requests.
  d.http.set_socket_options([](socket_t socket) {
    const int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  // A larger body gets a 413 from httplib, which the error handler below answers in JSON.
  d.http.set_payload_max_length(d.options.limits.maxBodyBytes);
  d.http.set_default_headers({
      {"Cache-Control", "no-store"},
      {"X-Content-Type-Options", "nosniff"},
      {"Referrer-Policy", "no-referrer"},
      {"Content-Security-Policy",
       "default-src 'self'; img-src 'self'; object-src 'none'; frame-ancestors 'none'"},
  });
  // This handler runs before every route, the page files included, so a refused request never
  // reaches a handler.
  d.http.set_pre_routing_handler([&d](const Request& req, Response& res) {
    const std::string refusal = d.Refusal(req);
    if (refusal.empty()) return httplib::Server::HandlerResponse::Unhandled;
    Answer(res, 403, ErrorBody(refusal));
    return httplib::Server::HandlerResponse::Handled;
  });
  // Statuses that httplib answers itself (no route, a body over the limit)
  // get a JSON reason like the designer's own.
  d.http.set_error_handler(
      httplib::Server::HandlerWithResponse([&d](const Request& req, Response& res) {
        // A body that is already set means a route answered with its own JSON reason, so it is
        // left as it is.
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        std::string message = "request refused";
        if (res.status == 404) message = "no route for " + req.method + " " + req.path;
        if (res.status == 413) {
          message =
              "the body is larger than " + std::to_string(d.options.limits.maxBodyBytes) + " bytes";
        }
        Answer(res, res.status, ErrorBody(message));
        return httplib::Server::HandlerResponse::Handled;
      }));
  // This handler catches what the Api wrapper lets through, for example DesignerError or a failure
  // in a route that is not wrapped. A non-standard exception gets only "internal error".
  d.http.set_exception_handler([](const Request&, Response& res, std::exception_ptr error) {
    std::string message = "internal error";
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      message += std::string(": ") + e.what();
    } catch (...) {
    }
    Answer(res, 500, ErrorBody(message));
  });
  d.Routes();
}

DesignerServer::~DesignerServer() { Stop(); }

int DesignerServer::Start() {
  Impl& d = *impl_;
  // While the listening thread runs, another Start returns the port it already has.
  if (d.thread.joinable()) return d.port;
  if (d.options.port > 65535) throw DesignerError("no port " + std::to_string(d.options.port));
  // errno is cleared so that a failed bind reports its own cause and not an older one.
  errno = 0;
  // A port of 0 lets the system choose one, and either branch yields -1 when the bind fails.
  d.port = d.options.port == 0 ? d.http.bind_to_any_port("127.0.0.1")
           : d.http.bind_to_port("127.0.0.1", static_cast<int>(d.options.port))
               ? static_cast<int>(d.options.port)
               : -1;
  if (d.port <= 0) {
    const std::string reason = errno != 0 ? std::strerror(errno) : "bind failed";
    throw DesignerError("cannot listen on 127.0.0.1:" + std::to_string(d.options.port) + ": " +
                        reason);
  }
  d.host = "127.0.0.1:" + std::to_string(d.port);
  d.origin = "http://" + d.host;
  d.listenEnded = false;
  // The thread captures Impl by reference, which holds because the destructor calls Stop and joins
  // the thread before Impl is freed.
  d.thread = std::thread([&d] {
    d.http.listen_after_bind();
    d.listenEnded = true;  // also when it fails at once: Start must not wait forever
  });
  // httplib's stop() does nothing until the accepting loop runs, so a Stop
  // right after Start would wait for a connection that never comes.
  while (!d.listenEnded && !d.http.is_running()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return d.port;
}

void DesignerServer::Stop() {
  Impl& d = *impl_;
  if (!d.thread.joinable()) return;
  d.http.stop();
  d.thread.join();
  // Pages are cleared only after the listening thread has been joined, and while the package is
  // still loaded, since `package` outlives `pages` in Impl.
  d.pages.Clear();
}

std::string DesignerServer::Address() const {
  return impl_->port > 0 ? "http://" + impl_->host + "/" : std::string();
}

int RunDesigner(const DesignerOptions& options, std::ostream& out, std::ostream& err) {
  // The serving threads inherit this mask, so SIGINT and SIGTERM reach only
  // sigwait below and the designer stops in order.
  sigset_t stopSignals;
  sigset_t previous;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // The mask is set before the server's threads exist, because a thread inherits the mask of the
  // thread that creates it.
  pthread_sigmask(SIG_BLOCK, &stopSignals, &previous);
  int status = 0;
  try {
    DesignerServer server(options);
    server.Start();
    out << "rxc designer: serving " << server.Address() << " (Ctrl-C stops it)" << std::endl;
    int signal = 0;
    // The thread blocks here until SIGINT or SIGTERM arrives, and the signal number it receives is
    // not used.
    sigwait(&stopSignals, &signal);
    server.Stop();
  } catch (const DesignerError& e) {
    err << "rxc: " << e.what() << '\n';
    // The previous mask is restored after this, so a caller gets back the signal handling it had
    // before.
    status = 2;
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return status;
}

}  // namespace rxc::designer
