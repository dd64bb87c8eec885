// Reading project documents: versions, stream and data-source counts, optional data-source
// elements, stored paths from this system and from Windows, documents that are refused, and
// the ceilings on what a project's members may inflate to.

#include <cstdlib>
#include <cstring>

#include "encoded_text.h"
#include "eng/project.h"
#include "limited_child.h"
#include "pal/base64.h"
#include "pal/percent_decode.h"
#include "pal/str_decode_error.h"
#include "pal/utf8_lenient.h"
#include "platform/registry/key.h"
#include "platform/registry/value.h"
#include "project_test_support.h"

using raxoeng::Project;
using namespace projecttest;

namespace {

// Project documents are built here as strings, written to a project file in a temporary folder and
// opened through Project::open, after which a test checks either the error raised or the values
// read. The string helpers nest: stream goes into streams and dataSource into dataSources, and
// both lists go into document, so a case can spoil one part and leave the rest valid. The
// fixture's open joins writing and opening, and its data file must exist first because the default
// data source points to it. The later tests also set size ceilings through an environment variable
// and a registry key, which must be in place before the project opens.
const uint32_t kInvalidDocument = 0x8004083F;

std::string props(int controller = 0)
{
  return "<properties><raxoVersion>9.9</raxoVersion><controllerId>" + std::to_string(controller) +
         "</controllerId></properties>";
}

// The name goes in without XML escaping, so callers must pass text that is already valid as
// character data. Type and segment form the pair under which the project looks the member up.
std::string stream(int id, int type, unsigned segment, const std::string& name)
{
  return "<projectStream id=\"" + std::to_string(id) + "\"><streamType>" + std::to_string(type) +
         "</streamType><segmentNum>" + std::to_string(segment) + "</segmentNum><name>" + name +
         "</name></projectStream>";
}

// The declared count is separate from the items so that the two can disagree: streams(2, one
// stream) yields a document that is refused for its count.
std::string streams(unsigned count, const std::string& items)
{
  return "<projectStreams count=\"" + std::to_string(count) + "\">" + items + "</projectStreams>";
}

// Without withAlt the alt attribute is left out altogether, which is a different document from one
// with alt="". The relative path stands before the full one because the reader refuses the other
// order.
std::string path(const std::string& relative, const std::string& full, const std::string& alt = "",
                 bool withAlt = true)
{
  return "<path><relativeWin>" + relative + "</relativeWin><fullWin" + (withAlt ? " alt=\"" + alt + "\"" : "") +
         ">" + full + "</fullWin></path>";
}

// Optional elements land after verifyHash, where the reader expects them. The hash is padded with
// a blank and a line break on purpose: a test expects it back as plain "abc". The sample is a
// string, not a number, so that a case can pass a value megabytes long.
std::string dataSource(int id, const std::string& pathElement, const std::string& optional = "",
                       const std::string& sample = "1")
{
  return "<dataSource id=\"" + std::to_string(id) + "\"><format>0</format>" + pathElement + "<sample>" + sample +
         "</sample><verifyHash> abc\n</verifyHash>" + optional + "</dataSource>";
}

std::string dataSources(unsigned count, const std::string& items)
{
  return "<dataSources count=\"" + std::to_string(count) + "\">" + items + "</dataSources>";
}

// The version is raw attribute text rather than two numbers, so a case can also slip an unknown
// attribute into the root element. The default, 1.3, is a version the reader accepts.
std::string document(const std::string& body, const std::string& version = "majorVersion=\"1\" minorVersion=\"3\"",
                     const std::string& endian = "little")
{
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<raxoProject xmlns=\"http://www.halvorn.com/xmlns/schema/raxo_project_1\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" " +
         version + " endian=\"" + endian + "\">" + body + "</raxoProject>";
}

class ProjectXmlTest : public ::testing::Test {
protected:
  std::string projectFile() const { return m_folder.file("read.rxp"); }
  std::string dataFile() const { return m_folder.file("data/run.txt"); }

  // The data file sits at data/run.txt beside read.rxp, so the relative path stored by oneSource
  // resolves from the project's folder. The folder is made first because the file is written
  // inside it.
  void SetUp() override
  {
    mkdir(m_folder.file("data").c_str(), 0700);
    writeDataFile(dataFile());
  }

  // The same file is written again on each call, so one test can feed several documents in turn to
  // one Project or to fresh ones. Errors from the open pass through to the caller, which is what
  // the assertOf and hresultOf wrappers rely on.
  void open(Project& project, const std::string& doc)
  {
    writeProjectFile(projectFile(), doc);
    project.open(posixPath(projectFile()), 0, PAL::FilePath(), {}, {});
  }

  // One valid source with both path forms pointing to the fixture's file; the optional elements
  // are the part that callers vary.
  std::string oneSource(const std::string& optional = "")
  {
    return dataSources(1, dataSource(0, path("data/run.txt", dataFile()), optional));
  }

