#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/pv_english_locale_scope.h"
#include "core/pv_errs.h"
#include "core/pv_number_text.h"
#include "core/pv_scan_double.h"
#include "core/pv_open_config_file.h"
#include "core/pv_regular_file.h"
#include "core/pv_text_utils.h"
#include "temp_folder.h"

namespace {

using namespace halvorn;

TEST(TextUtils, CompareStartNoCase) {
  struct Case {
    const char* text;
    const char* prefix;
    unsigned count;
    int result;
  } cases[] = {
      {"Databases", "DATA", 4, 0}, {"Da", "DATA", 4, -1}, {"x", "y", 0, 0}, {"end", "END", 3, 0}, {"enD x", "end", 3, 0},
      {"ending", "END", 4, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(compareStartNoCase(c.text, c.prefix, c.count), c.result) << c.text;
}

TEST(TextUtils, BlankLinesAndTrimming) {
  EXPECT_TRUE(isBlankLine(nullptr));
  EXPECT_TRUE(isBlankLine(""));
  EXPECT_TRUE(isBlankLine(" \t\x1A\r\nnot blank after the line end"));
  EXPECT_FALSE(isBlankLine("  x"));

  char text[] = "value \t\r\n";
  char* end = trimRight(text);
  EXPECT_STREQ(text, "value");
  EXPECT_EQ(end, text + 5);
  char blanks[] = "   ";
  EXPECT_EQ(trimRight(blanks), blanks);

  char padded[] = ":: \tname";
  EXPECT_STREQ(skipChars(padded, ": \t"), "name");
  EXPECT_EQ(skipChars(nullptr, " "), nullptr);
}

TEST(TextUtils, TokensAndSearches) {
  char line[] = "a, b,,c";
  std::vector<std::string> tokens;
  for (char* t = nextToken(line, ", ", nullptr); t != nullptr; t = nextToken(nullptr, ", ", nullptr)) tokens.push_back(t);
  EXPECT_EQ(tokens, (std::vector<std::string>{"a", "b", "c"}));

  char buffer[] = "abcdef";
  EXPECT_EQ(findStringInBuffer(buffer, "cd", 6), buffer + 2);
  EXPECT_EQ(findStringInBuffer(buffer, "ef", 5), nullptr);
  EXPECT_EQ(findStringInBuffer(buffer, "abcdefg", 6), nullptr);
  EXPECT_EQ(findStringInBuffer(buffer, nullptr, 6), buffer);
  EXPECT_EQ(findCharInBuffer(buffer, 'd', buffer + 3), nullptr);
  EXPECT_EQ(findCharInBuffer(buffer, 'd', buffer + 4), buffer + 3);
  EXPECT_EQ(findCharInBuffer(buffer, 'f', nullptr), buffer + 5);
}

TEST(TextUtils, UrlEscapes) {
  EXPECT_EQ(encodeBlanksForUrl("a b  c"), "a%20b%20%20c");
  struct Case {
    const char* in;
    std::string out;
  } cases[] = {
      {"%3A%41", ":A"}, {"%3a", ":"}, {"x%4", "x4"}, {"%", ""}, {"a%zz", std::string("a\0", 2)}, {"plain", "plain"},
  };
  for (const Case& c : cases) EXPECT_EQ(decodeUrlEscapes(c.in), c.out) << c.in;
}

// A number too small for a double (or a float) is finite: it reads as 0 of its sign, as strtod
// reads it; one too large is refused.
TEST(TextUtils, AnUnderflowReadsAsZeroAndAnOverflowIsRefused) {
  const struct {
    const char* text;
    bool finite;
    double value;
  } cases[] = {
      {"1e-400", true, 0.0},        {"-1e-400", true, -0.0},     {"0.000123e-330", true, 0.0},
      {"123456e-330", true, 0.0},   {"2.5e-310", true, 2.5e-310}, {"1e400", false, 0.0},
      {"-1e999", false, 0.0},       {"100000e304", false, 0.0},   {"0.001e311", true, 1e308},
  };
  for (const auto& c : cases) {
    double value = 7.0;
    EXPECT_EQ(halvorn::leadingFiniteDouble(c.text, value), c.finite) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << c.text;
    const char* end = nullptr;
    double scanned = 7.0;
    EXPECT_EQ(halvorn::scanDouble(c.text, scanned, &end), c.finite) << c.text;
    if (c.finite) {
      EXPECT_EQ(scanned, c.value) << c.text;
      EXPECT_EQ(end, c.text + std::strlen(c.text)) << c.text;
    }
  }
  const std::string small = "1e-50 rest";
  float single = 7.0f;
  const auto read = halvorn::readDecimal(small.data(), small.data() + small.size(), single);
  EXPECT_EQ(read.ec, std::errc());
  EXPECT_EQ(single, 0.0f);
  EXPECT_EQ(read.ptr, small.data() + 5);
  const std::string large = "1e50";
  EXPECT_EQ(halvorn::readDecimal(large.data(), large.data() + large.size(), single).ec, std::errc::result_out_of_range);
}

TEST(TextUtils, EnglishLocaleScopeGivesADecimalPointOnThisThread) {
  {
    EnglishLocaleScope scope;
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", 1.25);
    EXPECT_STREQ(text, "1.25");
    EXPECT_STREQ(localeconv()->decimal_point, ".");
  }
  EXPECT_STREQ(localeconv()->decimal_point, ".");
}

// A "\\" is a byte of the name, on every open: a path written with "\\" for "/" names no file
// of the folder, and a name that holds one is its own file, read and saved under that name.
TEST(ConfigFileOpening, BackslashesAreBytesOfTheNameAndFailuresAreRecorded) {
  halvorn_test::TempFolder folder;
  folder.write("a.dat", "content\n");
  std::string windowsStyle = folder.path();
  for (char& c : windowsStyle) {
    if (c == '/') c = '\\';
  }
  windowsStyle += "\\a.dat";
  pv_errs errs;
  EXPECT_EQ(openConfigFile(windowsStyle.c_str(), "r", &errs), nullptr);
  EXPECT_EQ(errs.getLastError(), 256);

  const std::string backslashed = folder.write("b\\a.dat", "own content\n");
  ASSERT_EQ(::mkdir(folder.file("b").c_str(), 0755), 0);
  folder.write("b/a.dat", "other content\n");
  FILE* file = openConfigFile(backslashed.c_str(), "w", &errs);
  ASSERT_NE(file, nullptr);
  std::fputs("saved\n", file);
  ASSERT_EQ(std::fclose(file), 0);
  EXPECT_EQ(halvorn_test::TempFolder::read(backslashed), "saved\n");
  EXPECT_EQ(halvorn_test::TempFolder::read(folder.file("b/a.dat")), "other content\n");

  EXPECT_EQ(openConfigFile("/nonexistent-folder/sub\\x.dat", "w", &errs), nullptr);
  EXPECT_EQ(errs.getLastError(), 256);
  EXPECT_EQ(errs.getLastErrorString().rfind("Failed to open file /nonexistent-folder/sub\\x.dat for w. OS returned", 0), 0u);
}

TEST(ConfigFileOpening, SavingReplacesTheFileWholeOrNotAtAll) {
  halvorn_test::TempFolder folder;
  const std::string path = folder.write("parvex.dat", "old content\n");
  ::chmod(path.c_str(), 0640);
  pv_errs errs;

  FILE* file = openConfigFile(path.c_str(), "w", &errs);
  ASSERT_NE(file, nullptr);
  std::fputs("new content\n", file);
  EXPECT_EQ(halvorn_test::TempFolder::read(path), "old content\n");  // nothing visible before closing
  EXPECT_FALSE(errs.anyIoErrors(file));
  EXPECT_EQ(std::fclose(file), 0);
  EXPECT_EQ(halvorn_test::TempFolder::read(path), "new content\n");
  struct stat status;
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);

  std::string fresh = folder.file("new.dat");
  file = openConfigFile(fresh.c_str(), "w", &errs);
  ASSERT_NE(file, nullptr);
  std::fputs("x", file);
  std::fclose(file);
  EXPECT_EQ(halvorn_test::TempFolder::read(fresh), "x");

  std::string listing;
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder.path())) {
    ++entries;
    listing += e.path().filename().string() + " ";
  }
  EXPECT_EQ(entries, 2) << listing;  // no temporary file left behind
}

