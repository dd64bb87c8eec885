// mzData 1.05 documents of hand-built peak lists: the document layout, written peaks only,
// the refused cases, and validation against the published schema where xmllint and the
// OpenMS schema files are installed.
#include <gtest/gtest.h>

#include <cctype>
#include <regex>
#include <string>
#include <vector>
#include <sstream>

#include "eng/mzdata_writer.h"
#include "eng/peak_list_export.h"
#include "eng/peak_list_fmt_opts.h"
#include "export_fixtures.h"
#include "pal/percent_decode.h"
#include "pal/recording_event_handler.h"
#include "pal/utf8_lenient.h"
#include "tool_runner.h"
#include "xml_utils/writer.h"

using namespace export_test;
using raxoeng::MzDataWriter;
using raxoeng::PeakListExport;
using raxoeng::PeakListFmtOpts;

namespace {

// The schema test is skipped unless both of these files exist; the other tests need neither.
const char* const kXmllint = "/usr/bin/xmllint";
const char* const kMzDataSchema = "/usr/share/openms/SCHEMAS/mzData_1_05.xsd";

PeakListFmtOpts mzDataOptions()
{
  PeakListFmtOpts options;
  options.setFormat(PeakListFmtOpts::kFormatMzData);
  return options;
}

// Attaches both a log and a progress socket. The log event asks for the list's id, so a list
// passed here must have one, or the export ends in an assertion.
std::string exportList(const PeakList& list, const PeakListFmtOpts& options, int16_t charge = raxoeng::kUnknownCharge)
{
  PAL::RecordingEventHandler log;
  PAL::RecordingEventHandler progress;
  std::ostringstream out;
  PeakListExport::exportPeakList(out, list, options, charge, log.socket(), progress.socket());
  return out.str();
}

// With log and progress sockets, so that their events are made too.
std::string exportLists(const ListVector& lists, const PeakListFmtOpts& options)
{
  PAL::RecordingEventHandler log;
  PAL::RecordingEventHandler progress;
  std::ostringstream out;
  PeakListExport::exportPeakLists(out, lists, options, log.socket(), progress.socket());
  // The last progress event must report 100 percent, checked for each document of several lists.
  EXPECT_EQ(progress.progressPercents().back(), 100);
  return out.str();
}

std::size_t countOf(const std::string& text, const std::string& what)
{
  std::size_t n = 0;
  for (std::size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
  return n;
}

// Two exports of the same list can differ in their completion time, so it is blanked before
// documents are compared.
std::string withoutTime(const std::string& text)
{
  return std::regex_replace(text, std::regex("completionTime=\"[^\"]*\""), "completionTime=\"\"");
}

}  // namespace

TEST(MzDataExport, SpectrumOfAnMsmsList)
{
  Source s;
  SmartPtr<PeakList> list = msmsList(s);
  const std::string doc = exportList(*list, mzDataOptions());
  // `rfind` with position 0 can match only at the start of the text, so this checks that the
  // document begins with exactly this declaration and root element.
  EXPECT_EQ(doc.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<mzData version=\"1.05\" accessionNumber=\"psi-ms:100\"", 0), 0u);
  EXPECT_NE(doc.find("<spectrumList count=\"1\">"), std::string::npos);
  EXPECT_NE(doc.find("<spectrum id=\"3\">"), std::string::npos);
  EXPECT_NE(doc.find("<sampleName>Sample &lt;A&gt;</sampleName>"), std::string::npos);
  EXPECT_NE(doc.find("<nameOfFile>sample.mzXML</nameOfFile>"), std::string::npos);
  EXPECT_NE(doc.find("<pathToFile>file:///data/run%20one</pathToFile>"), std::string::npos);
  EXPECT_NE(doc.find("<name>J. Smith</name>"), std::string::npos);
  EXPECT_NE(doc.find("<instrumentName>QSTAR</instrumentName>"), std::string::npos);
  // The time changes with each run, so only its form is checked: date, `T`, time of day and a
  // closing `Z`.
  EXPECT_TRUE(std::regex_search(doc, std::regex("completionTime=\"[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z\"")));
  EXPECT_NE(doc.find("msLevel=\"2\" mzRangeStart=\"175.119\" mzRangeStop=\"802.412\""), std::string::npos);
  EXPECT_NE(doc.find("name=\"Time In Seconds\" value=\"600.1\""), std::string::npos);
  EXPECT_NE(doc.find("<precursor msLevel=\"1\" spectrumRef=\"0\">"), std::string::npos);
  EXPECT_NE(doc.find("name=\"MassToChargeRatio\" value=\"500.25\""), std::string::npos);
  EXPECT_EQ(countOf(doc, "name=\"ChargeState\""), 2u);
  EXPECT_NE(doc.find("name=\"Intensity\" value=\"100\""), std::string::npos);
  // One of the five peaks is ignored: four entries everywhere.
  EXPECT_EQ(countOf(doc, "<data precision=\"64\" length=\"4\" endian=\"little\">"), 2u);
  // The supplementary array follows the same count as the m/z and intensity arrays: four written
  // peaks give length 4 and four `<int>` values, so entry n of each array belongs to the same
  // peak.
  EXPECT_NE(doc.find("<supDataArray id=\"1\" length=\"4\" indexed=\"1\" offset=\"1\">"), std::string::npos);
  EXPECT_EQ(countOf(doc, "<int>"), 4u);
  // A selected charge gives the same spectrum.
  EXPECT_EQ(withoutTime(exportList(*list, mzDataOptions(), 3)), withoutTime(doc));
}