  // The test framework builds a new fixture for each test, so tests do not share this folder or
  // the files in it.
  TempFolder m_folder;
};

TEST_F(ProjectXmlTest, StructuralErrorsOfTheReaders)
{
  // A body that opens under version 1.3, so the cases that use it with another version can fail
  // for the version alone.
  const std::string good = props() + streams(0, "") + oneSource();
  struct Case {
    const char* what;
    std::string doc;
    const wchar_t* failure;
  };
  // Each case breaks one rule. For example, pairs (2, 1) and (4, 1) are distinct, yet both name
  // the member "shared", and this is refused with the same text as the pair (2, 1) given twice:
  // neither a pair nor a member may occur twice. Versions 1.0 and 1.5 lie just outside the 1.3 and
  // 1.4 that open elsewhere in these tests. A network form in alt does not stand in for an empty
  // full path.
  const Case cases[] = {
      {"minor 0", document(good, "majorVersion=\"1\" minorVersion=\"0\""),
       L"Deprecated pre-release schema not supported"},
      {"minor 5", document(good, "majorVersion=\"1\" minorVersion=\"5\""), L"Unsupported schema version"},
      {"major 2", document(good, "majorVersion=\"2\" minorVersion=\"1\""), L"Unsupported schema version"},
      {"too many streams",
       document(props() + streams(2, stream(0, 2, 1, "a") + stream(1, 2, 2, "b") + stream(2, 2, 3, "c")) +
                oneSource()),
       L"Too many stream tags"},
      {"too few streams", document(props() + streams(2, stream(0, 2, 1, "a")) + oneSource()),
       L"Stream count mismatch"},
      {"same pair twice", document(props() + streams(2, stream(0, 2, 1, "a") + stream(1, 2, 1, "b")) + oneSource()),
       L"Duplicate segment mapping"},
      {"two pairs, one member",
       document(props() + streams(2, stream(0, 2, 1, "shared") + stream(1, 4, 1, "shared")) + oneSource()),
       L"Duplicate segment mapping"},
      {"a pair mapped to the project document",
       document(props() + streams(1, stream(0, 0, 0, "raxo_project_6F72ACC9-C9A3-42D6-9B58-1ABC74F0354B")) +
                oneSource()),
       L"Duplicate segment mapping"},
      {"too many sources",
       document(props() + streams(0, "") +
                dataSources(1, dataSource(0, path("", dataFile())) + dataSource(1, path("", dataFile())))),
       L"Too many dataSource tags"},
      {"too few sources", document(props() + streams(0, "") + dataSources(2, dataSource(0, path("", dataFile())))),
       L"Data source count mismatch"},
      {"sections out of order", document(props() + oneSource() + streams(0, "")), L"Unexpected dataSources tag"},
      {"fullWin before relativeWin",
       document(props() + streams(0, "") +
                dataSources(1, "<dataSource id=\"0\"><format>0</format><path><fullWin alt=\"\">/x</fullWin>"
                               "<relativeWin>x</relativeWin></path><sample>1</sample><verifyHash/></dataSource>")),
       L"Unexpected fullWin tag"},
      {"preMZ after preCharge",
       document(props() + streams(0, "") + oneSource("<preCharge>2</preCharge><preMZ>AAAAAAAA8D8=</preMZ>")),
       L"Unexpected preMZ tag"},
      {"network form without full path",
       document(props() + streams(0, "") + dataSources(1, dataSource(0, path("", "", "\\\\host\\share\\x.txt")))),
       L"Missing primary path"},
      {"network path as full path beside a network form",
       document(props() + streams(0, "") +
                dataSources(1, dataSource(0, path("", "\\\\host\\share\\x.txt", "\\\\host\\share\\x.txt")))),
       L"Primary path not local"},
  };
  // A new Project for each case keeps a failed open from influencing the next one, and the second
  // check shows that the failure left the project closed.
  for (const Case& c : cases) {
    Project project;
    EXPECT_EQ(assertOf([&] { open(project, c.doc); }), c.failure) << c.what;
    EXPECT_FALSE(project.isOpen()) << c.what;
  }
}

TEST_F(ProjectXmlTest, DocumentsThatAreNotWellFormedOrNotValid)
{
  const std::string good = props() + streams(0, "") + oneSource();
  // In order: a document cut off before its root element closes, a word where centroided takes a
  // flag, a word where the controller takes a number, an attribute the root does not know, and a
  // document type declaration. The last one declares an entity but does not use it, so the
  // declaration is enough for refusal. It is spliced in by replacing what comes before the root's
  // start tag.
  const std::string cases[] = {
      document(good).substr(0, 200),
      document(props() + streams(0, "") + oneSource("<centroided>yes</centroided>")),
      document("<properties><raxoVersion>1</raxoVersion><controllerId>two</controllerId></properties>" +
               streams(0, "") + oneSource()),
      document(good, "majorVersion=\"1\" minorVersion=\"3\" unknown=\"1\""),
      "<?xml version=\"1.0\"?><!DOCTYPE raxoProject [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>" +
          document(good).substr(document(good).find("<raxoProject")),
  };
  // The cases share one error code and carry no label, so the index is what tells a failing one
  // apart.
  int index = 0;
  for (const std::string& doc : cases) {
    Project project;
    EXPECT_EQ(hresultOf([&] { open(project, doc); }), kInvalidDocument) << index;
    EXPECT_FALSE(project.isOpen()) << index;
    ++index;
  }
}

TEST_F(ProjectXmlTest, OptionalDataSourceElementsAndTheirValues)
{
  {
    // With the four optional elements absent, the parameters must report themselves as not set
    // instead of holding a default that looks like a value.
    Project project;
    open(project, document(props(2) + streams(1, stream(0, 3, 0, "beta member")) + oneSource()));
    EXPECT_EQ(project.controllerId(), 2);
    const PAL::SmartPtr<raxoeng::DataSourceSpecCollection> specs = project.dataSourceSpecs();
    const raxoeng::DataSourceSpec& spec = *specs->item(0);
    EXPECT_FALSE(spec.params().isScanTypeSet());
    EXPECT_FALSE(spec.params().isPrecursorMzSet());
    EXPECT_FALSE(spec.params().isPrecursorChargeSet());
    EXPECT_FALSE(spec.params().isCentroidedSet());
    EXPECT_EQ(spec.verifyHash(), L"abc");
    // The lookup goes by type and segment: the document maps type 3, segment 0 to this name, and
    // the blank inside it is kept.
    EXPECT_EQ(project.memberName(raxoeng::kProjectStmDrevoBeta, 0), L"beta member");
  }
  // 445.5 as the bytes of a big-endian double.
  double value = 445.5;
  // The bytes are reversed from the machine's own order, which gives big-endian on a little-endian
  // machine: 445.5 is 0x407BD80000000000, stored there as 00 00 00 00 00 D8 7B 40 and swapped to
  // 40 7B D8 followed by zeros. The document then declares endian="big" so that the reader turns
  // them back.
  unsigned char bytes[8];
  std::memcpy(bytes, &value, 8);
  unsigned char swapped[8];
  for (int i = 0; i < 8; ++i) swapped[i] = bytes[7 - i];
  std::wstring base64;
  PAL::base64Encode(swapped, 8, PAL::kBase64NoLineBreaks, base64);
  Project project;
  // The optional elements follow the reader's order: scan type, precursor m/z, charge, centroided.
  // A case above shows that m/z after charge is refused. The negative charge checks that the sign
  // survives.
  open(project, document(props() + streams(0, "") +
                             oneSource("<scanType><class>0</class><msLevel>2</msLevel></scanType><preMZ>" +
                                       PAL::toUtf8(base64) +
                                       "</preMZ><preCharge>-3</preCharge><centroided>1</centroided>"),
                         "majorVersion=\"1\" minorVersion=\"4\"", "big"));
  const PAL::SmartPtr<raxoeng::DataSourceSpecCollection> specs = project.dataSourceSpecs();
  const raxoeng::DataSourceSpec& spec = *specs->item(0);
  // The document gives a class and an MS level but no third part, which is expected to read as 0.
  EXPECT_EQ(spec.params().scanType(), raxoeng::ScanType(0, 2, 0));
  EXPECT_EQ(spec.params().precursorMZ(), 445.5);
  EXPECT_EQ(spec.params().precursorCharge(), -3);
  EXPECT_TRUE(spec.params().isCentroided());
}

TEST_F(ProjectXmlTest, RefusedValuesKeepTheirOwnErrors)
{
  // One Project is used for all three documents, so the later opens also show that a refused
  // document does not block the next attempt.
  Project project;
  // A sample of 0 is well-formed XML but not an acceptable value, so it comes back with its own
  // code and not the one for invalid documents. The same holds for the charge of 41 below.
  EXPECT_EQ(hresultOf([&] {
              open(project, document(props() + streams(0, "") +
                                     dataSources(1, dataSource(0, path("", dataFile()), "", "0"))));
            }),
            0x80040804u);
  EXPECT_EQ(hresultOf([&] { open(project, document(props() + streams(0, "") + oneSource("<preCharge>41</preCharge>"))); }),
            0x8004080Eu);
  // A bad m/z text raises an exception of another type, so it is caught here by type. The value is
  // valid Base64, but its 24 characters with two pads decode to 16 bytes where a double has 8.
  bool decodeFailed = false;
  try {
    open(project, document(props() + streams(0, "") + oneSource("<preMZ>AAAAAAAA8D8AAAAAAADwPw==</preMZ>")));
  } catch (const PAL::StrDecodeError&) {
    decodeFailed = true;
  }
  EXPECT_TRUE(decodeFailed);
  EXPECT_FALSE(project.isOpen());
}

// A pair mapped by the document to another pair's default name keeps that member to itself:
// the other pair's first write is refused, before anything is recorded or written, and the
// mapped pair reads and writes as before.
TEST_F(ProjectXmlTest, ADefaultNameInUseIsRefusedToTheWriteOfAnotherPair)
{
  Project project;
  // Type 2, segment 5 takes the member name that the other pair would get by default on its first
  // write.
  open(project, document(props() + streams(1, stream(0, 2, 5, "raxo_proc_opts")) + oneSource()));
  EXPECT_EQ(assertOf([&] { project.openStream(raxoeng::kProjectStmProcOpts, 0, raxoeng::kProjectStmFlagWrite); }),
            L"Duplicate segment mapping");
  // The refused write must not have recorded a name for its pair, so asking for one still fails.
  EXPECT_EQ(hresultOf([&] { project.memberName(raxoeng::kProjectStmProcOpts, 0); }), 0x80040436u);
  PAL::SmartPtr<raxoeng::ProjectStream> mapped =
      project.openStream(raxoeng::kProjectStmSearchStatus, 5, raxoeng::kProjectStmFlagWrite);
  mapped->write(reinterpret_cast<const unsigned char*>("kept"), 4);
  // The writer is closed before the name is looked up and a reader is opened on the same pair.
  mapped->close();
  EXPECT_EQ(project.memberName(raxoeng::kProjectStmSearchStatus, 5), L"raxo_proc_opts");
  PAL::SmartPtr<raxoeng::ProjectStream> reader =
      project.openStream(raxoeng::kProjectStmSearchStatus, 5, raxoeng::kProjectStmFlagRead);
  // The buffer is larger than the four bytes written, so a count of exactly 4 shows that the
  // stream ends where the write did.
  unsigned char bytes[8] = {};
  EXPECT_EQ(reader->read(bytes, sizeof bytes), 4u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 4), "kept");
}

