/*
 * Claims a randomly named folder for one test and deletes it when the object goes.
 */
#include "temp_dir.h"

#include <random>
#include <stdexcept>
#include <system_error>

namespace tondoreel::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = fs::temp_directory_path() / ("tondoreel-test-" + std::to_string(rd()));
        // Returns false when the folder already exists, so another number is tried rather than
        // sharing it.
        if (fs::create_directory(candidate)) {
            _path = candidate;
            return;
        }
    }
    throw std::runtime_error("Could not create a temporary folder");
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(_path, ignored);
}

}  // namespace tondoreel::testing
