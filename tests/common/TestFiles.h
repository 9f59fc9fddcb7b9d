// Real files for the tests: a fresh folder under the system's temporary folder for one test,
// removed with everything in it when the test ends, and whole files written and read as bytes.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>

class TempDir {
public:
    TempDir() {
        // A name nobody else holds: create_directory answers false when it exists already.
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            char name[32];
            std::snprintf(name, sizeof name, "quellun-test-%08x", static_cast<unsigned>(random()));
            const std::filesystem::path path = base / name;
            if (std::filesystem::create_directory(path)) {
                std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::replace);
                FPath = path.string();
                return;
            }
        }
        throw std::runtime_error("no temporary folder could be made");
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    // The folder itself, without a trailing separator.
    const std::string &Path() const { return FPath; }
    // A name inside the folder, joined with the system's own separator ("/" or "\\").
    std::string operator/(const std::string &name) const {
        return FPath + static_cast<char>(std::filesystem::path::preferred_separator) + name;
    }

private:
    std::string FPath;
};

// Writes `content` as the whole file, replacing what was there. A fixture that cannot be
// written fails the test at once.
inline void WriteFile(const std::filesystem::path &path, const std::string &content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out.good())
        throw std::runtime_error("cannot write " + path.string());
}

// The whole file's bytes; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