TEST(MzDataExport, MsListTimesAndEmptyPeaks)
{
  Source s;
  const std::string ms = exportList(*msList(s), mzDataOptions());
  // An MS list has no precursor, so the element must be absent altogether, not written empty.
  EXPECT_EQ(ms.find("<precursorList"), std::string::npos);
  EXPECT_NE(ms.find("<acqSpecification spectrumType=\"discrete\" methodOfCombination=\"sum\" count=\"2\">"),
            std::string::npos);

  // A list without peaks on a group of unknown charge: there is no first or last peak to take the
  // m/z range from, so both ends are written as 0.
  SmartPtr<PeakList> empty(new PeakList(s.pool, s.group(7, {20}, raxoeng::kUnknownCharge), peaks({}), 800.5,
                                        static_cast<int16_t>(2)));
  empty->setId(7);
  const std::string doc = exportList(*empty, mzDataOptions());
  EXPECT_NE(doc.find("mzRangeStart=\"0\" mzRangeStop=\"0\""), std::string::npos);
  // Both arrays are still present with length 0, as elements that close themselves and hold no
  // text.
  EXPECT_EQ(countOf(doc, "<data precision=\"64\" length=\"0\" endian=\"little\"/>"), 2u);
  EXPECT_NE(doc.find("name=\"Time In Seconds\" value=\"1234.57\""), std::string::npos);
}

TEST(MzDataExport, SourceFileFolderAndName)
{
  struct Case {
    const wchar_t* path;
    const char* name;
    const char* folder;
  };
  const Case cases[] = {
      {L"sample.raw", "<nameOfFile>sample.raw</nameOfFile>", "<pathToFile>file:///.</pathToFile>"},
      {L"", "<nameOfFile>?\?\?</nameOfFile>", "<pathToFile>file:///%3F%3F%3F</pathToFile>"},
      {L"C:\\My Data\\x.wiff", "<nameOfFile>x.wiff</nameOfFile>", "<pathToFile>file:///C:/My%20Data</pathToFile>"},
      // Bytes that are no UTF-8 (Latin-1 names): the URL carries the folder's bytes, so that it
      // names that very folder; the name is shown as a person reads it.
      {L"/data/dossier-\xDCE9t\xDCE9/run.mzXML", "<nameOfFile>run.mzXML</nameOfFile>",
       "<pathToFile>file:///data/dossier-%E9t%E9</pathToFile>"},
      {L"/data/caf\xDCE9.mzXML", "<nameOfFile>caf\xEF\xBF\xBD.mzXML</nameOfFile>", "<pathToFile>file:///data</pathToFile>"},
      // A character beyond the first plane (a surrogate pair): its UTF-8 bytes, escaped.
      {L"/data/\xD834\xDD1E/x.raw", "<nameOfFile>x.raw</nameOfFile>", "<pathToFile>file:///data/%F0%9D%84%9E</pathToFile>"},
  };
  for (const Case& c : cases) {
    Source s(c.path);
    const std::string doc = exportList(*msList(s), mzDataOptions());
    EXPECT_NE(doc.find(c.name), std::string::npos) << doc;
    EXPECT_NE(doc.find(c.folder), std::string::npos) << doc;
  }
}

