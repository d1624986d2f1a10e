// A directory of its own for a benchmark that writes files, removed afterwards.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "web/files.h"

namespace plexaro {

class BenchTempDir {
 public:
  BenchTempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "plexaro-bench-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~BenchTempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  BenchTempDir(const BenchTempDir&) = delete;
  BenchTempDir& operator=(const BenchTempDir&) = delete;

  // A path inside the directory, as GBK text.
  Text File(const Text& name) const { return TextPath(path_) + "/" + name; }

 private:
  std::string path_;
};

}  // namespace plexaro