TEST_F(ProjectXmlTest, StoredPathsFromThisSystemAndFromWindows)
{
  struct Case {
    const char* what;
    std::string pathElement;
    std::string active;
  };
  // The relative path is tried first, from the project's folder, and wins when its file exists,
  // even if the full path leads nowhere; backslashes in it count as separators. Otherwise the full
  // path is taken. It need not exist: the project still opens and reports "/nowhere/run.txt" as it
  // stands.
  const Case cases[] = {
      {"relative path of this system", path("data/run.txt", "/nowhere/run.txt"), dataFile()},
      {"relative path written on Windows", path("data\\run.txt", "C:\\Users\\x\\run.txt"), dataFile()},
      {"no relative path, missing full path", path("", "/nowhere/run.txt"), "/nowhere/run.txt"},
      {"no alt attribute", path("", dataFile(), "", false), dataFile()},
      {"relative path that is not there", path("elsewhere/run.txt", dataFile()), dataFile()},
  };
  for (const Case& c : cases) {
    Project project;
    open(project, document(props() + streams(0, "") + dataSources(1, dataSource(0, c.pathElement))));
    EXPECT_EQ(activePathText(*project.dataSourceSpecs()->item(0)), PAL::fromUtf8(c.active)) << c.what;
  }
}

// The instruction that carries the bytes of a path that is no UTF-8: taken when it gives the
// texts again, refused with its own error when it is malformed, misplaced or names other
// bytes than the texts show (it can only fill in the bytes the texts show as U+FFFD).
TEST_F(ProjectXmlTest, TheBytesOfAPathThatIsNoUtf8)
{
  // A lone byte E9 is not valid UTF-8, though it is allowed in a file name on this system. The
  // folder and the file both contain it, so more than one part of the path has to be restored.
  const std::string folder = m_folder.file("dossier-\xE9t\xE9");
  mkdir(folder.c_str(), 0700);
  const std::string data = folder + "/caf\xE9.txt";
  writeDataFile(data);
  // What an XML text can hold of that path: each E9 byte becomes one U+FFFD, written here as its
  // UTF-8 bytes EF BF BD.
  const std::string shown = m_folder.file("dossier-\xEF\xBF\xBDt\xEF\xBF\xBD/caf\xEF\xBF\xBD.txt");
  const std::string relative = "dossier-\xEF\xBF\xBDt\xEF\xBF\xBD/caf\xEF\xBF\xBD.txt";
  const std::string escaped = PAL::percentEncode(data);
  // The instruction goes after fullWin, the place where it is accepted. The full path's text is
  // fixed to the form with U+FFFD, so a case varies the instruction, the relative text or the
  // network form.
  const auto doc = [&](const std::string& inside, const std::string& rel = "", const std::string& alt = "") {
    return document(props() + streams(0, "") +
                    dataSources(1, dataSource(0, "<path><relativeWin>" + rel + "</relativeWin><fullWin alt=\"" + alt +
                                                     "\">" + shown + "</fullWin>" + inside + "</path>")));
  };
  {
    // An instruction with another target is skipped, and line breaks around the value are accepted
    // as blanks.
    SCOPED_TRACE("taken");
    Project project;
    open(project, doc("<?other ignored?><?fileNameBytes\n  fullWin=\"" + escaped + "\"\n?>"));
    EXPECT_EQ(PAL::fileNameToBytes(activePathText(*project.dataSourceSpecs()->item(0))), data);
  }
  {
    // Only the relative form gets its bytes here. The full path keeps its U+FFFD and leads to no
    // file, so the expected result can come only from the restored relative path joined to the
    // project's folder.
    SCOPED_TRACE("relative form taken, found beside the project");
    Project project;
    open(project, doc("<?fileNameBytes relativeWin=\"" + PAL::percentEncode("dossier-\xE9t\xE9/caf\xE9.txt") +
                          "\"?>",
                      relative));
    EXPECT_EQ(PAL::fileNameToBytes(activePathText(*project.dataSourceSpecs()->item(0))), data);
  }
  {
    SCOPED_TRACE("the second form, read as the first");
    Project project;
    open(project, doc("<?fileNameBytes\n  version=\"2\" fullWin=\"" + escaped + "\"\n?>"));
    EXPECT_EQ(PAL::fileNameToBytes(activePathText(*project.dataSourceSpecs()->item(0))), data);
  }
  {
    SCOPED_TRACE("ignored by a reader that does not know it: the texts as they stand");
    Project project;
    open(project, doc(""));
    EXPECT_EQ(PAL::toUtf8(activePathText(*project.dataSourceSpecs()->item(0))), shown);
  }
  // Three separate errors: the instruction cannot be parsed, it parses but disagrees with the
  // text, or it stands in the wrong place or comes twice.
  const std::wstring kMalformed = L"Malformed fileNameBytes instruction";
  const std::wstring kMismatch = L"fileNameBytes instruction does not match the path";
  const std::wstring kUnexpected = L"Unexpected fileNameBytes instruction";
  const std::string full = "fullWin=\"" + escaped + "\"";
  struct Case {
    const char* what;
    std::string doc;
    std::wstring failure;
  };
  // The mismatch cases show how strict the comparison is. The text ends in "caf", U+FFFD, ".txt",
  // and the byte E9 fits that gap. A "/" there would change the folder structure, and an "e" would
  // have been shown as itself, so both are refused. A form whose text is empty cannot be given
  // bytes either. In the malformed cases the form names must keep the order relativeWin, fullWin,
  // with version ahead of both.
  const Case cases[] = {
      {"no form named", doc("<?fileNameBytes ?>"), kMalformed},
      {"no form named in the second form", doc("<?fileNameBytes version=\"2\"?>"), kMalformed},
      {"another version", doc("<?fileNameBytes version=\"3\" " + full + "?>"), kMalformed},
      {"the version after a form", doc("<?fileNameBytes " + full + " version=\"2\"?>"), kMalformed},
      {"the version glued to a form", doc("<?fileNameBytes version=\"2\"" + full + "?>"), kMalformed},
      {"unknown form", doc("<?fileNameBytes path=\"" + escaped + "\"?>"), kMalformed},
      {"form twice", doc("<?fileNameBytes " + full + " " + full + "?>"), kMalformed},
      {"forms out of order", doc("<?fileNameBytes " + full + " relativeWin=\"x\"?>"), kMalformed},
      {"value not quoted", doc("<?fileNameBytes fullWin=" + escaped + "?>"), kMalformed},
      {"value not closed", doc("<?fileNameBytes fullWin=\"" + escaped + "?>"), kMalformed},
      {"empty value", doc("<?fileNameBytes fullWin=\"\"?>"), kMalformed},
      {"nothing between values", doc("<?fileNameBytes relativeWin=\"x\"" + full + "?>", "x"), kMalformed},
      {"a character not escaped", doc("<?fileNameBytes fullWin=\"/caf\xC3\xA9\"?>"), kMalformed},
      {"a blank in a value", doc("<?fileNameBytes fullWin=\"/a b\"?>"), kMalformed},
      {"an escape cut short", doc("<?fileNameBytes fullWin=\"" + escaped + "%E\"?>"), kMalformed},
      {"no hexadecimal escape", doc("<?fileNameBytes fullWin=\"" + escaped + "%G9\"?>"), kMalformed},
      {"a NUL byte", doc("<?fileNameBytes fullWin=\"" + escaped + "%00.txt\"?>"), kMalformed},
      {"other bytes than the text shows",
       doc("<?fileNameBytes fullWin=\"" + PAL::percentEncode(m_folder.file("data/run.txt")) + "\"?>"), kMismatch},
      {"a separator where the text shows U+FFFD",
       doc("<?fileNameBytes fullWin=\"" + PAL::percentEncode(folder + "/caf/.txt") + "\"?>"), kMismatch},
      {"a valid character where the text shows U+FFFD",
       doc("<?fileNameBytes fullWin=\"" + PAL::percentEncode(folder + "/cafe.txt") + "\"?>"), kMismatch},
      {"a form with no text", doc("<?fileNameBytes relativeWin=\"%E9\"?>"), kMismatch},
      {"before the full path",
       document(props() + streams(0, "") +
                dataSources(1, dataSource(0, "<path><relativeWin/><?fileNameBytes " + full + "?><fullWin alt=\"\">" +
                                                 shown + "</fullWin></path>"))),
       kUnexpected},
      {"inside the full path",
       document(props() + streams(0, "") +
                dataSources(1, dataSource(0, "<path><relativeWin/><fullWin alt=\"\">" + shown + "<?fileNameBytes " +
                                                 full + "?></fullWin></path>"))),
       kUnexpected},
      {"twice", doc("<?fileNameBytes " + full + "?><?fileNameBytes " + full + "?>"), kUnexpected},
  };
  for (const Case& c : cases) {
    Project project;
    EXPECT_EQ(assertOf([&] { open(project, c.doc); }), c.failure) << c.what;
    EXPECT_FALSE(project.isOpen()) << c.what;
  }
}

