// Archives written by the storage are read by python3's zipfile, and archives written by
// python3's zipfile are read, extended and committed by the storage.

#include <gtest/gtest.h>

#include "storage_test_support.h"
#include "zip_test_support.h"

using zipstor::ZipStorage;
using namespace ziptest;

namespace {

// Checks that archives pass unharmed between ZipStorage and python in both directions. A test lays
// its name and content pairs out as files in a folder. The write script packs such a folder into
// an archive, and the check script compares an archive with one and returns an exit status that
// the test expects to be 0. The storage works on the same archive path in between, inside a scope
// of its own, so that it is destroyed before python opens the result.
struct Member {
  std::string name;
  std::string bytes;
};

// Names double as file names and are joined by "," for the check script, so they may hold neither
// "/" nor a comma. In "seek" mode the write script sorts them, so compressible and noise are
// deflated while empty and one are stored.
std::vector<Member> sampleMembers()
{
  return {
      {"empty", ""},
      {"one", "x"},
      {"compressible", compressibleBytes(1 << 20)},
      {"noise", randomBytes(200000)},
  };
}

// Python: argv[1] the archive, argv[2] a folder holding the expected content of every
// member in a file of its name, argv[3] the expected entry names joined by ",".
const char kCheckScript[] = R"PY(
import os, sys, zipfile
archive, expected, names = sys.argv[1], sys.argv[2], sys.argv[3].split(",")
with zipfile.ZipFile(archive) as zf:
    if zf.testzip() is not None:
        sys.exit(2)
    if zf.namelist() != names:
        print(zf.namelist(), names)
        sys.exit(3)
    for name in os.listdir(expected):
        with open(os.path.join(expected, name), "rb") as f:
            if zf.read(name) != f.read():
                sys.exit(4)
)PY";

// Python: argv[1] the archive to write, argv[2] the folder of member files, argv[3] "seek"
// for a normal file or "stream" for an unseekable output (data descriptors).
const char kWriteScript[] = R"PY(
import io, os, sys, zipfile
archive, source, mode = sys.argv[1], sys.argv[2], sys.argv[3]
class Unseekable(io.RawIOBase):
    def __init__(self, f): self.f = f
    def writable(self): return True
    def seekable(self): return False
    def write(self, b): return self.f.write(b)
with open(archive, "wb") as out:
    target = out if mode == "seek" else Unseekable(out)
    with zipfile.ZipFile(target, "w") as zf:
        for i, name in enumerate(sorted(os.listdir(source))):
            method = zipfile.ZIP_STORED if i % 2 else zipfile.ZIP_DEFLATED
            with open(os.path.join(source, name), "rb") as f:
                data = f.read()
            if mode == "seek":
                zf.writestr(name, data, compress_type=method)
            else:
                with zf.open(zipfile.ZipInfo(name), "w") as w:
                    w.write(data)
)PY";

// Heads the expected name lists because the check script compares the whole list in order. It has
// no file in the expected folder, so its content is not compared.
const std::string kMarker = "___zip_storage_7B5AFEE1-3548-4C93-A185-1F850C07DE4C";

class InteropTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    // A skip raised in SetUp keeps the test body from running.
    if (!havePython()) GTEST_SKIP() << "/usr/bin/python3 is absent: interoperability not checked";
  }

  std::string archive() const { return m_folder.file("a.zip"); }

  // Use a new folder name for each set: the check script looks up every file it finds there, and a
  // leftover one missing from the archive makes it fail.
  std::string writeExpected(const std::vector<Member>& members, const std::string& folderName)
  {
    const std::string folder = m_folder.file(folderName);
    mkdir(folder.c_str(), 0700);
    for (const Member& member : members) writeFile(folder + "/" + member.name, member.bytes);
    return folder;
  }

  TmpDirScope m_tmp;
  TempFolder m_folder;
};

TEST_F(InteropTest, PythonReadsOurArchive)
{
  const std::vector<Member> members = sampleMembers();
  {
    ZipStorage storage;
    storage.open(posixPath(archive()), ZipStorage::Create);
    for (const Member& member : members) writeMember(storage, PAL::fromUtf8(member.name), member.bytes);
    writeMember(storage, L"stored", "plain text, stored", 0);
    storage.commit(noProgress());
  }
  std::vector<Member> expected = members;
  expected.push_back({"stored", "plain text, stored"});
  const std::string folder = writeExpected(expected, "expected");
  // New members are expected sorted by name, not in the order written: "empty" was written first
  // but is listed after "compressible".
  EXPECT_EQ(runPython(kCheckScript, {archive(), folder, kMarker + ",compressible,empty,noise,one,stored"}), 0);
}

TEST_F(InteropTest, NonAsciiNamesSurviveBothWays)
{
  const std::string name = "d\xc3\xa9j\xc3\xa0 vu";  // UTF-8
  const std::vector<Member> members = {{name, "content"}};
  const std::string source = writeExpected(members, "source");
  ASSERT_EQ(runPython(kWriteScript, {archive(), source, "seek"}), 0);
  {
    ZipStorage storage;
    storage.open(posixPath(archive()), ZipStorage::ReadWrite);
    EXPECT_EQ(readMember(storage, PAL::fromUtf8(name)), "content");
    writeMember(storage, L"\u00fcber", "ours");
    storage.commit(noProgress());
  }
  // The literal is split because b and e are hex digits: unsplit, the escape \xbc would swallow
  // them.
  const std::vector<Member> expected = {{name, "content"}, {"\xc3\xbc" "ber", "ours"}};
  const std::string folder = writeExpected(expected, "expected");
  EXPECT_EQ(runPython(kCheckScript, {archive(), folder, kMarker + "," + name + ",\xc3\xbc" "ber"}), 0);
}

TEST_F(InteropTest, WeReadExtendAndCommitPythonArchives)
{
  const std::vector<Member> members = sampleMembers();
  const std::string source = writeExpected(members, "source");
  for (const char* mode : {"seek", "stream"}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(runPython(kWriteScript, {archive(), source, mode}), 0);
    {
      ZipStorage storage;
      storage.open(posixPath(archive()), ZipStorage::ReadWrite);
      for (const Member& member : members) EXPECT_EQ(readMember(storage, PAL::fromUtf8(member.name)), member.bytes);
      writeMember(storage, L"added", "added by us");
      storage.commit(noProgress());
      // Reads again through the storage that is still open, so it must find the members in the
      // archive as committed.
      for (const Member& member : members) EXPECT_EQ(readMember(storage, PAL::fromUtf8(member.name)), member.bytes);
    }
    std::vector<Member> expected = members;
    expected.push_back({"added", "added by us"});
    const std::string folder = writeExpected(expected, std::string("expected_") + mode);
    // Entries already there keep their places and new ones follow: "added" comes last although it
    // sorts before "compressible".
    EXPECT_EQ(runPython(kCheckScript, {archive(), folder, kMarker + ",compressible,empty,noise,one,added"}), 0);
  }
}

}  // namespace