// A file that accounts share through its group keeps its owner and group when the superuser
// saves it (an administration tool run as root), so those accounts can still read and save it.
TEST(ConfigFileOpening, ASaveByTheSuperuserKeepsTheFilesOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can give a file to another account";
  halvorn_test::TempFolder folder;
  const std::string path = folder.write("user.xml", "old content\n");
  ASSERT_EQ(::chown(path.c_str(), 4242, 4343), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0660), 0);
  pv_errs errs;
  FILE* file = openConfigFile(path.c_str(), "w", &errs);
  ASSERT_NE(file, nullptr);
  std::fputs("new content\n", file);
  ASSERT_EQ(std::fclose(file), 0);
  struct stat status;
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 4242u);
  EXPECT_EQ(status.st_gid, 4343u);
  EXPECT_EQ(status.st_mode & 07777, 0660u);
  EXPECT_EQ(halvorn_test::TempFolder::read(path), "new content\n");
}

TEST(ConfigFileOpening, ASaveThatCannotBeCompletedLeavesNoTemporaryFile) {
  halvorn_test::TempFolder folder;
  const std::string path = folder.write("parvex.dat", "old content\n");
  pv_errs errs;
  FILE* file = openConfigFile(path.c_str(), "w", &errs);
  ASSERT_NE(file, nullptr);
  std::fputs("new content\n", file);
  // The target turns into a folder while the file is written, so it cannot be replaced.
  ::unlink(path.c_str());
  ::mkdir(path.c_str(), 0700);
  EXPECT_NE(std::fclose(file), 0);
  struct stat status;
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_TRUE(S_ISDIR(status.st_mode));
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder.path())) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}


