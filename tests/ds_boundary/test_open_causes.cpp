// A data file that cannot be opened is refused with the cause, for every plug-in that opens
// files itself: a missing file, a folder in place of the file and a file the user may not read
// each say so, instead of only "cannot be opened".
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "limited_child.h"
#include "open_source.h"
#include "pal/app_error.h"
#include "test_folder.h"

namespace {

struct Refusal {
    uint32_t hresult = 0;
    uint32_t messageId = 0;
    std::wstring cause;  // the message's second argument
};

Refusal refusalOf(int32_t format, const std::string& path) {
    Refusal refusal;
    try {
        boundary_test::openSource(format, path);
    } catch (const PAL::AppError& e) {
        refusal.hresult = static_cast<uint32_t>(e.hresult());
        refusal.messageId = e.message().id();
        if (e.message().arguments().size() > 1) refusal.cause = e.message().arguments()[1];
    }
    return refusal;
}

bool mentions(const std::wstring& text, const std::wstring& part) { return text.find(part) != std::wstring::npos; }

struct Plugin {
    const char* name;
    int32_t format;
    const char* file;  // the file name the plug-in is given
    const char* made;  // the file the plug-in opens (for Axima, the run file)
};

const std::vector<Plugin> kPlugins = {
    {"text XY", raxoeng::raxoDataSourceFormatText, "data.txt", "data.txt"},
    {"mzXML", raxoeng::raxoDataSourceFormatMzXML, "data.mzXML", "data.mzXML"},
    {"Axima", raxoeng::raxoDataSourceFormatKratos, "data.run", "data.run"},
    {"T2D", raxoeng::raxoDataSourceFormatVoyager, "data.t2d", "data.t2d"},
};

}  // namespace

// Also in a folder named in Latin-1 (a name Linux allows, no UTF-8): the plug-in opens the path
// by its bytes and finds the real cause.
TEST(OpenCauses, MissingFilesAndFoldersAreNamedForEveryPlugin) {
    const std::string top = makeTestFolderWithRegistry("open_causes");
    const std::string latin1 = top + "/dossier-\xE9t\xE9";
    std::filesystem::create_directory(latin1);
    for (const std::string& folder : {top, latin1})
    for (const Plugin& plugin : kPlugins) {
        const std::string missing = folder + "/missing/" + plugin.file;
        const Refusal absent = refusalOf(plugin.format, missing);
        EXPECT_EQ(absent.hresult, 0x80040802u) << plugin.name;
        EXPECT_EQ(absent.messageId, 0xC8020003u) << plugin.name;
        EXPECT_TRUE(mentions(absent.cause, L"does not exist")) << plugin.name << ": " << PAL::toUtf8(absent.cause);

        const std::string made = folder + "/" + plugin.made;
        std::filesystem::create_directory(made);
        const Refusal asFolder = refusalOf(plugin.format, folder + "/" + plugin.file);
        std::filesystem::remove(made);
        EXPECT_EQ(asFolder.messageId, 0xC8020003u) << plugin.name;
        EXPECT_TRUE(mentions(asFolder.cause, L"is a folder")) << plugin.name << ": " << PAL::toUtf8(asFolder.cause);
    }
    std::filesystem::remove_all(top);
}

// A file named in Latin-1 in a folder so named opens and gives its scan.
TEST(OpenCauses, AnyNameTheFileSystemAllowsOpens) {
    const std::string folder = makeTestFolderWithRegistry("open_causes_names") + "/dossier-\xE9t\xE9";
    std::filesystem::create_directory(folder);
    const std::string list = folder + "/caf\xE9.txt";
    std::ofstream(list) << "100 10\n200 20\n";
    const boundary_test::OpenSource text = boundary_test::openSource(raxoeng::raxoDataSourceFormatText, list);
    ASSERT_TRUE(text.pool);
    EXPECT_EQ(text.pool->count(), 1u);
    const std::string run = folder + "/caf\xE9.mzXML";
    std::filesystem::copy_file(std::string(HALVORN_TEST_DATA_DIR) + "/mzxml/run-ms1.mzXML", run);
    const boundary_test::OpenSource mzXml = boundary_test::openSource(raxoeng::raxoDataSourceFormatMzXML, run);
    ASSERT_TRUE(mzXml.pool);
    EXPECT_EQ(mzXml.pool->count(), 1u);
    std::filesystem::remove_all(std::filesystem::path(folder).parent_path());
}

// The superuser reads every file, so the child that tries drops to an ordinary account first.
TEST(OpenCauses, UnreadableFilesSayPermissionDeniedForEveryPlugin) {
    const std::string folder = makeTestFolderWithRegistry("open_causes_denied");
    ::chmod(folder.c_str(), 0755);
    for (const Plugin& plugin : kPlugins) {
        const std::string made = folder + "/" + plugin.made;
        std::ofstream(made) << "100 10\n";
        ::chmod(made.c_str(), 0);
        const ChildOutcome outcome = runInLimitedChild(
            [] { return ::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0); },
            [&] {
                const Refusal denied = refusalOf(plugin.format, folder + "/" + plugin.file);
                if (denied.messageId != 0xC8020003u) return 1;
                return mentions(denied.cause, L"Permission denied") ? 0 : 2;
            });
        EXPECT_TRUE(outcome.exited) << plugin.name;
        EXPECT_EQ(outcome.code, 0) << plugin.name << " (1: no cause given, 2: another cause)";
        std::filesystem::remove(made);
    }
    std::filesystem::remove_all(folder);
}
