// The lock-mass settings file and the lock-peak search.

#include <sstream>

#include "lock_spray_settings.h"
#include "masslynx_test_support.h"

using raxoeng::LockSpraySettings;

namespace {

// One parse with what it reported. Both event lists are copies taken from the recorder, so they
// stay valid after the recorder is gone.
struct Read {
    LockSpraySettings settings;
    std::vector<mltest::Logged> lines;  // the per-line events (0x4C0332CD)
    // Every log event of the read in order, so its last element is the event that closes the read.
    std::vector<mltest::Logged> all;
};

// Parses the text from memory through readLines, without a file or folder. The function count
// bounds the lockfunction key: with 2, the values 0 to 2 are accepted and 3 is refused.
Read readText(const std::string& text, uint32_t functions = 2) {
    PAL::RecordingEventHandler handler;
    raxoeng::EventSocketPtr socket(new PAL::EventSocket(&handler));
    Read result;
    std::istringstream in(text);
    result.settings.readLines(in, socket, functions);
    result.lines = mltest::logged(handler, 0x4C0332CD);
    result.all = mltest::logged(handler);
    // The socket was built on the address of the local handler, so it is detached before that
    // handler goes out of scope.
    socket->detach();
    return result;
}

// The arguments of a per-line event are key, value and status. Without such an event the result is
// "-", which equals no expected status, so the comparison fails instead of back() being called on
// an empty vector.
std::wstring statusOf(const Read& read) { return read.lines.empty() ? L"-" : read.lines.back().arguments.at(2); }

}  // namespace

// The half window of 2 belongs to the default of 5 scans (5 / 2 in integers), and unit 0 means
// that delta is in m/z.
TEST(LockSpraySettingsTest, StartValues) {
    const LockSpraySettings settings;
    EXPECT_FALSE(settings.disabled);
    EXPECT_EQ(settings.halfWindow, 2);
    EXPECT_DOUBLE_EQ(settings.delta, 0.1);
    EXPECT_EQ(settings.deltaUnit, 0);
    EXPECT_EQ(settings.lockFunction, 0);
    EXPECT_TRUE(settings.lockMasses.empty());
}

// An empty entry ends the list: "500;;600" keeps 500, never takes 600 and disables the correction.
// A malformed number is left out but reading goes on, so "1.2.3;500" ends well while "500;1.2.3"
// fails with 500 still in the list.
TEST(LockSpraySettingsTest, LockMassLists) {
    const struct {
        const char* line;
        std::vector<float> masses;
        bool disabled;
        const wchar_t* status;
    } cases[] = {
        {"LockMass = 500.5 ; 700.25", {500.5f, 700.25f}, false, L"OK"},
        {"lockmass=556.2771", {556.2771f}, false, L"OK"},
        {"lockmass=500;;600", {500.0f}, true, L"Fail"},
        {"lockmass=;500", {}, true, L"Fail"},
        {"lockmass=", {}, true, L"Fail"},
        {"lockmass=500;1.2.3", {500.0f}, true, L"Fail"},
        {"lockmass=1.2.3;500", {500.0f}, false, L"OK"},
        {"lockmass=500;abc", {500.0f}, true, L"Fail"},
    };
    for (const auto& c : cases) {
        const Read read = readText(c.line);
        EXPECT_EQ(read.settings.lockMasses, c.masses) << c.line;
        EXPECT_EQ(read.settings.disabled, c.disabled) << c.line;
        EXPECT_EQ(statusOf(read), c.status) << c.line;
    }
}

// Each case sets one key, so the other columns show the start values, and a refused line leaves
// its own value at the start value too. Scans are halved in integers: 4 gives 2, 1 gives 0 and 10
// gives 5, while 11 is refused and 2 stays.
TEST(LockSpraySettingsTest, DeltaScansAndLockFunction) {
    const struct {
        const char* line;
        double delta;
        // 0 for m/z, 1 for ppm.
        int32_t unit;
        int32_t halfWindow;
        int32_t lockFunction;
        const wchar_t* status;
    } cases[] = {
        {"delta=5ppm", 5.0, 1, 2, 0, L"OK"},
        {"Delta = 0.02 m/z", 0.02, 0, 2, 0, L"OK"},
        {"delta=5", 0.1, 0, 2, 0, L"Fail"},
        {"delta=ppm", 0.1, 0, 2, 0, L"Fail"},
        {"delta=5abc", 0.1, 0, 2, 0, L"Fail, using default 0.1m/z"},
        {"scans=4", 0.1, 0, 2, 0, L"OK"},
        {"scans=1", 0.1, 0, 0, 0, L"OK"},
        {"scans=10", 0.1, 0, 5, 0, L"OK"},
        {"scans=11", 0.1, 0, 2, 0, L"Fail, using default 5"},
        {"scans=x", 0.1, 0, 2, 0, L"Fail, using default 5"},
        {"lockfunction=2", 0.1, 0, 2, 2, L"OK"},
        {"lockfunction=0", 0.1, 0, 2, 0, L"OK"},
        {"lockfunction=3", 0.1, 0, 2, 0, L"Fail, using default 0"},
        {"lockfunction=-1", 0.1, 0, 2, 0, L"Fail, using default 0"},
        {"colour=blue", 0.1, 0, 2, 0, L"Fail"},
    };
    for (const auto& c : cases) {
        const Read read = readText(c.line, 2);
        EXPECT_DOUBLE_EQ(read.settings.delta, c.delta) << c.line;
        EXPECT_EQ(read.settings.deltaUnit, c.unit) << c.line;
        EXPECT_EQ(read.settings.halfWindow, c.halfWindow) << c.line;
        EXPECT_EQ(read.settings.lockFunction, c.lockFunction) << c.line;
        EXPECT_EQ(statusOf(read), c.status) << c.line;
    }
}