TEST_F(ProjectXmlTest, ProjectFailsToOpenLeavesNothingBehindAndOpensAgain)
{
  Project project;
  // One stream is declared and none given. Any failure text will do here; the point is what the
  // same Project does next.
  EXPECT_NE(assertOf([&] { open(project, document(props() + streams(1, "") + oneSource())); }), L"");
  EXPECT_FALSE(project.isOpen());
  // The second document has another controller number, so reading 1 shows that its values are the
  // ones in use, and a count of one source shows that nothing was added twice.
  open(project, document(props(1) + streams(0, "") + oneSource()));
  EXPECT_EQ(project.controllerId(), 1);
  EXPECT_EQ(project.dataSourceSpecs()->count(), 1u);
}

}  // namespace

namespace {

// Points the registry stand-in at a folder of the test's own for as long as it lives, with
// the engine's DWORD `name` set to `value` (nothing when `name` is null).
class EngineSettingScope {
public:
  EngineSettingScope(const std::string& folder, const wchar_t* name, uint32_t value)
  {
    // The old value is copied into a string before setenv runs, because the pointer from getenv
    // may not survive a change to the environment.
    const char* old = std::getenv("HALVORN_REGISTRY_DIR");
    if (old != nullptr) m_old = old;
    mkdir(folder.c_str(), 0700);
    // The variable has to point to the new folder before the key is created, or the setting would
    // be written to whatever registry folder was in use before.
    setenv("HALVORN_REGISTRY_DIR", folder.c_str(), 1);
    // Without a name the folder stays empty, so the engine runs on its default ceilings, shielded
    // from settings elsewhere.
    if (name == nullptr) return;
    registry::Key key;
    EXPECT_EQ(registry::Key::create(registry::Hive::LocalMachine, L"SOFTWARE\\Halvorn\\RAXO", key), 0);
    EXPECT_EQ(key.setValue(name, registry::Value::dword(value)), 0);
  }
  ~EngineSettingScope()
  {
    // When there was no earlier value the variable is removed rather than set to an empty string.
    // Users declare the scope ahead of their Project, so the project is destroyed while the
    // setting still holds.
    if (m_old.empty()) {
      unsetenv("HALVORN_REGISTRY_DIR");
    } else {
      setenv("HALVORN_REGISTRY_DIR", m_old.c_str(), 1);
    }
  }

private:
  std::string m_old;
};

// The code tells which layer refused: the tests below expect this one for a document past a size
// ceiling, the next for a failed checksum, and the third for a single stream that is too large to
// read.
const uint32_t kNoProject = 0x8004083D;
const uint32_t kOpenFailed = 0x8004083C;
const uint32_t kStreamOpenFailed = 0x80040425;

// A document of about 21 000 bytes whose stream name alone holds 20 000 characters (a few
// hundred bytes once deflated): a small stand-in for a member that inflates far beyond
// its stored size.
TEST_F(ProjectXmlTest, CeilingsRefuseDocumentsThatInflatePastThem)
{
  const std::string longName(20000, 'n');
  const std::string doc = document(props() + streams(1, stream(0, 2, 1, longName)) + oneSource());
  struct Case {
    const char* what;
    const wchar_t* setting;
    uint32_t value;
    uint32_t failure;
  };
  // The ceilings are inclusive: a limit equal to the document's size, or to the 20,000 characters
  // of the name, still opens. The size limits fail with the storage's code, while the text limit
  // fails with the code for an invalid document because the parser enforces it.
  const Case cases[] = {
      {"defaults", nullptr, 0, 0},
      {"member ceiling", L"MaxProjectMemberSize", 8192, kNoProject},
      {"document ceiling", L"MaxProjectDocumentSize", 8192, kNoProject},
      {"document at its size", L"MaxProjectDocumentSize", static_cast<uint32_t>(doc.size()), 0},
      {"text ceiling", L"MaxXmlTextLength", 4096, kInvalidDocument},
      {"text at its length", L"MaxXmlTextLength", 20000, 0},
  };
  int index = 0;
  for (const Case& c : cases) {
    // A registry folder of its own for each case keeps one ceiling from carrying over into the
    // next.
    EngineSettingScope setting(m_folder.file("registry" + std::to_string(index++)), c.setting, c.value);
    Project project;
    EXPECT_EQ(hresultOf([&] { open(project, doc); }), c.failure) << c.what;
    EXPECT_EQ(project.isOpen(), c.failure == 0) << c.what;
    if (c.failure == 0) {
      // The full name is compared, so a document that opened with its text cut at the ceiling
      // would fail here.
      EXPECT_EQ(project.memberName(2, 1), PAL::fromUtf8(longName)) << c.what;
    }
  }
}

// The text ceiling bounds attribute values as it bounds character data: a document whose one
// string attribute (the network form of a data file's path) is longer is refused as not well
// formed, before any handler sees it.
TEST_F(ProjectXmlTest, TextCeilingBoundsAttributeValues)
{
  const std::string longAlt = "\\\\host\\share\\" + std::string(20000, 'a');
  const std::string doc = document(props() + streams(0, "") +
                                   dataSources(1, dataSource(0, path("data/run.txt", dataFile(), longAlt))));
  struct Case {
    uint32_t ceiling;
    uint32_t failure;
  };
  const Case cases[] = {{4096, kInvalidDocument},
                        {static_cast<uint32_t>(longAlt.size()) - 1, kInvalidDocument},
                        {static_cast<uint32_t>(longAlt.size()), 0}};
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ceiling);
    EngineSettingScope setting(m_folder.file("attr-registry" + std::to_string(index++)), L"MaxXmlTextLength", c.ceiling);
    Project project;
    EXPECT_EQ(hresultOf([&] { open(project, doc); }), c.failure);
    EXPECT_EQ(project.isOpen(), c.failure == 0);
  }
}

