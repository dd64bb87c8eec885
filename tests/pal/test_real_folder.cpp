#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "pal/real_folder.h"
#include "test_folder.h"

namespace {

// A lab of folders and links: a/rel -> ../x/y, a/abs -> <folder>/x/y, loop1 <-> loop2, a folder
// no one but its owner's superuser may search or read (shut, 0000) and one that may be searched
// only (searchOnly, 0111), a 255-byte name twice deep and a name that is no UTF-8.
class RealFolder : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = makeTestFolderWithRegistry("real_folder");
        char* real = ::realpath(m_folder.c_str(), nullptr);
        ASSERT_NE(real, nullptr);
        m_folder = real;
        std::free(real);
        const std::string longName(255, 'n');
        for (const std::string& dir : std::vector<std::string>{"/a", "/a/b", "/a/b/c", "/x", "/x/y", "/shut", "/shut/in", "/searchOnly",
                                       "/searchOnly/in", "/" + longName, "/" + longName + "/" + longName,
                                       std::string("/caf\xE9")})
            ASSERT_EQ(::mkdir((m_folder + dir).c_str(), 0755), 0) << dir;
        ASSERT_EQ(::symlink("../x/y", (m_folder + "/a/rel").c_str()), 0);
        ASSERT_EQ(::symlink((m_folder + "/x/y").c_str(), (m_folder + "/a/abs").c_str()), 0);
        ASSERT_EQ(::symlink("loop2", (m_folder + "/loop1").c_str()), 0);
        ASSERT_EQ(::symlink("loop1", (m_folder + "/loop2").c_str()), 0);
        ASSERT_EQ(::chmod((m_folder + "/shut").c_str(), 0), 0);
        ASSERT_EQ(::chmod((m_folder + "/searchOnly").c_str(), 0111), 0);
    }
    void TearDown() override {
        ::chmod((m_folder + "/shut").c_str(), 0755);
        ::chmod((m_folder + "/searchOnly").c_str(), 0755);
    }

    // The names of the table, below the lab.
    std::vector<std::string> names() const {
        const std::string longName(255, 'n');
        return {"/a/rel", "/a/rel/..", "/a/abs/../y", "/a/rel/../../a/b", "/a/b/c/../../../a", "/a/b/", "/a/b//",
                "/shut", "/shut/..", "/shut/../a/rel/..", "/shut/in/..", "/searchOnly/in/..", "/searchOnly/..",
                "/loop1", "/missing/..", "/" + longName + "/" + longName + "/..", std::string("/caf\xE9/..")};
    }

    // Each name of the table resolved by realFolderOf and by realpath, "" where either finds none.
    std::vector<std::pair<std::string, std::string>> resolveAll() const {
        std::vector<std::pair<std::string, std::string>> out;
        for (const std::string& name : names()) {
            char* real = ::realpath((m_folder + name).c_str(), nullptr);
            out.emplace_back(PAL::realFolderOf(m_folder + name), real != nullptr ? real : "");
            std::free(real);
        }
        return out;
    }

    std::string m_folder;
};

TEST_F(RealFolder, ResolvesEveryLayoutAsRealpath) {
    const std::vector<std::string> table = names();
    const auto resolved = resolveAll();
    for (std::size_t i = 0; i < table.size(); ++i) EXPECT_EQ(resolved[i].first, resolved[i].second) << table[i];
    EXPECT_EQ(PAL::realFolderOf(m_folder + "/a/rel/.."), m_folder + "/x");
    EXPECT_EQ(PAL::realFolderOf(m_folder + "/loop1"), "");
    for (const char* root : {"/", "//", "/..", "/./"}) EXPECT_EQ(PAL::realFolderOf(root), "/") << root;
}

// Another account, which may not search the folder "shut": "shut/.." is the lab still (the folder
// above a folder is known by its name), as realpath gives it; what lies below "shut" is not.
TEST_F(RealFolder, AFolderThatMayNotBeSearchedStepsUpAsRealpath) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser, to look as another account";
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(channel[0]);
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
        if (::access(m_folder.c_str(), X_OK) != 0) ::_exit(77);
        std::string text;
        for (const auto& pair : resolveAll()) text += pair.first + "|" + pair.second + "\n";
        const ssize_t written = ::write(channel[1], text.data(), text.size());
        ::_exit(written == static_cast<ssize_t>(text.size()) ? 0 : 101);
    }
    ::close(channel[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;) text.append(buffer, got);
    ::close(channel[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "the account nobody cannot reach the test's folder";
    ASSERT_EQ(WEXITSTATUS(status), 0);
    const std::vector<std::string> table = names();
    std::size_t row = 0;
    for (std::size_t begin = 0; begin < text.size() && row < table.size(); ++row) {
        const std::size_t end = text.find('\n', begin);
        const std::string line = text.substr(begin, end - begin);
        const std::size_t bar = line.find('|');
        EXPECT_EQ(line.substr(0, bar), line.substr(bar + 1)) << table[row];
        if (table[row] == "/shut/..") EXPECT_EQ(line.substr(0, bar), m_folder) << table[row];
        begin = end + 1;
    }
    EXPECT_EQ(row, table.size());
}

}  // namespace
