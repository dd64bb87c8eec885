// The storage reads an archive by the same records as every other ZIP reader, or refuses it:
// the end record, the ZIP64 locator and record, and a central directory whose counted entries
// end where it ends. What the archive layer writes is read back by this storage and by
// python3's zipfile alike, also where a field of its end records happens to hold the bytes
// of a record signature.

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "limited_child.h"
#include "storage_test_support.h"
#include "zip_storage/archive_writer.h"
#include "zip_storage/io_handler.h"
#include "zip_storage/utils.h"
#include "zip_test_support.h"

using zipstor::ZipError;
using zipstor::ZipStorage;
using namespace ziptest;

namespace {

// ---- archives put together byte by byte (stored entries) ----

std::string le(uint64_t value, int bytes)
{
  std::string text;
  for (int i = 0; i < bytes; ++i) text += static_cast<char>((value >> (8 * i)) & 0xFF);
  return text;
}

uint32_t crcOf(const std::string& bytes)
{
  uint32_t crc = 0xFFFFFFFFu;
  for (const unsigned char c : bytes) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::string localEntry(const std::string& name, const std::string& data)
{
  return le(0x04034b50, 4) + le(20, 2) + le(0, 2) + le(0, 2) + le(0, 2) + le(0x21, 2) + le(crcOf(data), 4) +
         le(data.size(), 4) + le(data.size(), 4) + le(name.size(), 2) + le(0, 2) + name + data;
}

std::string centralEntry(const std::string& name, const std::string& data, size_t localAt)
{
  return le(0x02014b50, 4) + le(20, 2) + le(20, 2) + le(0, 2) + le(0, 2) + le(0, 2) + le(0x21, 2) +
         le(crcOf(data), 4) + le(data.size(), 4) + le(data.size(), 4) + le(name.size(), 2) + le(0, 2) + le(0, 2) +
         le(0, 2) + le(0, 2) + le(0, 4) + le(localAt, 4) + name;
}

std::string endRecord(uint64_t entries, size_t directorySize, size_t directoryAt, const std::string& comment = "")
{
  return le(0x06054b50, 4) + le(0, 2) + le(0, 2) + le(entries, 2) + le(entries, 2) + le(directorySize, 4) +
         le(directoryAt, 4) + le(comment.size(), 2) + comment;
}

std::string zip64Record(uint64_t entries, size_t directorySize, size_t directoryAt)
{
  return le(0x06064b50, 4) + le(44, 8) + le(45, 2) + le(45, 2) + le(0, 4) + le(0, 4) + le(entries, 8) +
         le(entries, 8) + le(directorySize, 8) + le(directoryAt, 8);
}

std::string zip64Locator(size_t recordAt, uint32_t disk = 0)
{
  return le(0x07064b50, 4) + le(disk, 4) + le(recordAt, 8) + le(1, 4);
}

struct Member {
  std::string name;
  std::string data;
};

// The local entries of `members`, one after another; `at` receives where each starts.
std::string withLocals(const std::vector<Member>& members, std::vector<size_t>& at)
{
  std::string bytes;
  for (const Member& member : members) {
    at.push_back(bytes.size());
    bytes += localEntry(member.name, member.data);
  }
  return bytes;
}

std::string directoryOf(const std::vector<Member>& members, const std::vector<size_t>& at)
{
  std::string directory;
  for (size_t i = 0; i < members.size(); ++i) directory += centralEntry(members[i].name, members[i].data, at[i]);
  return directory;
}

const std::vector<Member> kTrue = {{"a", "alpha"}, {"b", "beta"}};

// A second directory in which "a" is another entry, with a ZIP64 record of its own, and
// then the true directory: minizip reads the second when the end records lead it there,
// every other reader the first.
struct TwoDirectories {
  std::string bytes;      // up to the end of the true directory
  size_t record = 0;      // where the second directory's ZIP64 record starts
  size_t first = 0;       // where the true directory starts
  std::string directory;  // its bytes
};

TwoDirectories twoDirectories()
{
  TwoDirectories parts;
  std::vector<Member> all = kTrue;
  all.push_back({"a", "EVIL!"});
  std::vector<size_t> at;
  parts.bytes = withLocals(all, at);
  const size_t second = parts.bytes.size();
  const std::string secondDir = centralEntry("a", "EVIL!", at[2]) + centralEntry("b", "beta", at[1]);
  parts.bytes += secondDir;
  parts.record = parts.bytes.size();
  parts.bytes += zip64Record(2, secondDir.size(), second);
  parts.first = parts.bytes.size();
  parts.directory = directoryOf(kTrue, at);
  parts.bytes += parts.directory;
  return parts;
}

// The end record's comment holds a ZIP64 locator that names the second directory: minizip
// takes the last locator signature near the end of the file.
std::string locatorInComment()
{
  const TwoDirectories parts = twoDirectories();
  return parts.bytes + endRecord(2, parts.directory.size(), parts.first, zip64Locator(parts.record));
}

// The locator before the end record names the ZIP64 record of the second directory, while the
// ZIP64 record just before the locator (where other readers take it) describes the first.
std::string locatorNamingAnotherRecord()
{
  const TwoDirectories parts = twoDirectories();
  return parts.bytes + zip64Record(2, parts.directory.size(), parts.first) + zip64Locator(parts.record) +
         endRecord(0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
}

// A sound locator before the end record, and a locator signature in the comment that minizip
// takes instead (it does not hold, so minizip reads the end record alone).
std::string locatorHiddenByComment()
{
  std::vector<size_t> at;
  std::string bytes = withLocals(kTrue, at);
  const size_t first = bytes.size();
  const std::string directory = directoryOf(kTrue, at);
  bytes += directory + zip64Record(2, directory.size(), first) + zip64Locator(first + directory.size());
  return bytes + endRecord(2, directory.size(), first, zip64Locator(0, 7));
}

// A plain archive whose end record counts `counted` entries.
std::string plainArchive(uint64_t counted, const std::string& comment = "")
{
  std::vector<size_t> at;
  std::string bytes = withLocals(kTrue, at);
  const size_t first = bytes.size();
  const std::string directory = directoryOf(kTrue, at);
  return bytes + directory + endRecord(counted, directory.size(), first, comment);
}

// The same with a ZIP64 record that counts `counted` entries.
std::string zip64Archive(uint64_t counted, const std::string& comment = "")
{
  std::vector<size_t> at;
  std::string bytes = withLocals(kTrue, at);
  const size_t first = bytes.size();
  const std::string directory = directoryOf(kTrue, at);
  bytes += directory + zip64Record(counted, directory.size(), first) + zip64Locator(first + directory.size());
  return bytes + endRecord(0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, comment);
}

// ---- what python3's zipfile makes of an archive ----

// argv[1] the archive, argv[2] the output: one line per entry, its name and its content in
// hexadecimal, or a first line "error" when the archive or an entry cannot be read.
const char kViewScript[] = R"PY(
import sys, zipfile
out = open(sys.argv[2], "w")
try:
    with zipfile.ZipFile(sys.argv[1]) as zf:
        lines = [info.filename + " " + zf.read(info).hex() for info in zf.infolist()]
    out.write("\n".join(lines))
except Exception as error:
    out.write("error " + type(error).__name__)
)PY";

// The members as python reads them (the last entry of a name wins, as in the storage);
// `readable` false when python refuses the archive.
struct PythonView {
  bool readable = false;
  std::map<std::string, std::string> members;
};

std::string fromHex(const std::string& hex)
{
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

PythonView pythonView(const std::string& archive, const std::string& output)
{
  PythonView view;
  if (runPython(kViewScript, {archive, output}) != 0) return view;
  std::ifstream in(output);
  std::string line;
  view.readable = true;
  while (std::getline(in, line)) {
    if (line.compare(0, 6, "error ") == 0) {
      view.readable = false;
      break;
    }
    const size_t space = line.find(' ');
    view.members[line.substr(0, space)] = fromHex(line.substr(space + 1));
  }
  std::remove(output.c_str());
  return view;
}

class RecordAgreement : public ::testing::Test {
protected:
  std::string archive() const { return m_folder.file("a.zip"); }

  // Opens the archive read-only and reads a and b; the code of the failure, -1 for none.
  int storageReads(std::map<std::string, std::string>& members)
  {
    return zipCode([&] {
      ZipStorage storage;
      storage.open(posixPath(archive()), ZipStorage::ReadOnly);
      for (const Member& member : kTrue) members[member.name] = readMember(storage, PAL::fromUtf8(member.name));
    });
  }

  TmpDirScope m_tmp;
  TempFolder m_folder;
};

}  // namespace

// Archives whose records lead minizip elsewhere than the readers that follow the format (a
// locator in the comment naming a second directory, a locator naming another ZIP64 record
// than the one before it, a locator hidden behind a later signature) are refused at open
// (code 26), never read as other content; sound ones are read as python reads them. An
// archive whose count of entries stops short of its directory is refused too.
TEST_F(RecordAgreement, TheStorageReadsByTheRecordsEveryReaderTakesOrRefuses)
{
  const struct {
    const char* what;
    std::string bytes;
    bool refused;
  } cases[] = {
      {"plain", plainArchive(2), false},
      {"plain with a comment", plainArchive(2, "a comment"), false},
      {"ZIP64 records", zip64Archive(2), false},
      // minizip looks for the locator within the last 65,535 bytes of the file.
      {"ZIP64 records and a comment of 65,493 bytes", zip64Archive(2, std::string(65493, 'c')), false},
      {"ZIP64 locator beyond minizip's reach", zip64Archive(2, std::string(65494, 'c')), true},
      {"locator signature in a comment that minizip cannot take", plainArchive(2, "x" + zip64Locator(0, 9)), false},
      {"locator in the comment names a second directory", locatorInComment(), true},
      {"locator names another ZIP64 record", locatorNamingAnotherRecord(), true},
      {"locator hidden by a signature in the comment", locatorHiddenByComment(), true},
      {"end record counts fewer entries than the directory holds", plainArchive(1), true},
      {"ZIP64 record counts fewer entries than the directory holds", zip64Archive(1), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(archive(), c.bytes);
    std::map<std::string, std::string> members;
    const int code = storageReads(members);
    if (c.refused) {
      EXPECT_EQ(code, ZipError::BadZipFile);
      continue;
    }
    ASSERT_EQ(code, -1);
    EXPECT_EQ(members["a"], "alpha");
    EXPECT_EQ(members["b"], "beta");
    if (havePython()) {
      const PythonView view = pythonView(archive(), m_folder.file("view.txt"));
      EXPECT_TRUE(view.readable);
      EXPECT_EQ(view.members, members);
    }
  }
}

// An archive whose end record counts fewer entries than its directory holds is not taken for
// the smaller archive: a writable open refuses it, so no commit can drop the member left out,
// and the file stays as it was.
TEST_F(RecordAgreement, ACommitNeverDropsAMemberThatTheCountLeftOut)
{
  {
    ZipStorage storage;
    storage.open(posixPath(archive()), ZipStorage::Create);
    writeMember(storage, L"a", "alpha");
    writeMember(storage, L"b", "beta");
    writeMember(storage, L"c", "gamma");
    storage.commit(noProgress());
  }
  std::string bytes = readFile(archive());
  const size_t end = bytes.size() - 22;
  ASSERT_EQ(get16(bytes, end + 10), 4);
  put16(bytes, end + 8, 3);
  put16(bytes, end + 10, 3);
  writeFile(archive(), bytes);

  ZipStorage storage;
  const int code = zipCode([&] {
    storage.open(posixPath(archive()), ZipStorage::ReadWrite);
    writeMember(storage, L"d", "delta");
    storage.commit(noProgress());
  });
  EXPECT_EQ(code, ZipError::BadZipFile);
  EXPECT_EQ(readFile(archive()), bytes);
  if (havePython()) {
    const PythonView view = pythonView(archive(), m_folder.file("view.txt"));
    EXPECT_EQ(view.members.count("c"), 1u);
  }
}

// An archive that would not read back is refused when it is written, while the caller still
// has its content, not at the next commit or open: a member whose name ends in the bytes of a
// ZIP64 locator that does not hold makes an archive that no reader takes. Closing the member's
// stream says so (code 5); the commit after it keeps the archive as it was.
TEST_F(RecordAgreement, AnArchiveThatWouldNotReadBackIsRefusedWhenWritten)
{
  {
    ZipStorage storage;
    storage.open(posixPath(archive()), ZipStorage::Create);
    writeMember(storage, L"a", "alpha");
    storage.commit(noProgress());
  }
  const std::string before = readFile(archive());
  const std::wstring name = std::wstring(L"zPK\x06\x07") + L"ABCDEFGHIJKLMNOP";
  ZipStorage storage;
  storage.open(posixPath(archive()), ZipStorage::ReadWrite);
  std::string text;
  const int code = zipCode([&] {
    try {
      writeMember(storage, name, "hidden");
    } catch (const ZipError& error) {
      text = PAL::toUtf8(error.text());
      throw;
    }
  });
  EXPECT_EQ(code, ZipError::WriteFailed);
  EXPECT_NE(text.find("does not read back"), std::string::npos) << text;
  storage.commit(noProgress());
  EXPECT_EQ(readFile(archive()), before);
  EXPECT_EQ(readMember(storage, L"a"), "alpha");
  EXPECT_EQ(zipCode([&] { readMember(storage, name); }), ZipError::MemberNotFound);
  storage.close();
}

namespace {

const size_t kLocalFixed = 30;
const size_t kCentralFixed = 46;

std::string entryName(int i)
{
  return "m" + std::to_string(i);
}

// Writes the marker, a stored member "pad" of `padding` zero bytes and `members` empty
// members through the archive layer.
void writeArchive(const std::string& path, size_t padding, int members)
{
  zipstor::ArchiveWriter writer;
  writer.open(posixPath(path), zipstor::ArchiveWriter::Create, zipstor::IoHandler::TempLock);
  writer.openMember(zipstor::memberNameToPath(ZipStorage::kMarkerName), 0);
  writer.closeMember();
  writer.openMember(zipstor::memberNameToPath(L"pad"), 0);
  const std::string zeros(1 << 20, '\0');
  for (size_t done = 0; done < padding;) {
    const size_t chunk = std::min(zeros.size(), padding - done);
    writer.write(zeros.data(), static_cast<unsigned>(chunk));
    done += chunk;
  }
  writer.closeMember();
  for (int i = 0; i < members; ++i) {
    writer.openMember(zipstor::memberNameToPath(PAL::fromUtf8(entryName(i))), 0);
    writer.closeMember();
  }
  writer.close();
}

}  // namespace

// Archives of 65,535 entries and more whose directory starts, or ends, at byte 0x07064B50
// (117,853,008): there a field of the end records holds the bytes of the ZIP64 locator's
// signature, which minizip takes for the locator. What the archive layer writes opens and
// reads in the storage and in python3's zipfile all the same.
TEST_F(RecordAgreement, DirectoriesAtTheLocatorSignaturesPositionReadBack)
{
  if (kSanitizedBuild) GTEST_SKIP() << "65,535 entries and 117 MB written twice: too slow under the sanitizer";
  const int members = 65534;
  const size_t markerLength = std::string(PAL::toUtf8(ZipStorage::kMarkerName)).size();
  size_t locals = kLocalFixed + markerLength + kLocalFixed + 3;
  size_t directory = kCentralFixed + markerLength + kCentralFixed + 3;
  for (int i = 0; i < members; ++i) {
    locals += kLocalFixed + entryName(i).size();
    directory += kCentralFixed + entryName(i).size();
  }
  const size_t signature = 0x07064b50;
  const struct {
    const char* what;
    size_t padding;
  } cases[] = {
      {"directory starts there", signature - locals},
      {"directory ends there", signature - directory - locals},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeArchive(archive(), c.padding, members);
    {
      // The layout is the one meant: the ZIP64 record tells where the directory lies.
      std::ifstream in(archive(), std::ios::binary);
      in.seekg(-(22 + 20 + 56), std::ios::end);
      std::string tail(56, '\0');
      in.read(&tail[0], 56);
      ASSERT_EQ(get32(tail, 0), 0x06064b50u);
      ASSERT_EQ(get32(tail, 48), c.padding + locals);
    }
    ZipStorage storage;
    ASSERT_EQ(zipCode([&] { storage.open(posixPath(archive()), ZipStorage::ReadOnly); }), -1);
    EXPECT_EQ(readMember(storage, L"m0"), "");
    EXPECT_EQ(readMember(storage, PAL::fromUtf8(entryName(members - 1))), "");
    storage.close();
    if (havePython()) {
      const char script[] = R"PY(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as zf:
    names = zf.namelist()
    if len(names) != int(sys.argv[2]) or zf.read(sys.argv[3]) != b"": sys.exit(3)
)PY";
      EXPECT_EQ(runPython(script, {archive(), std::to_string(members + 2), entryName(members - 1)}), 0);
    }
  }
}