TEST_F(ProjectXmlTest, MemberCeilingAppliesToProjectStreams)
{
  EngineSettingScope setting(m_folder.file("registry"), L"MaxProjectMemberSize", 8192);
  {
    // The inner block destroys the writing project before the file is opened again, so the streams
    // below are read from the saved file and not from memory.
    Project project;
    open(project, document(props() + streams(0, "") + oneSource()));
    // The size doubles as the segment number, which makes the two streams easy to tell apart when
    // they are read back. Both can be written, one at the ceiling and one a byte above it.
    for (const size_t size : {size_t(8192), size_t(8193)}) {
      PAL::SmartPtr<raxoeng::ProjectStream> out = project.openStream(2, static_cast<uint32_t>(size), raxoeng::kProjectStmFlagWrite);
      writeStream(*out, std::string(size, 's'));
    }
    project.save({}, {});
  }
  Project project;
  project.open(posixPath(projectFile()), raxoeng::kProjectFlagReadOnly, PAL::FilePath(), {}, {});
  EXPECT_EQ(readStream(*project.openStream(2, 8192, raxoeng::kProjectStmFlagRead)), std::string(8192, 's'));
  // The refusal comes when the stream is opened, before a read is attempted, and the smaller
  // stream in the same project stays readable.
  EXPECT_EQ(hresultOf([&] { project.openStream(2, 8193, raxoeng::kProjectStmFlagRead); }), kStreamOpenFailed);
}

