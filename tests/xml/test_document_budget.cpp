// The engine's XML readers read a document within a budget of nodes and memory that grows with
// the bytes read: a document of many small nodes (elements, processing instructions, comments)
// is refused early, in every reader, and a valid archive of a million lists is read whole.
// Documents are made as they are read (child_peak::GeneratedStreambuf); the costs are measured
// in a forked child.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <istream>
#include <sstream>
#include <string>

#include "../export/export_fixtures.h"
#include "child_peak.h"
#include "eng/pkl_archive_reader.h"
#include "eng/pkl_archive_writer.h"
#include "eng/proc_opts.h"
#include "eng/project.h"
#include "eng/search_status_colln.h"
#include "pal/app_error.h"
#include "pal/code_cvt.h"
#include "pal/exception.h"
#include "pal/file_path.h"
#include "pal/progress.h"

namespace {

using export_test::ListTarget;
using export_test::Source;

const std::size_t kMiB = std::size_t(1) << 20;

// A reader of one of the engine's formats: a small valid document, the format's error, and a
// read of a stream.
struct Reader {
  const char* name;
  std::function<std::string()> document;
  int32_t invalid;
  std::function<void(std::istream&)> read;
};

std::string projectDocument()
{
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<raxoProject xmlns=\"http://www.halvorn.com/xmlns/schema/raxo_project_1\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" majorVersion=\"1\" minorVersion=\"3\" "
         "endian=\"little\"><properties><raxoVersion>2.1.1.0</raxoVersion><controllerId>0</controllerId>"
         "</properties><projectStreams count=\"0\"/><dataSources count=\"0\"/></raxoProject>";
}

std::string archiveDocument(const export_test::ListVector& lists, const Source& s)
{
  std::ostringstream out;
  raxoeng::PklArchiveWriter::writeArchive(out, *s.options, lists, {}, {});
  return out.str();
}

const Reader kReaders[] = {
    {"processing options",
     [] {
       std::ostringstream out;
       raxoeng::ProcOpts().save(out, {}, {});
       return out.str();
     },
     int32_t(0x80040832),
     [](std::istream& in) {
       raxoeng::ProcOpts options;
       options.load(in, PAL::FilePath(), {}, {});
     }},
    {"peak-list archive", [] { return archiveDocument({}, Source()); }, int32_t(0x80040830),
     [](std::istream& in) {
       Source s;
       ListTarget target;
       PAL::SmartPtr<raxoeng::ScanPool> pool = s.pool;
       raxoeng::PklArchiveReader::load(in, target, [pool] { return pool; }, PAL::FilePath(), {}, {});
     }},
    {"project", projectDocument, int32_t(0x8004083F),
     [](std::istream& in) {
       raxoeng::Project project;
       PAL::SmartPtr<PAL::Progress> node(new PAL::Progress(0, PAL::Message(0x4C021393), {}, 1, 1));
       project.readXml(in, PAL::FilePath(), {}, node);
     }},
    {"search status",
     [] {
       std::ostringstream out;
       raxoeng::ParvexSearchStatusColln().saveToStream(out, {}, {});
       return out.str();
     },
     int32_t(0x80040836),
     [](std::istream& in) {
       raxoeng::ParvexSearchStatusColln status;
       status.loadFromStream(in, PAL::FilePath(), {}, {});
     }},
};

// The HRESULT of the AppError `read` raises; 0 when it reads the stream.
int32_t hresultOf(const Reader& reader, std::istream& in)
{
  try {
    reader.read(in);
  } catch (const PAL::AppError& e) {
    return e.hresult();
  } catch (const PAL::Exception& e) {
    ADD_FAILURE() << reader.name << ": " << PAL::toUtf8(e.text());
    return -1;
  }
  return 0;
}

// Where a document's root element starts its content.
std::size_t rootContent(const std::string& document)
{
  std::size_t at = document.find("?>");
  at = document.find('<', at == std::string::npos ? 0 : at + 2);
  return document.find('>', at) + 1;
}

TEST(DocumentBudget, ValidDocumentsOfEveryReaderAreRead)
{
  for (const Reader& reader : kReaders) {
    SCOPED_TRACE(reader.name);
    std::istringstream in(reader.document());
    EXPECT_EQ(hresultOf(reader, in), 0);
  }
}

// 16 MiB of nodes of four to seven bytes inside the root element: every reader refuses the
// document with its format's error after a small part of it, and its read costs a few
// megabytes (such documents were read to their end, or built whole).
TEST(DocumentBudget, ManySmallNodesAreRefusedEarlyByEveryReader)
{
  const char* const shapes[] = {"<a/>", "<?a?>", "<!---->"};
  for (const Reader& reader : kReaders) {
    const std::string document = reader.document();
    const std::size_t content = rootContent(document);
    for (const char* shape : shapes) {
      SCOPED_TRACE(std::string(reader.name) + " " + shape);
      const child_peak::Outcome outcome = child_peak::run([&] {
        child_peak::GeneratedStreambuf bytes(
            child_peak::repeated(document.substr(0, content), shape, 16 * kMiB, document.substr(content)));
        std::istream in(&bytes);
        if (hresultOf(reader, in) != reader.invalid) return 1;
        return bytes.bytes() < 2 * kMiB ? 0 : 2;
      });
      EXPECT_EQ(outcome.code, 0) << "1: not refused as invalid; 2: refused only after 2 MiB or more";
      if (!kSanitizedBuild) {
        EXPECT_LT(outcome.peakBytes, 24 * kMiB);
      }
    }
  }
}

// Counts the lists of an archive and keeps none of them.
class CountingTarget : public raxoeng::PklArcTarget {
public:
  std::size_t count() const override { return m_count; }
  void add(const PAL::SmartPtr<raxoeng::PeakList>&) override { ++m_count; }
  PAL::SmartPtr<raxoeng::PeakList> byId(uint32_t id) const override
  {
    throw PAL::AppError(static_cast<int32_t>(0x80040831), PAL::Message(0xC8020031).arg(id), __LINE__, "test");
  }
  void setProcOpts(const raxoeng::ProcOpts&) override {}

private:
  std::size_t m_count = 0;
};

// A valid archive of a million short lists (about 300 MB of XML, made as it is read) is read
// whole: the parser's list of the children of one element grows with the document, within its
// budget (such an archive was refused after about 890,000 lists).
TEST(DocumentBudget, AnArchiveOfAMillionListsIsReadWhole)
{
  const std::size_t lists = 1000000;
  Source s;
  PAL::SmartPtr<raxoeng::PeakList> one(new raxoeng::PeakList(s.pool, s.group(3, {10}, 2), export_test::peaks({}), 500.25,
                                           static_cast<int16_t>(2)));
  one->setId(3);
  const std::string single = archiveDocument({one}, s);
  const std::size_t listStart = single.find("<peakList id=\"3\"");
  const std::size_t listEnd = single.find("</peakList>") + 11;
  ASSERT_NE(listStart, std::string::npos);
  std::string head = single.substr(0, listStart);
  const std::string counted = "<peakLists count=\"1\">";
  ASSERT_NE(head.find(counted), std::string::npos);
  head.replace(head.find(counted), counted.size(), "<peakLists count=\"" + std::to_string(lists) + "\">");
  const std::string list = single.substr(listStart + 16, listEnd - listStart - 16);
  const std::string tail = single.substr(listEnd);

  // The head, then lists 1 to a million a few hundred at a time, then the tail.
  std::size_t next = 0;
  bool done = false;
  child_peak::GeneratedStreambuf bytes([&](std::string& piece) {
    if (done) return false;
    if (next == 0) {
      piece = head;
      next = 1;
      return true;
    }
    for (const std::size_t end = std::min(lists, next + 499); next <= end; ++next) {
      piece += "<peakList id=\"" + std::to_string(next) + "\"" + list;
    }
    if (next > lists) {
      piece += tail;
      done = true;
    }
    return true;
  });
  std::istream in(&bytes);
  CountingTarget target;
  PAL::SmartPtr<raxoeng::ScanPool> pool = s.pool;
  raxoeng::PklArchiveReader::load(in, target, [pool] { return pool; }, PAL::FilePath(), {}, {});
  EXPECT_EQ(target.count(), lists);
  EXPECT_GT(bytes.bytes(), std::size_t(100) * kMiB);
}

}  // namespace

