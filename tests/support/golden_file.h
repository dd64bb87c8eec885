#pragma once

// Golden outputs: what the system gives for a valid input, kept under tests/golden/ and
// compared byte for byte. A run with HALVORN_GOLDEN_UPDATE=1 in its environment writes the
// outputs instead of comparing them; a change of a golden output is then reviewed in the diff
// and committed on purpose, never by accident.
//
// On a difference the test fails naming the golden file and the first line that differs,
// and leaves what it got beside the build's temporary folder (test-tmp/golden-actual/...),
// so `diff` shows the whole change.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace golden {

inline std::filesystem::path root() { return std::filesystem::path(HALVORN_SOURCE_DIR) / "tests" / "golden"; }

inline bool updating() {
    const char* value = std::getenv("HALVORN_GOLDEN_UPDATE");
    return value != nullptr && std::string(value) == "1";
}

inline std::string readWhole(const std::filesystem::path& path, bool* found = nullptr) {
    std::ifstream in(path, std::ios::binary);
    if (found != nullptr) *found = static_cast<bool>(in);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The input file of a golden case (tests/golden/<relative>), read whole.
inline std::string input(const std::string& relative) {
    bool found = false;
    std::string text = readWhole(root() / relative, &found);
    EXPECT_TRUE(found) << "golden input missing: " << (root() / relative).string();
    return text;
}

// Where two texts first differ, as "line N: expected ... got ...".
inline std::string firstDifference(const std::string& expected, const std::string& actual) {
    std::istringstream a(expected), b(actual);
    std::string lineA, lineB;
    for (std::size_t line = 1;; ++line) {
        const bool moreA = static_cast<bool>(std::getline(a, lineA));
        const bool moreB = static_cast<bool>(std::getline(b, lineB));
        if (!moreA && !moreB) return "the same lines, other line ends or a last line break";
        if (!moreA || !moreB || lineA != lineB) {
            std::ostringstream out;
            out << "line " << line << ": expected \"" << (moreA ? lineA.substr(0, 200) : "<end>") << "\", got \""
                << (moreB ? lineB.substr(0, 200) : "<end>") << "\"";
            return out.str();
        }
    }
}

// Compares `actual` with the golden output tests/golden/<relative> (or writes it when updating).
inline void expectMatches(const std::string& relative, const std::string& actual) {
    const std::filesystem::path path = root() / relative;
    if (updating()) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << actual;
        return;
    }
    bool found = false;
    const std::string expected = readWhole(path, &found);
    if (!found) {
        ADD_FAILURE() << "golden output missing: " << path.string()
                      << " (run the test with HALVORN_GOLDEN_UPDATE=1 to record it)";
        return;
    }
    if (expected == actual) return;
    const std::filesystem::path kept = std::filesystem::path(HALVORN_TEST_TMP) / "golden-actual" / relative;
    std::error_code ignored;
    std::filesystem::create_directories(kept.parent_path(), ignored);
    std::ofstream(kept, std::ios::binary | std::ios::trunc) << actual;
    ADD_FAILURE() << "golden output changed: " << path.string() << "\n  " << firstDifference(expected, actual)
                  << "\n  what this build gives: " << kept.string();
}

}  // namespace golden