// The document member's checksum is wrong: every open fails with the storage's error and
// leaves nothing behind (the sanitizer build checks that no open leaks).
TEST_F(ProjectXmlTest, DocumentFailingItsChecksumFailsEveryOpenAlike)
{
  writeProjectFile(projectFile(), document(props() + streams(0, "") + oneSource()));
  // A good project file is written first and then replaced by a copy in which only the document
  // member's checksum is spoiled, so nothing else can cause the failure.
  writeFile(projectFile(), ziptest::withBadCrc(readFile(projectFile()), PAL::toUtf8(Project::kProjectMember)));
  for (int i = 0; i < 20; ++i) {
    Project project;
    PAL::Message message;
    EXPECT_EQ(hresultOf([&] { project.open(posixPath(projectFile()), 0, PAL::FilePath(), {}, {}); }, &message),
              kOpenFailed);
    // This has to stop the test on failure, because the next line reads the first argument.
    ASSERT_EQ(message.arguments().size(), 1u);
    EXPECT_NE(message.arguments()[0].find(L"CRC check failed"), std::wstring::npos) << message.arguments()[0];
    EXPECT_FALSE(project.isOpen());
  }
}

// A document in `encoding`, declared as `declared`.
std::string encodedDocument(const std::string& body, const char* encoding, const char* declared)
{
  std::string text = document(body);
  const std::string utf8 = "encoding=\"UTF-8\"";
  // The declaration is changed while the text is still UTF-8, and the whole is converted
  // afterwards. In UTF-16 the search for these plain characters would not find them.
  text.replace(text.find(utf8), utf8.size(), std::string("encoding=\"") + declared + "\"");
  return encodedAs(text, encoding);
}