// A refused document is told as refused, with the bound it passed and the place, beside the
// format's error (it was told like a schema error, "not a valid ... document").
TEST(DocumentBudget, ARefusalNamesTheBoundAndThePlace)
{
  for (const Reader& reader : kReaders) {
    SCOPED_TRACE(reader.name);
    const std::string document = reader.document();
    const std::size_t content = rootContent(document);
    std::string nodes;
    // (Instructions: the schemas allow them anywhere, so only the budget refuses them.)
    while (nodes.size() < kMiB) nodes += "<?a?>";
    std::istringstream in(document.substr(0, content) + "\n" + nodes + document.substr(content));
    const std::size_t line = 2 + std::count(document.begin(), document.begin() + content, '\n');
    try {
      reader.read(in);
      ADD_FAILURE() << "read";
    } catch (const PAL::AppError& e) {
      EXPECT_EQ(e.hresult(), reader.invalid);
      // "The XML document is refused: %1 (line %2, column %3)"
      const PAL::Message message = e.message();
      EXPECT_EQ(message.id(), 0xC8030004u);
      ASSERT_EQ(message.arguments().size(), 3u);
      const std::string text = PAL::toUtf8(message.arguments()[0]);
      EXPECT_NE(text.find("the document holds more nodes than its size allows (more than 16384 and one for every 8 "
                          "bytes: "),
                std::string::npos)
          << text;
      EXPECT_EQ(message.arguments()[1], std::to_wstring(line));
    }
  }
}
