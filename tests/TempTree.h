#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

// A private directory tree for one test, removed with everything in it when
// the object goes.
class TempTree {
 public:
  // The tree is made in `base`, by default the system's temporary directory.
  explicit TempTree(const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
    std::string name = (base / "rxtree-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    // Canonical, so that the name matches what /proc reports for mapped files.
    root_ = std::filesystem::canonical(name).string();
  }
  ~TempTree() {
    std::error_code ignored;
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(root_, ignored);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  std::filesystem::path path() const { return root_; }

  // A place for trees of many thousands of directories: /dev/shm where there
  // is one, as removing them from a disk mounted with online discard can
  // take a minute; else the system's temporary directory.
  static std::filesystem::path InMemoryBase() {
    return ::access("/dev/shm", W_OK | X_OK) == 0 ? std::filesystem::path("/dev/shm")
                                                  : std::filesystem::temp_directory_path();
  }

  // Returns the absolute name of `relative` inside the tree.
  std::string At(const std::string& relative) const { return root_ + "/" + relative; }

  // Creates the file `relative`, and its directories, holding `bytes`.
  void Write(const std::string& relative, const std::string& bytes) const {
    std::filesystem::create_directories(std::filesystem::path(At(relative)).parent_path());
    std::ofstream(At(relative), std::ios::binary) << bytes;
  }

  void MakeDirectory(const std::string& relative) const {
    std::filesystem::create_directories(At(relative));
  }

  void Symlink(const std::string& target, const std::string& relative) const {
    std::filesystem::create_symlink(target, At(relative));
  }

  // Lets other users into the root, which mkdtemp makes private (see
  // tests/Unprivileged.h).
  void OpenToOthers() const {
    using std::filesystem::perms;
    std::filesystem::permissions(root_, perms::owner_all | perms::group_read | perms::group_exec |
                                            perms::others_read | perms::others_exec);
  }

  // Drops the root prefix from reported names so that tables stay readable;
  // a name without the prefix is kept whole and fails the comparison.
  std::string Relative(const std::string& reported) const {
    const std::string prefix = root_ + "/";
    return reported.compare(0, prefix.size(), prefix) == 0 ? reported.substr(prefix.size())
                                                           : reported;
  }

 protected:
  std::string root_;
};
