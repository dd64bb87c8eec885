// The peak-list archive: write and read back (ids, bit-equal doubles, charges, flags, scan
// groups, linked lists, options), and the reader's refusals of damaged documents.
#include <gtest/gtest.h>

#include <pthread.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <regex>
#include <sstream>

#include "eng/pkl_archive_reader.h"
#include "eng/pkl_archive_writer.h"
#include "engine_setting.h"
#include "export_fixtures.h"
#include "limited_child.h"
#include "test_folder.h"
#include "eng/ds_colln.h"
#include "encoded_text.h"
#include "pal/exception.h"
#include "pal/file_path.h"
#include "pal/recording_event_handler.h"
#include "xml_utils/writer.h"

using namespace export_test;
using raxoeng::PklArchiveReader;
using raxoeng::PklArchiveWriter;

namespace {

// Written and read with log and progress sockets, so that their events are made too.
std::string archiveOf(const Source& s, const ListVector& lists)
{
  PAL::RecordingEventHandler log;
  PAL::RecordingEventHandler progress;
  std::ostringstream out;
  PklArchiveWriter::writeArchive(out, *s.options, lists, log.socket(), progress.socket());
  return out.str();
}

void load(const std::string& text, ListTarget& target, const Source& s,
          PAL::RecordingEventHandler* progress = nullptr)
{
  PAL::RecordingEventHandler log;
  PAL::RecordingEventHandler ownProgress;
  std::istringstream in(text);
  SmartPtr<ScanPool> pool = s.pool;
  PklArchiveReader::load(in, target, [pool]() { return pool; }, PAL::FilePath(), log.socket(),
                         (progress != nullptr ? progress : &ownProgress)->socket());
}

bool sameBits(double a, double b)
{
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Base list 2 (charge 2, an adjusted precursor m/z on scan 11), a linked list 4 on it
// under charge 3, MS list 1, and list 3 with client-made peaks.
ListVector sampleLists(const Source& s)
{
  SmartPtr<PeakList> ms = msList(s, 1);
  SmartPtr<PeakList> base(new PeakList(s.pool, s.group(2, {10, 11}, 2, 500.2512345), peaks(msmsPeaks()), 500.2512345,
                                       static_cast<int16_t>(2)));
  base->setId(2);
  std::vector<Peak> odd = msmsPeaks();
  odd[0].charge = raxoeng::kUnknownCharge;  // a peak added by a client
  odd[1].selector = -1;
  odd[2].sigma = 1.0 / 3.0;
  odd[3].area = 1e-310;  // subnormal
  SmartPtr<PeakList> client = msmsList(s, 3, {12, 15});
  client->peaks()->peaks() = odd;
  SmartPtr<PeakList> linked(new PeakList(base, SmartPtr<ScanGroup>(new ScanGroup(base->scanGroup(), 9, 3))));
  linked->setId(4);
  return {ms, base, client, linked};
}

std::wstring loadFailure(const std::string& text)
{
  Source s;
  ListTarget target;
  try {
    load(text, target, s);
  } catch (const PAL::AssertFailure& e) {
    return e.message();
  } catch (const PAL::AppError& e) {
    return L"AppError " + std::to_wstring(static_cast<uint32_t>(e.hresult()));
  } catch (const PAL::Exception& e) {
    return L"Exception " + e.text() + L" at " + e.location();
  }
  return L"(no failure)";
}

std::string replaced(const std::string& text, const std::string& pattern, const std::string& with)
{
  return std::regex_replace(text, std::regex(pattern), with, std::regex_constants::format_first_only);
}

// The archive with `encoding` in its declaration in place of UTF-8.
std::string declaredAs(std::string text, const std::string& encoding)
{
  const std::string utf8 = "encoding=\"UTF-8\"";
  const std::size_t at = text.find(utf8);
  if (at != std::string::npos) text.replace(at, utf8.size(), "encoding=\"" + encoding + "\"");
  return text;
}

}  // namespace

TEST(PeakListArchive, RoundTripKeepsEverything)
{
  Source s;
  s.options->setPrecursorGroupingTolerance(0.375);
  const ListVector lists = sampleLists(s);
  const std::string text = archiveOf(s, lists);
  ListTarget target;
  PAL::RecordingEventHandler progress;
  load(text, target, s, &progress);
  ASSERT_FALSE(progress.progressPercents().empty());
  EXPECT_EQ(progress.progressPercents().back(), 100);

  ASSERT_TRUE(target.optionsSet);
  EXPECT_TRUE(target.options == *s.options);
  ASSERT_EQ(target.lists.size(), lists.size());
  for (std::size_t i = 0; i < lists.size(); ++i) {
    const PeakList& a = *lists[i];
    const PeakList& b = *target.lists[i];
    SCOPED_TRACE(a.id());
    EXPECT_EQ(b.id(), a.id());
    EXPECT_EQ(b.isLinked(), a.isLinked());
    EXPECT_TRUE(sameBits(b.precursorMZ(), a.precursorMZ()));
    EXPECT_EQ(b.chargeVector(), a.chargeVector());
    const std::vector<Peak>& pa = a.peaks()->peaks();
    const std::vector<Peak>& pb = b.peaks()->peaks();
    ASSERT_EQ(pb.size(), pa.size());
    for (std::size_t k = 0; k < pa.size(); ++k) {
      EXPECT_TRUE(sameBits(pb[k].mz, pa[k].mz));
      EXPECT_TRUE(sameBits(pb[k].area, pa[k].area));
      EXPECT_TRUE(sameBits(pb[k].sigma, pa[k].sigma));
      EXPECT_TRUE(sameBits(pb[k].rho, pa[k].rho));
      EXPECT_TRUE(sameBits(pb[k].snRatio, pa[k].snRatio));
      EXPECT_EQ(pb[k].charge, pa[k].charge);
      EXPECT_EQ(pb[k].rank, pa[k].rank);
      EXPECT_EQ(pb[k].selector, pa[k].selector);
      EXPECT_EQ(pb[k].ignore, pa[k].ignore);
    }
    const ScanGroup& ga = *a.scanGroup();
    const ScanGroup& gb = *b.scanGroup();
    EXPECT_EQ(gb.id(), ga.id());
    ASSERT_EQ(gb.scanCount(), ga.scanCount());
    auto ia = ga.scans().begin();
    for (auto ib = gb.scans().begin(); ib != gb.scans().end(); ++ib, ++ia) {
      EXPECT_EQ(ib->first, ia->first);
      EXPECT_TRUE(sameBits(ib->second.precursorMz, ia->second.precursorMz));
    }
  }
  EXPECT_EQ(target.lists[3]->baseList().get(), target.lists[1].get());
  EXPECT_EQ(target.lists[3]->peaks().get(), target.lists[1]->peaks().get());
  // The document read back writes the same document again.
  EXPECT_EQ(archiveOf(s, target.lists), text);
}

TEST(PeakListArchive, ListWithoutPrecursorWritesNilElements)
{
  Source s;
  const std::string text = archiveOf(s, {msList(s, 1)});
  EXPECT_NE(text.find("<preMZ xsi:nil=\"true\"/>"), std::string::npos);
  EXPECT_NE(text.find("<preCharge xsi:nil=\"true\"/>"), std::string::npos);
  EXPECT_NE(text.find("majorVersion=\"1\" minorVersion=\"3\" endian=\"little\""), std::string::npos);
  ListTarget target;
  load(text, target, s);
  ASSERT_EQ(target.lists.size(), 1u);
  EXPECT_EQ(target.lists[0]->precursorMZ(), 0.0);
  EXPECT_TRUE(target.lists[0]->chargeVector().empty());
}

// A list without peaks is written with a count of 0 and empty value lists, and reads back
// empty; a count of 0 over values that are there is refused like any other mismatch.
TEST(PeakListArchive, ListWithoutPeaksReadsBack)
{
  Source s;
  SmartPtr<PeakList> empty(new PeakList(s.pool, s.group(3, {10}, 2), peaks({}), 500.25, static_cast<int16_t>(2)));
  empty->setId(3);
  const std::string text = archiveOf(s, {empty});
  ASSERT_NE(text.find("<peakData count=\"0\">"), std::string::npos);
  ListTarget target;
  load(text, target, s);
  ASSERT_EQ(target.lists.size(), 1u);
  EXPECT_TRUE(target.lists[0]->peaks()->peaks().empty());

  const std::string one = archiveOf(s, {msmsList(s, 3)});
  EXPECT_EQ(loadFailure(replaced(one, "<peakData count=\"5\">", "<peakData count=\"0\">")),
            L"Data value count mismatch");
}

TEST(PeakListArchive, ReaderRefusesDamagedDocuments)
{
  Source s;
  const std::string two = archiveOf(s, {msList(s, 1), msmsList(s, 3)});
  const std::string one = archiveOf(s, {msmsList(s, 3)});
  struct Case {
    std::string text;
    const wchar_t* failure;
  };
  const std::string listElement =
      std::regex_replace(one, std::regex("^[\\s\\S]*(<peakList id=\"3\">[\\s\\S]*</peakList>)[\\s\\S]*$"), "$1");
  const std::string threeLists =
      replaced(two, "</peakLists>", replaced(listElement, "id=\"3\"", "id=\"4\"") + "\n" +
                                        replaced(listElement, "id=\"3\"", "id=\"5\"") + "</peakLists>");
  const Case cases[] = {
      {replaced(one, "minorVersion=\"3\"", "minorVersion=\"1\""), L"Deprecated pre-release schema not supported"},
      {replaced(one, "minorVersion=\"3\"", "minorVersion=\"4\""), L"Unsupported schema version"},
      {replaced(one, "majorVersion=\"1\" minorVersion", "majorVersion=\"2\" minorVersion"), L"Unsupported schema version"},
      {replaced(one, " majorVersion=\"1\"", ""), L"majorVersion attribute missing"},
      {replaced(one, "endian=\"little\"", "endian=\"middle\""), L"Unknown endian type"},
      {replaced(threeLists, "<peakLists count=\"2\">", "<peakLists count=\"2\">"), L"Too many peak lists"},
      {replaced(two, "<peakLists count=\"2\">", "<peakLists count=\"3\">"), L"Peak list count mismatch"},
      {replaced(one, "<selector>0 ", "<selector>5 "), L"Unknown peak selector value"},
      {replaced(one, "<charge>1 1 2 2 1</charge>", "<charge>1 1 2 2</charge>"), L"Data value count mismatch"},
      {replaced(one, "<sn>[^<]*</sn>", ""), L"One or more peak data fields missing"},
      {replaced(one, "<sn>([^<]*)</sn>", "<sn>$1</sn><sn>$1</sn>"), L"Already seen sn field"},
      {replaced(one, "<scanGroup id=\"3\" count=\"1\">[\\s\\S]*?</scanGroup>", "<scanGroup id=\"3\" count=\"0\"></scanGroup>"),
       L"Unexpected closing scanGroup tag"},
      {replaced(one, "<scanGroup id=\"3\" count=\"1\">", "<scanGroup id=\"3\" count=\"2\">"), L"Scan group count mismatch"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(loadFailure(c.text), c.failure) << c.text;
  }
  // A huge count is refused by the first value list that cannot hold it, never allocated.
  EXPECT_EQ(loadFailure(replaced(one, "<peakData count=\"5\">", "<peakData count=\"4000000000\">")),
            L"Data value count mismatch");
  EXPECT_EQ(loadFailure(replaced(one, "<peakData count=\"5\">", "<peakData count=\"6\">")), L"Data value count mismatch");
  EXPECT_EQ(loadFailure(replaced(one, "<mz>[^<]*</mz>", "")), L"One or more peak data fields missing");

  // Minor version 2 is read like 3.
  Source s2;
  ListTarget target;
  load(replaced(one, "minorVersion=\"3\"", "minorVersion=\"2\""), target, s2);
  EXPECT_EQ(target.lists.size(), 1u);
}

TEST(PeakListArchive, LinkToALaterListAndOtherErrors)
{
  Source s;
  const ListVector lists = sampleLists(s);
  // Put the linked list (4, with 2) before its base: ids must ascend, so renumber it 1.
  std::string text = archiveOf(s, {lists[1], lists[3]});
  const std::string linked =
      std::regex_replace(text, std::regex("^[\\s\\S]*(<linkedPeakList[\\s\\S]*</linkedPeakList>)[\\s\\S]*$"), "$1");
  text = replaced(text, "\\s*<linkedPeakList[\\s\\S]*</linkedPeakList>", "");
  text = replaced(text, "<peakList id=\"2\">", replaced(linked, "id=\"4\"", "id=\"1\"") + "\n<peakList id=\"2\">");
  ListTarget target;
  EXPECT_EQ(appErrorCode([&] { load(text, target, s); }), 0x80040831u);

  ListTarget full;
  full.lists.push_back(lists[0]);
  EXPECT_EQ(assertText([&] { load(text, full, s); }), L"PeakListColln not empty");

  ListTarget junk;
  EXPECT_EQ(appErrorCode([&] { load("<peakListArchive><oops/>", junk, s); }), 0x80040830u);

  // No open data source.
  ListTarget noSource;
  std::istringstream in(archiveOf(s, {lists[0]}));
  EXPECT_EQ(appErrorCode([&] {
              PklArchiveReader::load(in, noSource, SmartPtr<raxoeng::DataSourceCollection>(), PAL::FilePath(), {}, {});
            }),
            0x80040838u);
}

TEST(PeakListArchive, LinkedListNeedsExactlyOneCharge)
{
  Source s;
  const ListVector lists = sampleLists(s);
  lists[3]->addPrecursorCharge(4);  // a linked list given a second charge
  std::ostringstream out;
  EXPECT_EQ(assertText([&] { PklArchiveWriter::writeArchive(out, *s.options, lists, {}, {}); }),
            L"Linked pre charge missing or too many");
}

// Precursor charges obey the rule of peak charges: 0 and magnitudes above 40 are refused with
// the peak's own error, in a list's charges and in a linked list's charge alike; ±40 load.
TEST(PeakListArchive, PrecursorChargesAreRangeCheckedLikePeakCharges)
{
  Source s;
  const std::string text = archiveOf(s, sampleLists(s));
  const std::string refused = "AppError " + std::to_string(0x8004080Eu);
  struct Case {
    const char* pattern;
    const char* with;
    std::string failure;
  };
  const Case cases[] = {
      {"<preCharge>2</preCharge>", "<preCharge>0</preCharge>", refused},
      {"<preCharge>2</preCharge>", "<preCharge>41</preCharge>", refused},
      {"<preCharge>2</preCharge>", "<preCharge>-41</preCharge>", refused},
      {"<preCharge>2</preCharge>", "<preCharge>-32768</preCharge>", refused},
      {"<preCharge>2</preCharge>", "<preCharge>2 3 41</preCharge>", refused},
      {"<preCharge>3</preCharge>", "<preCharge>0</preCharge>", refused},
      {"<preCharge>3</preCharge>", "<preCharge>-41</preCharge>", refused},
      {"<preCharge>2</preCharge>", "<preCharge>-40 2 40</preCharge>", "(no failure)"},
      {"<preCharge>3</preCharge>", "<preCharge>-40</preCharge>", "(no failure)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " -> " + c.with);
    const std::string changed = replaced(text, c.pattern, c.with);
    ASSERT_NE(changed, text);
    const std::wstring failure = loadFailure(changed);
    EXPECT_EQ(std::string(failure.begin(), failure.end()), c.failure);
  }
}

// The text ceiling bounds attribute values as it bounds character data: an archive whose one
// string attribute is longer is refused with the reader's own error for a document that is not
// well formed, before its handlers look at the value.
TEST(PeakListArchive, TextCeilingBoundsAttributeValues)
{
  makeTestFolderWithRegistry("archive_attribute");
  Source s;
  const std::string longValue(20000, 'e');
  const std::string text = replaced(archiveOf(s, {msList(s, 1)}), "endian=\"little\"", "endian=\"" + longValue + "\"");
  struct Case {
    uint32_t ceiling;
    std::string failure;
  };
  const Case cases[] = {
      {4096, "AppError " + std::to_string(0x80040830u)},
      {static_cast<uint32_t>(longValue.size()) - 1, "AppError " + std::to_string(0x80040830u)},
      {static_cast<uint32_t>(longValue.size()), "Unknown endian type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ceiling);
    setEngineSetting(L"MaxXmlTextLength", c.ceiling);
    const std::wstring failure = loadFailure(text);
    EXPECT_EQ(std::string(failure.begin(), failure.end()), c.failure);
  }
}

// An attribute value is bounded on its decoded characters, whatever the archive's encoding,
// before the parser builds the tag that holds it: an archive with a 24 Mi-character attribute
// (12 Mi in UTF-16; within the text ceiling) is refused with the reader's own error in a child
// whose address space may grow by 128 MiB (in EBCDIC such an archive took 16 times its size),
// and so is an archive with a text as long outside the peak arrays.
TEST(PeakListArchive, ALongValueIsRefusedBeforeTheParserHoldsItInAnyEncoding)
{
  if (kSanitizedBuild) GTEST_SKIP() << "address-space limits cannot be tested under the address sanitizer";
  makeTestFolderWithRegistry("archive_long_attribute");
  Source s;
  const std::string archive = archiveOf(s, {msmsList(s)});
  const std::string endian = "endian=\"little\"";
  const struct {
    const char* encoding;
    std::size_t length;
    bool attribute;
  } cases[] = {{"UTF-8", 24 << 20, true},  {"IBM037", 24 << 20, true}, {"UTF-16", 12 << 20, true},
               {"UTF-16LE", 12 << 20, true}, {"IBM037", 24 << 20, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.encoding) + (c.attribute ? " attribute" : " text"));
    std::string text = declaredAs(archive, c.encoding);
    if (c.attribute) {
      text.replace(text.find(endian), endian.size(), "endian=\"" + std::string(c.length, 'e') + "\"");
    } else {
      text = replaced(text, "<preCharge>[^<]*</preCharge>", "<preCharge>" + std::string(c.length, '1') + "</preCharge>");
    }
    text = encodedAs(text, c.encoding);
    ASSERT_FALSE(text.empty());
    const ChildOutcome outcome = runWithHeadroom(std::size_t(128) << 20, [&text] {
      const std::wstring failure = loadFailure(text);
      return std::string(failure.begin(), failure.end()) == "AppError " + std::to_string(0x80040830u) ? 0 : 1;
    });
    EXPECT_TRUE(outcome.exited && outcome.code == 0) << "exited " << outcome.exited << ", code " << outcome.code;
  }
}

// Only the peak arrays may be longer than other values: a list of 400,000 peaks (arrays of
// 4.3 Mi characters) reads back in any encoding.
TEST(PeakListArchive, LongPeakArraysReadBackInAnyEncoding)
{
  makeTestFolderWithRegistry("archive_long_arrays");
  Source s;
  SmartPtr<PeakList> list = msList(s, 1);
  const std::vector<Peak> few = list->peaks()->peaks();
  std::vector<Peak>& many = list->peaks()->peaks();
  while (many.size() < 400000) many.push_back(few[many.size() % few.size()]);
  const std::string archive = archiveOf(s, {list});
  for (const char* encoding : {"UTF-8", "UTF-16", "IBM037"}) {
    SCOPED_TRACE(encoding);
    const std::string text = encodedAs(declaredAs(archive, encoding), encoding);
    ListTarget target;
    load(text, target, s);
    ASSERT_EQ(target.lists.size(), 1u);
    EXPECT_EQ(target.lists[0]->peaks()->peaks().size(), 400000u);
  }
}

namespace {

// A target that finds lists by id at once, for archives of many lists.
class IndexedTarget : public ListTarget {
public:
  void add(const SmartPtr<PeakList>& list) override
  {
    ListTarget::add(list);
    m_byId[list->id()] = list;
  }
  SmartPtr<PeakList> byId(uint32_t id) const override
  {
    const auto found = m_byId.find(id);
    return found != m_byId.end() ? found->second : ListTarget::byId(id);
  }

private:
  std::map<uint32_t, SmartPtr<PeakList>> m_byId;
};

void* releaseTarget(void* target)
{
  delete static_cast<IndexedTarget*>(target);
  return nullptr;
}

// Drops the target on a thread with a 256 KiB stack; false when the thread cannot be run.
bool releaseOnSmallStack(IndexedTarget* target)
{
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  pthread_attr_setstacksize(&attributes, 256 * 1024);
  pthread_t thread;
  const bool started = pthread_create(&thread, &attributes, &releaseTarget, target) == 0;
  pthread_attr_destroy(&attributes);
  return started && pthread_join(thread, nullptr) == 0;
}

}  // namespace

// A linked list rests on a base list, never on another linked list: an archive that chains
// 20,000 linked lists, each on the one before, is refused at the second link. Read whole,
// such a chain would be released by one nested call per link when the lists are dropped,
// which overflows the small stack of the thread that drops them here (in a child process).
TEST(PeakListArchive, ChainOfLinkedListsIsRefused)
{
  Source s;
  const ListVector lists = sampleLists(s);
  std::string text = archiveOf(s, {lists[1], lists[3]});  // base 2, list 4 linked with 2
  const std::string linked =
      std::regex_replace(text, std::regex("^[\\s\\S]*(<linkedPeakList[\\s\\S]*</linkedPeakList>)[\\s\\S]*$"), "$1");
  const int kLinks = 20000;
  std::string chain;
  for (int i = 0; i < kLinks; ++i) {
    const std::string link = replaced(linked, "id=\"4\"", "id=\"" + std::to_string(3 + i) + "\"");
    chain += replaced(link, "with=\"2\"", "with=\"" + std::to_string(2 + i) + "\"");
  }
  const size_t start = text.find("<linkedPeakList");
  const size_t end = text.find("</linkedPeakList>") + std::strlen("</linkedPeakList>");
  ASSERT_NE(start, std::string::npos);
  text.replace(start, end - start, chain);
  text = replaced(text, "<peakLists count=\"2\"", "<peakLists count=\"" + std::to_string(1 + kLinks) + "\"");

  const ChildOutcome outcome = runInLimitedChild([] { return ::alarm(120) >= 0; },
                                                 [&] {
                                                   IndexedTarget* target = new IndexedTarget();
                                                   const std::wstring failure =
                                                       assertText([&] { load(text, *target, s); });
                                                   const bool refused = failure == L"Base peak list is linked";
                                                   const bool released = releaseOnSmallStack(target);
                                                   return refused && released ? 0 : refused ? 2 : 3;
                                                 });
  EXPECT_TRUE(outcome.exited) << "ended by signal " << outcome.code;
  EXPECT_EQ(outcome.code, 0);

  // One link on a base list still reads.
  ListTarget target;
  load(archiveOf(s, {lists[1], lists[3]}), target, s);
  ASSERT_EQ(target.lists.size(), 2u);
  EXPECT_TRUE(target.lists[1]->isLinked());
}