// The one open for writing: a regular file is opened (and cut short only then); a symbolic link
// is followed only when links are followed; a second name of another file, a named pipe
// without a reader and a folder are refused at once, and the file behind them is left as it is.
TEST(ConfigFileOpening, TheOneOpenForWritingTakesOnlyARegularFile) {
  halvorn_test::TempFolder folder;
  const std::string target = folder.write("target.txt", "kept\n");
  ASSERT_EQ(::symlink(target.c_str(), folder.file("link").c_str()), 0);
  ASSERT_EQ(::link(target.c_str(), folder.file("second").c_str()), 0);
  ASSERT_EQ(::mkfifo(folder.file("pipe").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(folder.file("folder").c_str(), 0700), 0);
  const struct {
    const char* name;
    pv_links links;
    int error;  // 0: opened
  } cases[] = {
      {"link", pv_links::follow, 0},           {"link", pv_links::refuse, ELOOP},
      {"second", pv_links::follow, 0},         {"second", pv_links::refuse, EMLINK},
      {"pipe", pv_links::follow, EINVAL},      {"pipe", pv_links::refuse, EINVAL},
      {"folder", pv_links::follow, EISDIR},    {"folder", pv_links::refuse, EISDIR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.links == pv_links::refuse ? " refusing links" : " following links"));
    bool notRegular = false;
    bool created = true;
    // Without O_TRUNC first: a refused file must not be cut short by the attempt either.
    const int fd = openRegularFileForWriting(folder.file(c.name), O_WRONLY | O_APPEND | O_CREAT, 0600, c.links,
                                             &notRegular, &created);
    if (c.error == 0) {
      EXPECT_GE(fd, 0);
      EXPECT_FALSE(created);
      EXPECT_FALSE(notRegular);
    } else {
      EXPECT_EQ(fd, -1);
      EXPECT_EQ(errno, c.error);
      EXPECT_TRUE(notRegular);
      const int truncating = openRegularFileForWriting(folder.file(c.name), O_WRONLY | O_TRUNC, 0, c.links);
      EXPECT_EQ(truncating, -1);
      if (truncating >= 0) ::close(truncating);
    }
    if (fd >= 0) ::close(fd);
    EXPECT_EQ(halvorn_test::TempFolder::read(target), "kept\n");
  }
  // A link that leads nowhere: followed, the file is made where it leads; refused, nothing is made.
  ASSERT_EQ(::symlink(folder.file("made-through-link").c_str(), folder.file("dangling").c_str()), 0);
  int fd = openRegularFileForWriting(folder.file("dangling"), O_WRONLY | O_CREAT, 0600, pv_links::refuse);
  EXPECT_EQ(fd, -1);
  EXPECT_EQ(errno, ELOOP);
  EXPECT_FALSE(std::filesystem::exists(folder.file("made-through-link")));
  fd = openRegularFileForWriting(folder.file("dangling"), O_WRONLY | O_CREAT, 0600, pv_links::follow);
  EXPECT_GE(fd, 0);
  if (fd >= 0) ::close(fd);
  EXPECT_TRUE(std::filesystem::exists(folder.file("made-through-link")));

  bool created = false;
  const int fresh = openRegularFileForWriting(folder.file("fresh"), O_WRONLY | O_CREAT, 0600, pv_links::refuse,
                                              nullptr, &created);
  EXPECT_GE(fresh, 0);
  EXPECT_TRUE(created);
  if (fresh >= 0) ::close(fresh);
}