// The folder's file URL decodes to exactly the folder's bytes, whatever they are: every byte
// outside RFC 3986's unreserved set is escaped ("%", "#", "?" and "\\" as well), "/" alone
// separates, and a "\\" in a name of this system splits nothing.
TEST(MzDataExport, PathToFileDecodesToExactlyTheFolder)
{
  // The first entry holds both the literal text `%E9` and the raw byte E9. They stay apart only if
  // the percent sign is escaped too, giving `%25E9` and `%E9`. Likewise the literal `%2F` must not
  // come back as a slash. The carriage return, the tab, the blanks at either end and U+FFFE are
  // characters that XML text would alter or may not hold if written raw.
  const std::vector<std::string> folders = {
      "/d/pct%E9-caf\xE9", "/d/h#x", "/d/q?x=1&y", "/d/back\\slash", "/d/run\r", "/d/tab\t ", "/d/ lead",
      "/d/\xEF\xBF\xBE", "/d/caf\xC3\xA9", "/d/-dash/+plus;semi:colon@at!'()*,=$[]", "/d/~._-", "/d/%2F",
  };
  for (const std::string& folder : folders) {
    SCOPED_TRACE(folder);
    // The folders are given as bytes, some of them not valid UTF-8, so they are turned into a wide
    // path by the file-name conversion rather than written as wide literals.
    Source s(PAL::fileNameToWide(folder + "/run.mzXML"));
    const std::string doc = exportList(*msList(s), mzDataOptions());
    const std::size_t begin = doc.find("<pathToFile>");
    const std::size_t end = doc.find("</pathToFile>");
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    // 12 is the length of `<pathToFile>`, so `url` is the text between the two tags.
    const std::string url = doc.substr(begin + 12, end - begin - 12);
    ASSERT_EQ(url.rfind("file://", 0), 0u) << url;
    for (const char c : url.substr(7)) {
      const bool unreserved = std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' ||
                              c == '~' || c == '/' || c == '%';
      EXPECT_TRUE(unreserved) << "'" << c << "' stands raw in " << url;
    }
    EXPECT_EQ(PAL::percentDecode(url.substr(7), false), folder) << url;
    // The file name must stay whole even for the folder with a backslash, which would break if the
    // path were also split there.
    EXPECT_NE(doc.find("<nameOfFile>run.mzXML</nameOfFile>"), std::string::npos);
  }
}

