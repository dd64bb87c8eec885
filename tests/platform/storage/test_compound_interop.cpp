// Compound files made or checked by independent tools: files built by `gsf createole` from a
// folder tree read back byte-identical, and the test writer's files (which the other tests rely
// on) are accepted by python3-olefile with the same contents. Skipped when the tool is absent.

#include <gtest/gtest.h>

#include <filesystem>

#include "compound_file_writer.h"
#include "platform/storage/open_storage_file.h"
#include "platform/storage/storage_error.h"
#include "storage_test_support.h"

namespace {

namespace fs = std::filesystem;
using storage_test::Node;
using storage_test::patternData;
using storage_test::readToEnd;

// One stream of the test tree. Its contents are not stored here: both tests make them from the
// size and the entry's position in kTree.
struct FileSpec {
  std::string path;  // relative, '/'-separated
  size_t size;
};

// The position in this list is the patternData seed, so writing and checking must use the same
// index. The sizes 4095 and 4096 lie on either side of the mini-stream cutoff. A new top-level
// name must also go into the argument list of the gsf test, and the last path parts below Nested
// must stay unique, because the olefile test puts those streams into one storage.
const std::vector<FileSpec> kTree = {
    {"Tiny", 3},          {"Edge", 4095},           {"Cut", 4096},          {"Big", 100 * 1024},
    {"Nested/a", 3},      {"Nested/b", 100 * 1024}, {"Nested/Deeper/c", 4095}, {"Nested/Deeper/d", 4096},
    {"Huge", 2 * 1024 * 1024},
};

// Widens char by char without decoding, which is right for the plain ASCII names used here but not
// for UTF-8 text.
std::wstring widen(const std::string& text) {
  return std::wstring(text.begin(), text.end());
}

// Opens `relative` ("A/B/c") below `root` and reads the whole stream.
std::string readPath(const storage::Storage& root, const std::string& relative) {
  // Owns the storage that `at` points to once the path has left the root; the root itself stays
  // the caller's.
  std::unique_ptr<storage::Storage> current;
  const storage::Storage* at = &root;
  std::string rest = relative;
  // Each pass opens one storage and cuts its name off the front: "Nested/Deeper/c" takes two
  // passes and leaves "c", while "Tiny" takes none and is opened directly in the root.
  for (size_t slash = rest.find('/'); slash != std::string::npos; slash = rest.find('/')) {
    // The next storage is opened through `at` before the assignment destroys the previous one, so
    // `at` is still valid during the call.
    current = at->openStorage(widen(rest.substr(0, slash)));
    at = current.get();
    rest = rest.substr(slash + 1);
  }
  // 7000 is a multiple of neither 512 nor 4096, so on the larger streams the reads start and end
  // inside sectors.
  return readToEnd(*at->openStream(widen(rest)), 7000);
}

TEST(GsfInteropTest, FolderTreeBuiltByGsfReadsBackByteIdentical) {
  const std::string gsf = storage_test::findInPath("gsf");
  if (gsf.empty()) {
    GTEST_SKIP() << "gsf (Debian package libgsf-bin) is not installed: cannot build the fixture";
  }
  const std::string folder = storage_test::makeTestFolder();
  const fs::path tree = fs::path(folder) / "tree";
  for (size_t i = 0; i < kTree.size(); ++i) {
    const fs::path file = tree / kTree[i].path;
    // Succeeds too when the folder already exists, as it does for the second and later files below
    // Nested.
    fs::create_directories(file.parent_path());
    storage_test::writeTextFile(file.string(), patternData(kTree[i].size, static_cast<uint32_t>(i)));
  }
  const std::string output = folder + "/gsf.ole";
  // gsf names each root element after the base name of its argument.
  std::vector<std::string> argv = {gsf, "createole", output};
  // Just the first path parts are passed: the whole Nested subtree comes in through its folder. A
  // kTree entry whose first part is missing here would not be found when reading back.
  for (const char* top : {"Tiny", "Edge", "Cut", "Big", "Nested", "Huge"}) {
    argv.push_back((tree / top).string());
  }
  // An assertion, because the rest of the test has nothing to read without the output file.
  ASSERT_EQ(storage_test::runProgram(argv), 0) << "gsf createole failed";

  const auto root = storage::openStorageFile(output);
  for (size_t i = 0; i < kTree.size(); ++i) {
    SCOPED_TRACE(kTree[i].path);
    // Compared inside EXPECT_TRUE so that a mismatch does not print up to 2 MiB of data; the trace
    // names the path instead.
    EXPECT_TRUE(readPath(*root, kTree[i].path) == patternData(kTree[i].size, static_cast<uint32_t>(i)));
  }
  // The Nested storage is a temporary that is gone after this statement, so Deeper has to stay
  // usable without its parent object.
  const auto deeper = root->openStorage(L"Nested")->openStorage(L"Deeper");
  const std::vector<storage::ElementInfo> elements = deeper->elements();
  ASSERT_EQ(elements.size(), 2u);
  EXPECT_EQ(elements[0].name, L"c");
  EXPECT_EQ(elements[0].size, 4095u);
  EXPECT_EQ(elements[1].name, L"d");
  EXPECT_EQ(elements[1].size, 4096u);
}

// Takes the compound file and the output folder as arguments. Path parts are joined with "__", so
// stream a in Nested becomes the flat file Nested__a. A defect at or above the chosen level raises
// an exception, which ends python with a non-zero exit code and so fails the caller's assertion.
constexpr const char* kOlefileExtract = R"PY(
import os, sys, olefile
ole = olefile.OleFileIO(sys.argv[1], raise_defects=olefile.DEFECT_INCORRECT)
for path in ole.listdir(streams=True, storages=False):
    with open(os.path.join(sys.argv[2], "__".join(path)), "wb") as out:
        out.write(ole.openstream(path).read())
)PY";