// A project reads alike in every encoding the parser knows: the bounds on its values hold on
// the decoded characters, never on bytes that only look like markup. Each document holds a
// name whose characters, in some encodings, are bytes that read as '<' and '"' in ASCII,
// followed by a text of less than 1 Mi characters that is longer than 1 MiB in those bytes.
TEST_F(ProjectXmlTest, EveryEncodingReadsAlike)
{
  const std::string tricky = "\u223c\u2122\u6ecb\u25c6";  // UTF-16LE 3C 22 22 21; ISO-2022-JP <"  "!
  // The names differ by row because each encoding must be able to represent the characters it is
  // given.
  const std::string latin = "na\u00efve";
  const struct {
    const char* encoding;
    const char* declared;
    std::string name;
  } cases[] = {
      {"UTF-8", "UTF-8", tricky},           {"UTF-16", "UTF-16", tricky},
      {"UTF-16BE", "UTF-16BE", tricky},     {"UTF-16LE", "UTF-16LE", tricky},  // no byte-order mark
      {"ISO-2022-JP", "ISO-2022-JP", "\u6ecb\u25c6"}, {"IBM037", "IBM037", latin},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoding);
    // With a name of four characters the text has 1,040,004 characters, below the 1,048,576 of 1
    // Mi, but UTF-16 needs about 2.08 million bytes for it. A bound that counted bytes would
    // refuse the document.
    const std::string body = "<properties><raxoVersion>" + c.name + std::string(1040000, 'x') +
                             "</raxoVersion><controllerId>0</controllerId></properties>" +
                             streams(1, stream(0, 2, 1, c.name)) + oneSource();
    const std::string doc = encodedDocument(body, c.encoding, c.declared);
    // An empty result from the conversion would make the open fail for a reason that has nothing
    // to do with the parser.
    ASSERT_FALSE(doc.empty());
    Project project;
    EXPECT_EQ(hresultOf([&] { open(project, doc); }), 0u);
    ASSERT_TRUE(project.isOpen());
    EXPECT_EQ(project.memberName(2, 1), PAL::fromUtf8(c.name));
  }
}

