// Reading project documents: versions, stream and data-source counts, optional data-source
// elements, stored paths from this system and from Windows, and documents that are refused.

#include <cstring>

#include "eng/project.h"
#include "pal/base64.h"
#include "pal/str_decode_error.h"
#include "project_test_support.h"

using raxoeng::Project;
using namespace projecttest;

namespace {

const uint32_t kInvalidDocument = 0x8004083F;

std::string props(int controller = 0)
{
  return "<properties><raxoVersion>9.9</raxoVersion><controllerId>" + std::to_string(controller) +
         "</controllerId></properties>";
}

std::string stream(int id, int type, unsigned segment, const std::string& name)
{
  return "<projectStream id=\"" + std::to_string(id) + "\"><streamType>" + std::to_string(type) +
         "</streamType><segmentNum>" + std::to_string(segment) + "</segmentNum><name>" + name +
         "</name></projectStream>";
}

std::string streams(unsigned count, const std::string& items)
{
  return "<projectStreams count=\"" + std::to_string(count) + "\">" + items + "</projectStreams>";
}

std::string path(const std::string& relative, const std::string& full, const std::string& alt = "",
                 bool withAlt = true)
{
  return "<path><relativeWin>" + relative + "</relativeWin><fullWin" + (withAlt ? " alt=\"" + alt + "\"" : "") +
         ">" + full + "</fullWin></path>";
}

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

  void SetUp() override
  {
    mkdir(m_folder.file("data").c_str(), 0700);
    writeDataFile(dataFile());
  }

  void open(Project& project, const std::string& doc)
  {
    writeProjectFile(projectFile(), doc);
    project.open(posixPath(projectFile()), 0, PAL::FilePath(), {}, {});
  }

  std::string oneSource(const std::string& optional = "")
  {
    return dataSources(1, dataSource(0, path("data/run.txt", dataFile()), optional));
  }

  TempFolder m_folder;
};

TEST_F(ProjectXmlTest, StructuralErrorsOfTheReaders)
{
  const std::string good = props() + streams(0, "") + oneSource();
  struct Case {
    const char* what;
    std::string doc;
    const wchar_t* failure;
  };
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
  for (const Case& c : cases) {
    Project project;
    EXPECT_EQ(assertOf([&] { open(project, c.doc); }), c.failure) << c.what;
    EXPECT_FALSE(project.isOpen()) << c.what;
  }
}

TEST_F(ProjectXmlTest, DocumentsThatAreNotWellFormedOrNotValid)
{
  const std::string good = props() + streams(0, "") + oneSource();
  const std::string cases[] = {
      document(good).substr(0, 200),
      document(props() + streams(0, "") + oneSource("<centroided>yes</centroided>")),
      document("<properties><raxoVersion>1</raxoVersion><controllerId>two</controllerId></properties>" +
               streams(0, "") + oneSource()),
      document(good, "majorVersion=\"1\" minorVersion=\"3\" unknown=\"1\""),
      "<?xml version=\"1.0\"?><!DOCTYPE raxoProject [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>" +
          document(good).substr(document(good).find("<raxoProject")),
  };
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
    EXPECT_EQ(project.memberName(raxoeng::kProjectStmDrevoBeta, 0), L"beta member");
  }
  // 445.5 as the bytes of a big-endian double.
  double value = 445.5;
  unsigned char bytes[8];
  std::memcpy(bytes, &value, 8);
  unsigned char swapped[8];
  for (int i = 0; i < 8; ++i) swapped[i] = bytes[7 - i];
  std::wstring base64;
  PAL::base64Encode(swapped, 8, PAL::kBase64NoLineBreaks, base64);
  Project project;
  open(project, document(props() + streams(0, "") +
                             oneSource("<scanType><class>0</class><msLevel>2</msLevel></scanType><preMZ>" +
                                       PAL::toUtf8(base64) +
                                       "</preMZ><preCharge>-3</preCharge><centroided>1</centroided>"),
                         "majorVersion=\"1\" minorVersion=\"4\"", "big"));
  const PAL::SmartPtr<raxoeng::DataSourceSpecCollection> specs = project.dataSourceSpecs();
  const raxoeng::DataSourceSpec& spec = *specs->item(0);
  EXPECT_EQ(spec.params().scanType(), raxoeng::ScanType(0, 2, 0));
  EXPECT_EQ(spec.params().precursorMZ(), 445.5);
  EXPECT_EQ(spec.params().precursorCharge(), -3);
  EXPECT_TRUE(spec.params().isCentroided());
}

TEST_F(ProjectXmlTest, RefusedValuesKeepTheirOwnErrors)
{
  Project project;
  EXPECT_EQ(hresultOf([&] {
              open(project, document(props() + streams(0, "") +
                                     dataSources(1, dataSource(0, path("", dataFile()), "", "0"))));
            }),
            0x80040804u);
  EXPECT_EQ(hresultOf([&] { open(project, document(props() + streams(0, "") + oneSource("<preCharge>41</preCharge>"))); }),
            0x8004080Eu);
  bool decodeFailed = false;
  try {
    open(project, document(props() + streams(0, "") + oneSource("<preMZ>AAAAAAAA8D8AAAAAAADwPw==</preMZ>")));
  } catch (const PAL::StrDecodeError&) {
    decodeFailed = true;
  }
  EXPECT_TRUE(decodeFailed);
  EXPECT_FALSE(project.isOpen());
}

TEST_F(ProjectXmlTest, StoredPathsFromThisSystemAndFromWindows)
{
  struct Case {
    const char* what;
    std::string pathElement;
    std::string active;
  };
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

TEST_F(ProjectXmlTest, ProjectFailsToOpenLeavesNothingBehindAndOpensAgain)
{
  Project project;
  EXPECT_NE(assertOf([&] { open(project, document(props() + streams(1, "") + oneSource())); }), L"");
  EXPECT_FALSE(project.isOpen());
  open(project, document(props(1) + streams(0, "") + oneSource()));
  EXPECT_EQ(project.controllerId(), 1);
  EXPECT_EQ(project.dataSourceSpecs()->count(), 1u);
}

}  // namespace
