// What README.md and the pages of docs/ tell a newcomer to run or open exists as written: every
// script, program and file that their commands (indented or fenced blocks) name, and every path
// of the tree or page of docs/ their text names. Paths below `build/` are looked for in this
// build's own folder, whatever its name.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSource = HALVORN_SOURCE_DIR;
const fs::path kBuild = fs::path(HALVORN_TEST_TMP).parent_path();

std::string readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<fs::path> documents() {
    std::vector<fs::path> pages{kSource / "README.md"};
    for (const auto& entry : fs::directory_iterator(kSource / "docs"))
        if (entry.path().extension() == ".md") pages.push_back(entry.path());
    std::sort(pages.begin(), pages.end());
    return pages;
}

// The lines of a page's command blocks: indented by four blanks after a blank line, or fenced.
std::vector<std::string> commandLines(const std::string& page) {
    std::vector<std::string> lines;
    std::istringstream in(page);
    std::string line;
    bool fenced = false, indented = false, blankBefore = true;
    while (std::getline(in, line)) {
        if (line.rfind("```", 0) == 0) {
            fenced = !fenced;
            continue;
        }
        const bool blank = line.find_first_not_of(' ') == std::string::npos;
        if (fenced) {
            lines.push_back(line);
        } else if (line.rfind("    ", 0) == 0 && (indented || blankBefore)) {
            indented = true;
            lines.push_back(line);
        } else if (!blank) {
            indented = false;
        }
        blankBefore = blank;
    }
    return lines;
}

// A word of a command that names a file of the tree or of the build: it has a `/`, starts
// with a folder of the tree or with `build/`, and holds no placeholder or pattern.
bool namesAFile(const std::string& word) {
    static const std::regex path(R"(^(\./)?(build|tests|docs|bench|src|common|cmake|\.ci)/[A-Za-z0-9_./-]+$|^\./[A-Za-z0-9_.-]+$)");
    return std::regex_match(word, path);
}

fs::path whereItIs(std::string word) {
    if (word.rfind("./", 0) == 0) word = word.substr(2);
    // Benchmarks are built only where the build asks for them (not in the sanitizer build): a
    // benchmark program is there when its source is.
    if (word.rfind("build/bench/", 0) == 0) return kSource / "bench" / (word.substr(12) + ".cpp");
    if (word.rfind("build/", 0) == 0) return kBuild / word.substr(6);
    return kSource / word;
}

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> found;
    std::istringstream in(line);
    std::string word;
    while (in >> word) {
        if (word[0] == '#') break;  // a comment to the end of the line
        found.push_back(word);
    }
    return found;
}

TEST(ReadmeCommands, EveryProgramScriptAndFileACommandNamesExists) {
    std::set<std::string> checked;
    for (const fs::path& page : documents()) {
        for (const std::string& line : commandLines(readWhole(page))) {
            for (const std::string& word : words(line)) {
                if (!namesAFile(word)) continue;
                checked.insert(word);
                EXPECT_TRUE(fs::exists(whereItIs(word))) << page.filename() << ": `" << line << "` names " << word
                                                         << ", which is not at " << whereItIs(word);
            }
        }
    }
    EXPECT_TRUE(checked.count("./setup.sh")) << "README.md's commands no longer name ./setup.sh";
    EXPECT_TRUE(checked.count("tests/peers/try_wizard.sh")) << "README.md's commands no longer name the main job";
}

TEST(ReadmeCommands, TheScriptsTheCommandsRunMayBeRun) {
    for (const char* script : {"setup.sh", "tests/peers/try_wizard.sh", "docs/make_pictures.sh"}) {
        struct stat info {};
        ASSERT_EQ(::stat((kSource / script).c_str(), &info), 0) << script;
        EXPECT_TRUE(info.st_mode & S_IXUSR) << script << " is not executable";
    }
}

TEST(ReadmeCommands, TheFirstThirtyLinesHoldTheThreeCommands) {
    std::istringstream in(readWhole(kSource / "README.md"));
    std::string head, line;
    for (int count = 0; count < 30 && std::getline(in, line); ++count) head += line + "\n";
    for (const char* command : {"./setup.sh", "tests/peers/try_wizard.sh", "ctest --test-dir build"})
        EXPECT_NE(head.find(command), std::string::npos) << command;
}

TEST(ReadmeCommands, EveryPathAndPageTheTextNamesExists) {
    // In the text: `docs/x.md`, tests/golden/README.md, `src/parser/core` ...
    static const std::regex named(R"((?:^|[\s`(])((?:docs|tests|bench|src|common)/[A-Za-z0-9_./-]*[A-Za-z0-9_])(?=[\s`),:;]|$))");
    for (const fs::path& page : documents()) {
        const std::string text = readWhole(page);
        for (std::sregex_iterator it(text.begin(), text.end(), named), end; it != end; ++it) {
            const std::string path = (*it)[1];
            // A benchmark is named by its program, built from the source of that name.
            const bool benchmark = path.rfind("bench/", 0) == 0 && fs::exists(kSource / (path + ".cpp"));
            EXPECT_TRUE(benchmark || fs::exists(kSource / path))
                << page.filename() << " names " << path << ", which does not exist";
        }
    }
}

TEST(ReadmeCommands, EveryPictureOfThePagesExists) {
    static const std::regex picture(R"(!\[[^\]]*\]\(([^)]+)\))");
    for (const fs::path& page : documents()) {
        const std::string text = readWhole(page);
        for (std::sregex_iterator it(text.begin(), text.end(), picture), end; it != end; ++it)
            EXPECT_TRUE(fs::exists(page.parent_path() / (*it)[1].str())) << page.filename() << ": " << (*it)[1];
    }
}

}  // namespace
