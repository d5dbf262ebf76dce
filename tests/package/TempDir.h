#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

// A fresh directory for the running test, removed with everything in it when
// the object goes out of scope.
class TempDir {
 public:
  TempDir() : path_(std::filesystem::temp_directory_path() / ("rxc-" + UniqueSuffix())) {
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  // Test name plus this object's address: unique among tests that run at once.
  std::string UniqueSuffix() const {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    return std::string(test->test_suite_name()) + "-" + test->name() + "-" +
           std::to_string(reinterpret_cast<std::uintptr_t>(this));
  }

  std::filesystem::path path_;
};
