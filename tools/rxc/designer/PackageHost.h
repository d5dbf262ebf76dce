#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include <RegexComponent/framework/Registry.h>

namespace rxc::designer {

// The package could not be loaded as a designer loads it; what() says why.
class PackageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The component package as a designer host holds it: loaded with dlopen, its
// Initialize run and both Register functions called, so that its classes sit
// on the palette; Finalize runs and the library is closed on destruction.
// Not copyable.
class PackageHost {
 public:
  // Loads the package library at `path`. Throws PackageError when it cannot
  // be loaded or lacks one of the exports a designer calls.
  explicit PackageHost(const std::string& path);
  ~PackageHost();
  PackageHost(const PackageHost&) = delete;
  PackageHost& operator=(const PackageHost&) = delete;

  const std::string& Path() const { return path_; }
  // Returns the palette as the package's registration left it, copied once
  // the package had registered its classes.
  const Framework::Palette& Palette() const { return palette_; }

 private:
  struct LibraryCloser {
    void operator()(void* handle) const;
  };

  std::string path_;
  std::unique_ptr<void, LibraryCloser> library_;
  void (*finalize_)() = nullptr;
  Framework::Palette palette_;
};

}  // namespace rxc::designer