// A save with the rules of the security store's files (no place handed in: worked out by the
// save) follows only a link that no other account can change: another account's link in its
// place is refused with 272 (naming the path, the link's owner and the reason), and the file it
// names keeps its content, owner and mode; a link of this account is kept and the file it names
// replaced. A second name of another file is replaced by rename: the other file keeps its content.
TEST(ConfigFileOpening, AStoreFileSaveNeverReplacesAFileThroughAnotherAccountsLink) {
  halvorn_test::TempFolder folder;
  const std::string other = folder.write("other.txt", "kept\n");
  ASSERT_EQ(::chmod(other.c_str(), 0600), 0);
  ASSERT_EQ(::symlink(other.c_str(), folder.file("link.xml").c_str()), 0);
  ASSERT_EQ(::link(other.c_str(), folder.file("second.xml").c_str()), 0);
  pv_save_rules store;
  if (::geteuid() == 0) {
    // A link of another account (uid 65534) in the store file's place.
    ASSERT_EQ(::lchown(folder.file("link.xml").c_str(), 65534, 65534), 0);
    pv_errs errs;
    FILE* file = openConfigFile(folder.file("link.xml").c_str(), "w", &errs, store);
    EXPECT_EQ(file, nullptr);
    if (file != nullptr) {
      std::fputs("replaced\n", file);
      std::fclose(file);
    }
    EXPECT_EQ(errs.getLastError(), 272) << errs.getLastErrorString();
    EXPECT_NE(errs.getLastErrorString().find(folder.file("link.xml") +
                                             " has not been written: it is a symbolic link of another account (user id 65534)"),
              std::string::npos)
        << errs.getLastErrorString();
    EXPECT_EQ(halvorn_test::TempFolder::read(other), "kept\n");
    ASSERT_EQ(::lchown(folder.file("link.xml").c_str(), 0, 0), 0);
  }
  {
    pv_errs errs;
    FILE* file = openConfigFile(folder.file("second.xml").c_str(), "w", &errs, store);
    ASSERT_NE(file, nullptr) << errs.getLastErrorString();
    std::fputs("replaced\n", file);
    EXPECT_EQ(std::fclose(file), 0);
    EXPECT_EQ(halvorn_test::TempFolder::read(folder.file("second.xml")), "replaced\n");
  }
  EXPECT_EQ(halvorn_test::TempFolder::read(other), "kept\n");
  struct stat status {};
  ASSERT_EQ(::stat(other.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  EXPECT_EQ(status.st_nlink, 1u);
  // A store file that is a regular file of one name is saved; the new file is handed to the hook.
  const std::string own = folder.write("own.xml", "old\n");
  int handed = 0;
  store.onCreate = [&](int) { ++handed; };
  pv_errs errs;
  FILE* file = openConfigFile(own.c_str(), "w", &errs, store);
  ASSERT_NE(file, nullptr) << errs.getLastErrorString();
  std::fputs("new\n", file);
  EXPECT_EQ(std::fclose(file), 0);
  EXPECT_EQ(halvorn_test::TempFolder::read(own), "new\n");
  EXPECT_EQ(handed, 1);

  // This account's own link: the file it names is replaced, and keeps its mode.
  file = openConfigFile(folder.file("link.xml").c_str(), "w", &errs, pv_save_rules());
  ASSERT_NE(file, nullptr) << errs.getLastErrorString();
  std::fputs("through the link\n", file);
  EXPECT_EQ(std::fclose(file), 0);
  EXPECT_EQ(halvorn_test::TempFolder::read(other), "through the link\n");
  ASSERT_EQ(::stat(other.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  ASSERT_EQ(::lstat(folder.file("link.xml").c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
}

}  // namespace
