// The one open for writing: plain names in a folder held by descriptor, never a link, a pipe
// or a folder, O_TRUNC only on a regular file, and owner and mode only for a file it made.

#include "platform/file/write_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "file_fixture.h"

namespace {

using plat::file::Folder;
using plat::file::openForWriting;

class WriteOpen : public FilePrimitives {};

TEST_F(WriteOpen, RefusesWhatIsNoPlainRegularFileAndCutsNothingShort) {
  ASSERT_EQ(::mkdir(path("sub").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
  writeText(path("target"), "kept");
  ASSERT_EQ(::symlink(path("target").c_str(), path("link").c_str()), 0);
  ASSERT_EQ(::symlink(path("nowhere").c_str(), path("dangling").c_str()), 0);
  const Folder folder(folder_);
  ASSERT_TRUE(folder.isOpen());
  struct Case {
    const char* name;
    int error;
  };
  const Case cases[] = {{"sub/x", EXDEV}, {"..", EXDEV}, {"", EXDEV},     {"sub", EISDIR},
                        {"pipe", EINVAL}, {"link", ELOOP}, {"dangling", ELOOP}};
  for (const Case& c : cases) {
    errno = 0;
    bool created = true;
    EXPECT_EQ(openForWriting(folder, c.name, O_WRONLY | O_CREAT | O_TRUNC, 0600, false, &created), -1) << c.name;
    EXPECT_EQ(errno, c.error) << c.name;
    EXPECT_FALSE(created) << c.name;
    EXPECT_NE(plat::file::refusalReason(c.error), nullptr);
  }
  EXPECT_EQ(readText(path("target")), "kept");
  EXPECT_NE(::access(path("nowhere").c_str(), F_OK), 0);
  EXPECT_NE(::access(path("sub/x").c_str(), F_OK), 0);
}

TEST_F(WriteOpen, TellsAFileItMadeFromOneThatWasThere) {
  const Folder folder(folder_);
  bool created = false;
  int fd = openForWriting(folder, "new", O_WRONLY | O_CREAT, 0600, true, &created);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(created);
  ::close(fd);
  writeText(path("new"), "abc");
  fd = openForWriting(folder, "new", O_WRONLY | O_CREAT | O_TRUNC, 0600, true, &created);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(created);
  struct stat status {};
  ASSERT_EQ(::fstat(fd, &status), 0);
  EXPECT_EQ(status.st_size, 0);
  EXPECT_FALSE(::fcntl(fd, F_GETFL) & O_NONBLOCK);
  EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
  ::close(fd);
}

// A file written in place must have one name; a file that is only replaced by rename need not.
TEST_F(WriteOpen, OneNameOnlyForFilesWrittenInPlace) {
  writeText(path("log"), "line\n");
  ASSERT_EQ(::link(path("log").c_str(), path("second").c_str()), 0);
  const Folder folder(folder_);
  errno = 0;
  EXPECT_EQ(openForWriting(folder, "log", O_WRONLY | O_APPEND | O_TRUNC, 0, true), -1);
  EXPECT_EQ(errno, EMLINK);
  EXPECT_EQ(readText(path("log")), "line\n");
  const int fd = openForWriting(folder, "log", O_WRONLY | O_APPEND, 0, false);
  EXPECT_GE(fd, 0);
  if (fd >= 0) ::close(fd);
}

// The folder is the one opened, whatever its path leads to later: a symbolic link swapped into
// the path after the folder was opened does not move the files opened in it.
TEST_F(WriteOpen, AFolderSwappedForALinkAfterItWasOpenedDoesNotRedirect) {
  ASSERT_EQ(::mkdir(path("logs").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(path("elsewhere").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("logs", path("sub").c_str()), 0);
  const Folder folder(path("sub"));
  ASSERT_TRUE(folder.isOpen());
  ASSERT_EQ(::unlink(path("sub").c_str()), 0);
  ASSERT_EQ(::symlink("elsewhere", path("sub").c_str()), 0);
  const int fd = openForWriting(folder, "made", O_WRONLY | O_CREAT | O_EXCL, 0600, true);
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_EQ(::access(path("logs/made").c_str(), F_OK), 0);
  EXPECT_NE(::access(path("elsewhere/made").c_str(), F_OK), 0);
}

// The path form refuses a link at the path, or resolves it once to the file it names.
TEST_F(WriteOpen, APathWithALinkIsRefusedOrResolvedOnce) {
  writeText(path("target"), "old");
  ASSERT_EQ(::symlink("target", path("link").c_str()), 0);
  errno = 0;
  EXPECT_EQ(openForWriting(path("link"), O_WRONLY | O_TRUNC, 0, false, plat::file::LinkAtPath::refuse), -1);
  EXPECT_EQ(errno, ELOOP);
  const int fd = openForWriting(path("link"), O_WRONLY | O_TRUNC, 0, false, plat::file::LinkAtPath::resolve);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "new", 3), 3);
  ::close(fd);
  EXPECT_EQ(readText(path("target")), "new");
}

}  // namespace
