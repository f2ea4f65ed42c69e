// A fresh temporary directory for command-line tests, removed with
// everything in it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

// Ties a directory on disk to the object's lifetime, so paths built from it are good only while it
// lives.
class Work_Dir {
 public:
  explicit Work_Dir(const std::string& prefix = "fplan-test") {
    std::string name = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp replaces the X's inside name's own buffer, so path_ is set afterwards.
    if (mkdtemp(name.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed for " << name;
    path_ = name;
  }
  ~Work_Dir() {
    std::error_code ec;
    // With ec, a failed removal doesn't throw out of the destructor.
    std::filesystem::remove_all(path_, ec);
  }
  Work_Dir(const Work_Dir&) = delete;
  Work_Dir& operator=(const Work_Dir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};