TEST(MzDataExport, RefusedCases)
{
  Source s;
  SmartPtr<PeakList> list = msmsList(s);
  PeakListFmtOpts options = mzDataOptions();
  // This mass type cannot be exported as mzData, although the list itself is valid.
  options.setFragmentIonsMassType(PeakListFmtOpts::kMassTypeMr);
  std::ostringstream out;
  EXPECT_EQ(appErrorCode([&] { PeakListExport::exportPeakLists(out, {list}, options, {}, {}); }), 0x8004084Fu);
  // The trailing blank in the search text matters: it matches a `<spectrum ` element but not
  // `<spectrumList`, so the check is that no spectrum was begun.
  EXPECT_EQ(out.str().find("<spectrum "), std::string::npos);

  // A collection without lists has no first list to describe: refused before writing.
  std::ostringstream none;
  EXPECT_EQ(appErrorCode([&] { PeakListExport::exportPeakLists(none, {}, mzDataOptions(), {}, {}); }), 0x80040851u);
  EXPECT_TRUE(none.str().empty());

  // These options never get the mzData format, and the writer is called directly instead of
  // through `PeakListExport`. It must refuse by itself, with a code different from the two above.
  PeakListFmtOpts pgf;
  xmlu::XmlWriter writer(out);
  EXPECT_EQ(appErrorCode([&] { MzDataWriter::writeSpectrum(writer, *list, pgf, 32767, {}, {}); }), 0x8004082Fu);
}

TEST(MzDataExport, DocumentsValidateAgainstThePublishedSchema)
{
  if (!fileExists(kXmllint) || !fileExists(kMzDataSchema)) {
    GTEST_SKIP() << "xmllint or the mzData 1.05 schema (Debian openms-common) is not installed";
  }
  Source s;
  Source negative(L"/data/neg.raw", 1);
  // Negative charges on both the group and the list, exported below with a negative-ion mass type,
  // so that the schema is also checked against signed values.
  SmartPtr<PeakList> negList(new PeakList(negative.pool, negative.group(5, {10, 11}, -2), peaks(msmsPeaks()), 500.25,
                                          static_cast<int16_t>(-2)));
  negList->setId(5);
  PeakListFmtOpts mh = mzDataOptions();
  mh.setFragmentIonsMassType(PeakListFmtOpts::kMassTypeMHPlusNeg);
  const std::string folder = testFolder("mzdata_schema");
  // One document for each layout: a list with a precursor, one without, a negative one with
  // converted fragment masses, and a collection mixing MS and MS/MS lists.
  const std::vector<std::pair<std::string, std::string>> docs = {
      {"msms", exportList(*msmsList(s), mzDataOptions())},
      {"ms", exportList(*msList(s), mzDataOptions())},
      {"negative_mh", exportList(*negList, mh)},
      {"collection", exportLists({msList(s, 1), msmsList(s, 2), msmsList(s, 3, {10, 11, 12, 15})}, mzDataOptions())},
  };
  for (const auto& doc : docs) {
    const std::string path = folder + "/" + doc.first + ".mzData";
    writeFile(path, doc.second);
    // `--noout` suppresses the echo of the document and `--nonet` forbids fetching anything over
    // the network, so validation uses the installed schema only. A document that breaks the schema
    // gives a nonzero exit code, and the tool's output is shown with the failure.
    const ToolResult r = runTool({kXmllint, "--noout", "--nonet", "--schema", kMzDataSchema, path}, path + ".log");
    EXPECT_EQ(r.exitCode, 0) << doc.first << ": " << r.output;
  }
}

// Only the log event asks for a list's id: without a log socket a list that has none is
// written with id 0; with one the export fails as before.
TEST(MzDataExport, ListWithoutIdNeedsOneOnlyForTheLog)
{
  // `setId` is deliberately not called on this list. The first export passes empty sockets and
  // runs to the closing `</mzData>` tag.
  Source s;
  SmartPtr<PeakList> list(new PeakList(s.pool, s.group(7, {20}, raxoeng::kUnknownCharge), peaks({}), 800.5,
                                       static_cast<int16_t>(2)));
  std::ostringstream quiet;
  PeakListExport::exportPeakList(quiet, *list, mzDataOptions(), raxoeng::kUnknownCharge, {}, {});
  EXPECT_NE(quiet.str().find("<spectrum id=\"0\">"), std::string::npos);
  EXPECT_NE(quiet.str().find("</mzData>"), std::string::npos);

  // The helper attaches a log socket, which alone turns the same export into an assertion failure.
  EXPECT_EQ(assertText([&] { exportList(*list, mzDataOptions()); }), L"Id not assigned");
}