// The parameter is the major version of the file to write.
class OlefileInteropTest : public ::testing::TestWithParam<uint16_t> {};

TEST_P(OlefileInteropTest, WriterFilesAreAcceptedByOlefile) {
  const std::string python = "/usr/bin/python3";
  // The import is tried only if the interpreter exists; a failing import means the module is
  // missing and skips the test.
  if (!storage_test::isExecutable(python) || storage_test::runProgram({python, "-c", "import olefile"}) != 0) {
    GTEST_SKIP() << "python3-olefile is not installed: cannot check the writer's files";
  }
  std::vector<Node> nested;
  std::vector<Node> top;
  for (size_t i = 0; i < kTree.size(); ++i) {
    const std::string& path = kTree[i].path;
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is the name.
    // "Nested/Deeper/c" becomes "c" and goes directly into Nested: this tree has no Deeper level.
    Node stream = Node::stream(widen(path.substr(path.rfind('/') + 1)), patternData(kTree[i].size, static_cast<uint32_t>(i)));
    (path.find('/') == std::string::npos ? top : nested).push_back(stream);
  }
  // Added after the loop, when `nested` has received its four streams.
  top.push_back(Node::storage(L"Nested", nested));
  const std::string folder = storage_test::makeTestFolder();
  const std::string file = folder + "/writer.cfb";
  storage_test::WriteOptions options;
  options.majorVersion = GetParam();
  options.interleaveStreams = true;
  storage_test::writeCompoundFile(Node::storage(L"", top), options).save(file);

  const std::string extracted = folder + "/extracted";
  fs::create_directories(extracted);
  ASSERT_EQ(storage_test::runProgram({python, "-c", kOlefileExtract, file, extracted}), 0) << "olefile rejected the file";
  // The same file is also read with the project's own reader, so both readers are held against the
  // same expected bytes.
  const auto root = storage::openStorageFile(file);
  for (size_t i = 0; i < kTree.size(); ++i) {
    const std::string& path = kTree[i].path;
    // Must match the script's naming: "Tiny" stays "Tiny" and "Nested/Deeper/c" is looked up as
    // "Nested__c".
    const std::string flat = path.find('/') == std::string::npos ? path : "Nested__" + path.substr(path.rfind('/') + 1);
    SCOPED_TRACE(path);
    const std::string expected = patternData(kTree[i].size, static_cast<uint32_t>(i));
    EXPECT_TRUE(storage_test::readTextFile(extracted + "/" + flat) == expected);
    const std::string ours = readPath(*root, path.find('/') == std::string::npos ? path : "Nested/" + path.substr(path.rfind('/') + 1));
    EXPECT_TRUE(ours == expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, OlefileInteropTest, ::testing::Values(3, 4),
                         [](const ::testing::TestParamInfo<uint16_t>& info) { return "v" + std::to_string(info.param); });

}  // namespace