TEST(LockSpraySettingsTest, SwitchesAndLinesWithoutKeys) {
    EXPECT_TRUE(readText("DisableLockSpray = Yes").settings.disabled);
    EXPECT_TRUE(readText("disablelockspray=1").settings.disabled);
    // The later line wins when a key is repeated.
    EXPECT_FALSE(readText("disablelockspray=true\ndisablelockspray=no").settings.disabled);

    // Of these four lines only the last yields an event. The section name, the line without an
    // equals sign and the line with an empty key are passed over, and the carriage return does not
    // become part of the value.
    const Read read = readText("[LockSpray]\r\nno equals sign\n=5\nscans = 3\r\n");
    ASSERT_EQ(read.lines.size(), 1u);
    EXPECT_EQ(read.lines[0].level, 5);
    EXPECT_EQ(read.lines[0].arguments, (std::vector<std::wstring>{L"scans", L"3", L"OK"}));
    // The closing event tells the outcome of the whole read, with a different id after a lock-mass
    // list that failed.
    EXPECT_EQ(read.all.back().id, 0x4C0232CEu);
    EXPECT_EQ(readText("lockmass=;").all.back().id, 0x4C0232CFu);
}

TEST(LockSpraySettingsTest, TheFileLivesUnderTheCommonApplicationDataFolder) {
    const mltest::Layout layout = mltest::makeLayout();
    PAL::RecordingEventHandler handler;
    raxoeng::EventSocketPtr socket(new PAL::EventSocket(&handler));

    // makeLayout has named the application-data folder in the environment, but no settings file is
    // written yet.
    LockSpraySettings missing;
    missing.read(socket, 1);
    // A new object starts enabled, so it is read() that turns the correction off when the file is
    // missing.
    EXPECT_TRUE(missing.disabled);
    auto events = mltest::logged(handler);
    ASSERT_EQ(events.size(), 2u);
    const std::string path = layout.appData() + "/Halvorn/Parvex Strovel/lockspray.ini";
    EXPECT_EQ(events[0].id, 0x4C0232CCu);
    EXPECT_EQ(events[0].arguments, std::vector<std::wstring>{PAL::fromUtf8(path)});
    EXPECT_EQ(events[1].id, 0x4C0232CDu);

    layout.writeSettings("[lockspray]\nlockmass=785.8426\ndelta=10ppm\n");
    handler.clear();
    LockSpraySettings present;
    present.read(socket, 1);
    EXPECT_FALSE(present.disabled);
    EXPECT_EQ(present.lockMasses, std::vector<float>{785.8426f});
    EXPECT_EQ(present.deltaUnit, 1);

    ::unsetenv("HALVORN_COMMON_APPDATA");
    handler.clear();
    // With the variable unset there is no folder to search. The read still returns normally and
    // disables the correction.
    LockSpraySettings noFolder;
    noFolder.read(socket, 1);
    EXPECT_TRUE(noFolder.disabled);
    EXPECT_EQ(mltest::logged(handler, 0x4C0232CD).size(), 1u);
    socket->detach();
}

// On success the search hands back the nominal lock mass and the mass of the chosen point. The
// point's mass is taken unchanged from the input, so exact float comparison works.
TEST(LockSpraySettingsTest, FindLockPeak) {
    LockSpraySettings settings;
    settings.lockMasses = {500.0f, 700.0f};
    float reference = 0;
    float measured = 0;

    // The most intense point within 0.1 m/z; the first of equal maxima; nothing of zero intensity.
    const float masses[] = {499.85f, 499.95f, 500.02f, 500.05f, 500.09f};
    // The 900 lies at 499.85, which is 0.15 away and outside the window, so it must not win. The
    // two 50s tie, and 500.02 comes first.
    const float intensities[] = {900.0f, 10.0f, 50.0f, 50.0f, 20.0f};
    ASSERT_TRUE(settings.findLockPeak(masses, intensities, 5, reference, measured));
    EXPECT_EQ(reference, 500.0f);
    EXPECT_EQ(measured, 500.02f);

    const float zeros[] = {0.0f, -1.0f};
    const float nearLock[] = {500.0f, 500.01f};
    EXPECT_FALSE(settings.findLockPeak(nearLock, zeros, 2, reference, measured));

    // The second lock mass serves when the first is not found.
    const float second[] = {700.05f};
    const float one[] = {1.0f};
    ASSERT_TRUE(settings.findLockPeak(second, one, 1, reference, measured));
    EXPECT_EQ(reference, 700.0f);

    // 5 ppm of 500 is 0.0025.
    settings.delta = 5;
    // The window now scales with the lock mass instead of being a fixed width.
    settings.deltaUnit = 1;
    const float ppm[] = {500.003f, 500.002f};
    // The stronger point is 0.003 away from 500 and so just outside, which leaves the weaker one
    // at 0.002.
    const float ppmIntensities[] = {100.0f, 1.0f};
    ASSERT_TRUE(settings.findLockPeak(ppm, ppmIntensities, 2, reference, measured));
    EXPECT_EQ(measured, 500.002f);
}