// A value far longer than any the project holds is refused, in any encoding, before the parser
// has built it many times over: the read runs in a child whose address space may grow by 128
// MiB (such a document took 6 to 30 times its size to read).
TEST_F(ProjectXmlTest, LongValuesAreRefusedInBoundedMemoryWhateverTheEncoding)
{
  // The address sanitizer reserves a vast range of address space for itself, so a limit on its
  // growth would say nothing about the reader.
  if (kSanitizedBuild) GTEST_SKIP() << "address-space limits cannot be tested under the address sanitizer";
  // The 12 Mi characters of the second string take 24 MiB in UTF-16, the same as the 24 Mi
  // characters of this one in a single-byte encoding.
  const std::string huge(std::size_t(24) << 20, 'a');
  const std::string half(std::size_t(12) << 20, 'a');
  const struct {
    const char* what;
    const char* encoding;
    std::string body;
  } cases[] = {
      {"network path attribute", "IBM037",
       props() + streams(0, "") + dataSources(1, dataSource(0, path("data/run.txt", dataFile(), huge)))},
      {"network path attribute", "UTF-16", props() + streams(0, "") +
                                                dataSources(1, dataSource(0, path("data/run.txt", dataFile(), half)))},
      {"relative path", "UTF-8", props() + streams(0, "") + dataSources(1, dataSource(0, path(huge, dataFile())))},
      {"relative path", "IBM037", props() + streams(0, "") + dataSources(1, dataSource(0, path(huge, dataFile())))},
      {"version text", "UTF-8",
       "<properties><raxoVersion>" + huge + "</raxoVersion><controllerId>0</controllerId></properties>" +
           streams(0, "") + oneSource()},
      {"sample", "UTF-16LE",
       props() + streams(0, "") + dataSources(1, dataSource(0, path("data/run.txt", dataFile()), "", huge))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " " + c.encoding);
    // The document is built and written in the parent, so the memory this takes is not charged to
    // the child's headroom.
    writeProjectFile(projectFile(), encodedDocument(c.body, c.encoding, c.encoding));
    // 128 MiB is about 5.3 times a document of 24 MiB, less than the sixfold growth that the
    // unbounded read needed at best.
    const ChildOutcome outcome = runWithHeadroom(std::size_t(128) << 20, [this] {
      Project project;
      // The child reports through its exit code, as an expectation that failed inside it would not
      // reach the parent's results: 0 for the expected refusal, 1 for success or another error.
      return hresultOf([&] { project.open(posixPath(projectFile()), 0, PAL::FilePath(), {}, {}); }) ==
                     kInvalidDocument
                 ? 0
                 : 1;
    });
    // A normal exit is required as well as code 0, so a child that was killed does not pass for
    // one that refused the document.
    EXPECT_TRUE(outcome.exited && outcome.code == 0) << "exited " << outcome.exited << ", code " << outcome.code;
  }
}

// A path is no longer than a file system allows: 32767 characters are read, one more is refused.
TEST_F(ProjectXmlTest, PathsLongerThanAnyFileSystemAllowsAreRefused)
{
  // "data/" takes 5 characters and the filler 32,762, which makes exactly 32,767.
  const std::string longest = "data/" + std::string(32767 - 5, 'p');
  // The first path names no existing file and still opens, since the full path is there to fall
  // back on. One character more is refused in either form, and the network form is bounded too:
  // its 7-character prefix brings it to 32,774.
  const struct {
    std::string pathElement;
    uint32_t failure;
  } cases[] = {
      {path(longest, dataFile()), 0},
      {path(longest + "p", dataFile()), kInvalidDocument},
      {path("data/run.txt", longest + "p"), kInvalidDocument},
      {path("data/run.txt", dataFile(), "\\\\host\\" + std::string(32767, 's')), kInvalidDocument},
  };
  for (const auto& c : cases) {
    Project project;
    EXPECT_EQ(hresultOf([&] { open(project, document(props() + streams(0, "") + dataSources(1, dataSource(0, c.pathElement)))); }),
              c.failure);
  }
}

}  // namespace
