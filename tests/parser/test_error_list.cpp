/*
 * Checks how the error list records, combines, filters and logs entries, and how an object that
 * owns such a list passes it on when copied. The list tests feed a pv_errs numeric codes with the
 * arguments for their texts, then read the entries back by index, where 1 is the oldest and -1 the
 * latest. Settings such as the logging level act on the recordings that follow them, so the order
 * of calls within a test matters. The log tests point a list at a path in a temporary folder and
 * compare the file with what the list holds.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <future>
#include <cstring>
#include <regex>
#include <string>

#include "core/pv_errors.h"
#include "core/pv_errs.h"
#include "security/pv_invalid_name_chars.h"
#include "temp_folder.h"

namespace {

using halvorn::pv_errors;
using halvorn::pv_errs;

// A file-level class as the library's file objects are: it records into its own list.
class holder : public pv_errors {
 public:
  // errs_ is inherited from pv_errors; isValid, getLastError and getErrorHandler report on that
  // same list.
  void record(int code) { errs_.setError(code, "x"); }
};

TEST(ErrorList, RepeatsOfOneCodeAreCounted) {
  pv_errs errs;
  // The first repeat gets an entry of its own and only later ones are folded into it. Three calls
  // thus give entry 1, entry 2 and a repeat count of 1 on entry 2, which its text words as
  // "repeated 2 times".
  for (int i = 0; i < 3; ++i) errs.setError(2306, "short");
  ASSERT_EQ(errs.getNumberOfErrors(), 2);
  EXPECT_EQ(errs.getErrorRepeats(1), 0);
  EXPECT_EQ(errs.getErrorRepeats(2), 1);
  EXPECT_EQ(errs.getErrorString(2), "Invalid URL: short (Error repeated 2 times)");
  // Combining goes by the code alone: the new text is dropped, entry 2 keeps "short", and its
  // count goes from 1 to 2.
  errs.setError(2306, "other text");
  EXPECT_EQ(errs.getErrorRepeats(-1), 2);
  EXPECT_EQ(errs.getLastErrorString(), "Invalid URL: short (Error repeated 3 times)");
}

TEST(ErrorList, AFreshCodeStartsANewRun) {
  pv_errs errs;
  errs.setError(2306, "a");
  // The 2305 stands between the two 2306, so the last call begins a run again instead of raising a
  // count.
  errs.setError(2305, "b");
  errs.setError(2306, "c");
  ASSERT_EQ(errs.getNumberOfErrors(), 3);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(errs.getErrorRepeats(i), 0);
}

TEST(ErrorList, WithoutCombiningEveryRecordingIsAnEntry) {
  pv_errs errs;
  errs.setCombineRepeats(false);
  // The same three calls give only 2 entries while combining is on.
  for (int i = 0; i < 3; ++i) errs.setError(2306, "a");
  EXPECT_EQ(errs.getNumberOfErrors(), 3);
}

TEST(ErrorList, TheLoggingLevelFiltersRecording) {
  // A new list keeps errors and warnings only. A filtered code is not stored, so raising the level
  // later does not bring it back and 4864 has to be recorded again.
  pv_errs errs;
  errs.setError(6144, 2);  // information
  errs.setError(4864, 3);  // trace
  EXPECT_EQ(errs.getNumberOfErrors(), 0);
  // The suffixes match the %u and %lu in the text of 5893.
  errs.setError(5893, 10u, 5ul);  // warning
  EXPECT_EQ(errs.getNumberOfErrors(), 1);
  errs.setLoggingLevel(pv_errs::sev_debug3);
  errs.setError(4864, 3);
  EXPECT_EQ(errs.getLastErrorString(), "Called pv_security::getAllGroupIDs - list of 3 ids returned");
}

TEST(ErrorList, WithErrnoAnyLevelIsRecordedWithTheSystemText) {
  pv_errs errs;
  // Set directly before the recording, because any library call in between could change errno and
  // with it the appended system text.
  errno = ENOENT;
  // 6144 is information, which setError drops at this level; the errno variant records it all the
  // same.
  errs.setErrorPlusErrno(6144, 2);
  ASSERT_EQ(errs.getNumberOfErrors(), 1);
  EXPECT_EQ(errs.getLastErrorString(), std::string("Detected 2 logical processors per physical CPU. "
                                                   "OS returned the following error: ") +
                                           std::strerror(ENOENT));
  // 7000 has no row in the error table, so there is no text to record and the count stays at 1.
  errs.setErrorPlusErrno(7000);
  EXPECT_EQ(errs.getNumberOfErrors(), 1);
}

TEST(ErrorList, IndexesThatNameNoEntryGiveNeutralValues) {
  pv_errs empty;
  EXPECT_EQ(empty.getErrorSeverity(0), pv_errs::sev_warning);
  EXPECT_EQ(empty.getErrorSeverity(-1), pv_errs::sev_warning);
  EXPECT_EQ(empty.getErrorNumber(-1), 0);
  // Code 0 has a row of its own in the error table, so a result of 0 does not prove that the list
  // is empty; getNumberOfErrors does.
  EXPECT_EQ(empty.getLastError(), 0);
  EXPECT_EQ(empty.getLastErrorString(), "");

  pv_errs four;
  four.setCombineRepeats(false);
  for (int i = 0; i < 4; ++i) four.setError(2306, "x");
  // With four entries the usable indexes are 1 to 4 and -1. Both 0 and 5 name nothing, and -2 does
  // not count back from the end.
  EXPECT_EQ(four.getErrorString(5), "");
  EXPECT_EQ(four.getErrorNumber(-2), 0);
  EXPECT_EQ(four.getErrorNumber(4), 2306);
  EXPECT_EQ(four.getErrorRepeats(0), 0);
}

TEST(ErrorList, OnlyErrorsMakeTheListInvalid) {
  pv_errs errs;
  EXPECT_TRUE(errs.isValid());
  errs.setError(5893, 1u, 2ul);
  errs.setError(1542, "f", "l");
  EXPECT_TRUE(errs.isValid());
  errs.setError(2306, "x");
  // A later entry that is no error does not make the list valid again: isValid goes by the whole
  // list, not by its last entry.
  errs.setError(1542, "f", "l");
  EXPECT_FALSE(errs.isValid());
}

TEST(ErrorList, TextsAreCutTo2047Characters) {
  pv_errs errs;
  const std::string longText(5000, 'a');
  // The limit holds for the finished text: the 13 characters of "Invalid URL: " and the 5000 of
  // the argument would make 5013.
  errs.setError(2306, longText.c_str());
  EXPECT_EQ(errs.getLastErrorString().size(), 2047u);
}

TEST(ErrorList, AppendingKeepsEntriesAsTheyAre) {
  pv_errs source;
  for (int i = 0; i < 3; ++i) source.setError(2306, "a");
  pv_errs target;
  target.setError(2306, "b");
  target.setLoggingLevel(pv_errs::sev_error);
  // The source holds two entries, the second with a repeat count of 1. Both are added behind the
  // target's own 2306 without being combined with it, so that count turns up at index 3.
  target.appendErrors(source);
  ASSERT_EQ(target.getNumberOfErrors(), 3);
  EXPECT_EQ(target.getErrorRepeats(3), 1);
  EXPECT_EQ(target.getErrorString(2), "Invalid URL: a");
}

TEST(ErrorList, ClearingKeepsTheSettings) {
  pv_errs errs;
  // The second argument also becomes the level of the list, which is read back below.
  errs.setLoggingFile("", pv_errs::sev_info);
  errs.setCombineRepeats(false);
  errs.setError(2306, "x");
  errs.clearAllErrors();
  EXPECT_EQ(errs.getNumberOfErrors(), 0);
  EXPECT_EQ(errs.getLoggingLevel(), pv_errs::sev_info);
  EXPECT_FALSE(errs.getCombineRepeats());
}

TEST(ErrorList, EntriesAreLoggedOneLineEach) {
  halvorn_test::TempFolder folder;
  const std::string log = folder.file("errors.log");
  pv_errs errs;
  errs.setLoggingFile(log, pv_errs::sev_warning);
  errs.setError(2306, "a");
  errs.setError(2306, "a");
  errs.setError(2306, "a");  // combined, still logged
  errs.setError(6144, 4);    // information: neither recorded nor logged
  // This form also takes a session name and a user id. The line feed in the argument becomes a
  // blank in the log, which keeps the entry on one line.
  errs.setError("session-x", 7, 4101, "bob\nsecond line");

  const std::string text = halvorn_test::TempFolder::read(log);
  const std::string header = "Date, IP_address, Error_number, Severity, session_name, user_id, message\n";
  ASSERT_EQ(text.substr(0, header.size()), header);
  // The groups are address, code, severity, session, user and message. The day may be padded with
  // a blank, and the user id may be negative because -1 is written when none was given.
  const std::regex line(R"re("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\d \d\d:\d\d:\d\d \d{4}","([^"]*)",(\d+),(\d),"([^"]*)",(-?\d+),"([^"]*)")re");
  std::string rest = text.substr(header.size());
  std::smatch match;
  int lines = 0;
  std::string lastMessage, lastSession, lastUser;
  // The match holds iterators into rest, so rest must stay alive and unchanged during the loop.
  // Each search goes on where the last match ended.
  std::string::const_iterator from = rest.cbegin();
  while (std::regex_search(from, rest.cend(), match, line)) {
    ++lines;
    lastSession = match[4];
    lastUser = match[5];
    lastMessage = match[6];
    from = match[0].second;
  }
  // Three lines for 2306 and one for 4101: the log gets a line for each recording, while the list
  // folds the third 2306 into an entry.
  EXPECT_EQ(lines, 4) << text;
  EXPECT_EQ(lastSession, "session-x");
  EXPECT_EQ(lastUser, "7");
  EXPECT_EQ(lastMessage, "User name (bob second line) not found");

  pv_errs again;
  again.setLoggingFile(log, pv_errs::sev_warning);
  again.setError(2306, "b");
  const std::string after = halvorn_test::TempFolder::read(log);
  // A second list appends to the existing file without repeating the header. The search starts at
  // 1 to pass over the header at the very beginning.
  EXPECT_EQ(after.find(header, 1), std::string::npos);
  EXPECT_NE(after.find(",\"localhost\",2306,1,\"\",-1,\"Invalid URL: b\"\n"), std::string::npos) << after;
}

TEST(ErrorList, TheClientAddressComesFromTheEnvironment) {
  halvorn_test::TempFolder folder;
  const std::string log = folder.file("errors.log");
  ::setenv("REMOTE_ADDR", "192.0.2.7", 1);
  // REMOTE_ADDR is where a CGI program finds its client's address. It is set before the recording
  // and removed right after it, so that other tests in this process still log "localhost".
  pv_errs errs;
  errs.setLoggingFile(log, pv_errs::sev_warning);
  errs.setError(2306, "a");
  ::unsetenv("REMOTE_ADDR");
  EXPECT_NE(halvorn_test::TempFolder::read(log).find(",\"192.0.2.7\",2306,"), std::string::npos);
}

// A line that cannot be written is reported beside its entry, which stays the last one (the
// caller's code is what getLastError gives), and is not itself logged.
TEST(ErrorList, AnUnopenableLogFileIsReported) {
  pv_errs errs;
  errs.setLoggingFile("/nonexistent-folder/x/errors.log", pv_errs::sev_warning);
  errs.setError(2306, "a");
  ASSERT_EQ(errs.getNumberOfErrors(), 2);
  EXPECT_EQ(errs.getErrorNumber(1), 271);
  EXPECT_EQ(errs.getErrorNumber(2), 2306);
  EXPECT_EQ(errs.getLastError(), 2306);
  EXPECT_EQ(errs.getLastErrorString(), "Invalid URL: a");
  // rfind with position 0 matches only at the start of the text; the system's own wording after it
  // is left open.
  EXPECT_EQ(errs.getErrorString(1).rfind("The line of error 2306 could not be written to the logging file "
                                         "/nonexistent-folder/x/errors.log. OS returned the following error: ", 0),
            0u)
      << errs.getErrorString(1);
  // Being a warning, the 271 does not make the list invalid by itself; the caller's 2306 does.
  EXPECT_EQ(errs.getErrorSeverity(1), pv_errs::sev_warning);

  // Every later entry stays last too, and a repeat of the caller's code is still counted.
  errs.setError(2305, "b");
  EXPECT_EQ(errs.getLastError(), 2305);
  for (int i = 0; i < 3; ++i) errs.setError(2306, "c");
  EXPECT_EQ(errs.getLastError(), 2306);
  EXPECT_FALSE(errs.isValid());
}

// The log is written only when it is a regular file of one name at its own path: a symbolic
// link, a second name of another file and a named pipe without a reader are refused at once,
// the file they lead to is left as it was, and the caller's entry stays the last one.
TEST(ErrorList, ALogThatIsNoRegularFileOfOneNameIsNotWritten) {
  halvorn_test::TempFolder folder;
  const std::string other = folder.write("other.txt", "kept\n");
  // The mode differs from the 0666 handed to setLoggingFile below, so a mode applied through a
  // link would show in the check at the end.
  ASSERT_EQ(::chmod(other.c_str(), 0600), 0);
  // make puts the unfit object at the log's path, and reason is the text expected in the 271 entry
  // where a system error would otherwise stand.
  const struct {
    const char* kind;
    std::function<bool(const std::string&)> make;
    const char* reason;
  } cases[] = {
      {"symbolic link", [&](const std::string& log) { return ::symlink(other.c_str(), log.c_str()) == 0; },
       "it is a symbolic link"},
      {"second name", [&](const std::string& log) { return ::link(other.c_str(), log.c_str()) == 0; },
       "it has a second name"},
      {"named pipe", [](const std::string& log) { return ::mkfifo(log.c_str(), 0600) == 0; },
       "it is not a regular file"},
      {"folder", [](const std::string& log) { return ::mkdir(log.c_str(), 0700) == 0; }, "it is a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    const std::string log = folder.file(std::string("log-") + c.kind);
    ASSERT_TRUE(c.make(log));
    pv_errs errs;
    bool handed = false;
    errs.setLoggingFile(log, pv_errs::sev_warning, 0666, [&](int) { handed = true; });
    // A named pipe without a reader would keep an ordinary open waiting for good: the
    // recording runs on a worker and must end well within the bound.
    auto recording = std::async(std::launch::async, [&] { errs.setError(2306, "a"); });
    // The future from std::async waits for its worker when destroyed, so a stuck open would hang
    // the whole test run. Giving the pipe a reader first frees the worker.
    if (recording.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      const int reader = ::open(log.c_str(), O_RDONLY | O_NONBLOCK);  // lets a waiting open go on
      recording.wait();
      if (reader >= 0) ::close(reader);
      ADD_FAILURE() << "the log's open waited";
      continue;
    }
    EXPECT_FALSE(handed);
    EXPECT_EQ(errs.getLastError(), 2306);
    ASSERT_EQ(errs.getNumberOfErrors(), 2);
    EXPECT_EQ(errs.getErrorNumber(1), 271);
    EXPECT_NE(errs.getErrorString(1).find(log + ". OS returned the following error: " + c.reason), std::string::npos)
        << errs.getErrorString(1);
    struct stat status {};
    ASSERT_EQ(::stat(other.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(halvorn_test::TempFolder::read(other), "kept\n");
  }
}

// A log made by the writing of a line is handed to the holder's hook (to give it the store's
// owner and mode) once; a log that is there is never handed over.
TEST(ErrorList, OnlyALogMadeByTheWritingIsHandedOver) {
  halvorn_test::TempFolder folder;
  const std::string log = folder.file("errors.log");
  int handed = 0;
  pv_errs errs;
  errs.setLoggingFile(log, pv_errs::sev_warning, 0600, [&](int) { ++handed; });
  errs.setError(2306, "a");
  errs.setError(2305, "b");
  EXPECT_EQ(handed, 1);
  // Two entries and no 271 among them mean that both lines were written.
  EXPECT_EQ(errs.getNumberOfErrors(), 2);
  const std::string text = halvorn_test::TempFolder::read(log);
  EXPECT_EQ(text.rfind("Date, IP_address,", 0), 0u) << text;
  EXPECT_EQ(text.find("Date, IP_address,", 1), std::string::npos) << text;
}

TEST(ErrorHolder, CopiesCarryTheList) {
  holder original;
  original.record(2306);
  holder copy(original);
  EXPECT_FALSE(copy.isValid());
  EXPECT_EQ(copy.getLastError(), 2306);
  holder assigned;
  assigned = original;
  EXPECT_EQ(assigned.getErrorHandler()->getNumberOfErrors(), 1);

  holder other;
  other.appendErrors(original);
  // Appending adds to what is there, so one entry appended twice gives two.
  other.appendErrors(original);
  EXPECT_EQ(other.getErrorHandler()->getNumberOfErrors(), 2);
  other.clearAllErrors();
  EXPECT_TRUE(other.isValid());
  EXPECT_EQ(other.getLastErrorString(), "");
}

TEST(ErrorHolder, ForbiddenNameCharacters) {
  EXPECT_STREQ(halvorn::pv_invalid_name_chars, " ><\\/`;,+*\"");
  // Eleven characters and the terminating NUL; the size also shows that the name is an array and
  // not a pointer.
  EXPECT_EQ(sizeof halvorn::pv_invalid_name_chars, 12u);
}

}  // namespace
