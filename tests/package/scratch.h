// A folder of a test's own for the packages it writes, removed with everything in it when the test
// ends, whatever it left there.
#pragma once

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

namespace zrk::testing {

class Scratch {
  public:
    Scratch() {
        static std::atomic<int> count{0};
        path_ = std::filesystem::temp_directory_path() /
                ("zrk-package-" + std::to_string(std::random_device{}()) + "-" + std::to_string(++count));
        std::filesystem::create_directories(path_);
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    // What the folder holds, sorted: a write that leaves nothing behind leaves nothing here.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(path_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    std::filesystem::path path_;
};

}  // namespace zrk::testing
