/*
 * Checks that a search status collection numbers its records, survives a trip through its XML form
 * and refuses malformed input. Small helpers build records and XML text by hand, and string
 * streams carry a collection out and back, so no status file is written. An id is stored in the
 * record but set by the collection, so the id test keeps its own pointers to watch ids change
 * after add, remove and clear. Failures come in two kinds: application errors, compared by
 * HRESULT, and assertions, compared by text.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "eng/search_status.h"
#include "eng/search_status_colln.h"
#include "options_test_support.h"
#include "pal/code_cvt.h"
#include "pal/file_path.h"

namespace {

using raxoeng::ParvexSearchStatus;
using raxoeng::ParvexSearchStatusColln;
using StatusPtr = PAL::SmartPtr<ParvexSearchStatus>;

const std::string kNs = "http://www.halvorn.com/xmlns/schema/raxo_search_status_1";

PAL::FilePath schemaFolder()
{
  return PAL::FilePath(PAL::fromUtf8(std::string(HALVORN_BIN_DIR) + "/schemas"),
                       PAL::FilePath::kNameSpacePosix);
}

StatusPtr record(const std::wstring& title)
{
  StatusPtr status(new ParvexSearchStatus());
  status->setTitle(title);
  return status;
}

std::string saved(const ParvexSearchStatusColln& colln)
{
  std::ostringstream out;
  colln.saveToStream(out, {}, {});
  return out.str();
}

// The target must be empty: loading does not replace what is there but fails with an assertion, as
// the last test shows.
void load(ParvexSearchStatusColln& colln, const std::string& text)
{
  std::istringstream in(text);
  colln.loadFromStream(in, schemaFolder(), {}, {});
}

// The count is text given apart from the items, so a test can announce a number that the list does
// not hold. The xsi prefix declared here is needed by the default submitTime of item().
std::string stream(const std::string& count, const std::string& items,
                   const std::string& minor = "0")
{
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<raxoParvexSearchStatusStream xmlns=\"" + kNs +
         "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" majorVersion=\"1\" "
         "minorVersion=\"" + minor + "\"><searchStatusList count=\"" + count + "\">" + items +
         "</searchStatusList></raxoParvexSearchStatusStream>";
}

std::string item(unsigned long long id, const std::string& submitTime = "<submitTime xsi:nil=\"true\"/>")
{
  return "<searchStatus id=\"" + std::to_string(id) +
         "\"><taskId>t</taskId><title/><server/>" + submitTime +
         "<resultsFile/><statusMsg/><error>0</error></searchStatus>";
}

TEST(SearchStatus, IdsAreAssignedAndReused)
{
  ParvexSearchStatusColln colln;
  std::vector<StatusPtr> records = {record(L"a"), record(L"b"), record(L"c")};
  for (const StatusPtr& r : records) colln.add(r);
  EXPECT_EQ(records[0]->statusId(), 1u);
  EXPECT_EQ(records[1]->statusId(), 2u);
  EXPECT_EQ(records[2]->statusId(), 3u);
  // Removal sets the record's id back to 0 and makes 2 free again.
  colln.remove(records[1]);
  EXPECT_EQ(records[1]->statusId(), 0u);
  StatusPtr fourth = record(L"d");
  // The lowest free id is taken: with 1 and 3 in use the new record gets 2, not 4.
  colln.add(fourth);
  EXPECT_EQ(fourth->statusId(), 2u);
  colln.remove(records[2]);
  StatusPtr fifth = record(L"e");
  colln.add(fifth);
  EXPECT_EQ(fifth->statusId(), 3u);

  EXPECT_EQ(optest::appErrorOf([&] { colln.add(fifth); }), int32_t(0x80040438));
  // This record lost its id when it was removed, so it is not found, although id 3 is in use again
  // by fifth.
  EXPECT_EQ(optest::appErrorOf([&] { colln.remove(records[2]); }), int32_t(0x8004043B));
  // Carries id 1 like records[0] but is another object. A matching id is not enough for remove(),
  // which also compares pointers, and insertWithId() refuses it because 1 is taken.
  StatusPtr impostor(new ParvexSearchStatus(1));
  EXPECT_EQ(optest::assertTextOf([&] { colln.remove(impostor); }), L"Pointer mismatch");
  EXPECT_EQ(optest::assertTextOf([&] { colln.add(StatusPtr()); }), L"statusp is NULL");
  EXPECT_EQ(optest::assertTextOf([&] { colln.insertWithId(impostor); }), L"Duplicate id");
  // Records still held by a caller get their id reset too, so fifth can be added again and
  // numbering restarts at 1.
  colln.clear();
  EXPECT_EQ(colln.count(), 0u);
  EXPECT_EQ(fifth->statusId(), 0u);
  colln.add(fifth);
  EXPECT_EQ(fifth->statusId(), 1u);
}

TEST(SearchStatus, LoadedGapsBecomeFreeIds)
{
  ParvexSearchStatusColln colln;
  load(colln, stream("2", item(2) + item(5)));
  EXPECT_EQ(colln.count(), 2u);
  EXPECT_TRUE(colln.isFreeId(1));
  EXPECT_TRUE(colln.isFreeId(3));
  EXPECT_TRUE(colln.isFreeId(4));
  EXPECT_FALSE(colln.isFreeId(2));
  StatusPtr next = record(L"n");
  colln.add(next);
  EXPECT_EQ(next->statusId(), 1u);
  // An id far ahead frees its whole gap without holding every id on its own.
  ParvexSearchStatusColln far;
  // The id is above 2147483647 but below 4294967296, so it needs an unsigned 32-bit integer.
  load(far, stream("1", item(4000000000)));
  EXPECT_TRUE(far.isFreeId(3999999999u));
  EXPECT_EQ(far.nextId(), 1u);
}

TEST(SearchStatus, SaveAndLoadRoundTrip)
{
  ParvexSearchStatusColln colln;
  StatusPtr first = record(L"  padded title\n");
  first->setTaskId(L"task&<1>");
  first->setServer(L"http://127.0.0.1/");
  first->setSubmitTime(L"2006-01-02T10:20:30Z");
  first->setResultsFile(L"F001.dat");
  first->setStatusMsg(L"done \"ok\"");
  first->setErrorCode(-5);
  std::wstring control = L"title";
  // Appended on its own because in L"\x07end" the escape would take the "e" as one more hex digit.
  control += wchar_t(0x07);
  control += L"end";
  StatusPtr second = record(control);
  colln.add(first);
  colln.add(second);
  const std::string text = saved(colln);
  EXPECT_NE(text.find("<searchStatusList count=\"2\">"), std::string::npos);
  // The second record has no submit time, which is written as nil and not as an empty element like
  // the other texts.
  EXPECT_NE(text.find("\t\t\t<submitTime xsi:nil=\"true\"/>\n"), std::string::npos);
  EXPECT_NE(text.find("\t\t\t<statusMsg/>"), std::string::npos) << "empty strings are empty elements";

  ParvexSearchStatusColln loaded;
  load(loaded, text);
  ASSERT_EQ(loaded.count(), 2u);
  const StatusPtr a = loaded.begin()->second;
  EXPECT_EQ(a->statusId(), 1u);
  // The blanks and the line break around the title are lost on the trip; the blank inside it
  // stays.
  EXPECT_EQ(a->title(), L"padded title");
  EXPECT_EQ(a->taskId(), L"task&<1>");
  EXPECT_EQ(a->submitTime(), L"2006-01-02T10:20:30Z");
  EXPECT_EQ(a->statusMsg(), L"done \"ok\"");
  EXPECT_EQ(a->errorCode(), -5);
  const StatusPtr b = std::next(loaded.begin())->second;
  EXPECT_TRUE(b->submitTime().empty());
  EXPECT_EQ(b->title(), std::wstring(L"title") + wchar_t(0xFFFD) + L"end")
      << "a character XML cannot carry is saved as U+FFFD";
}

TEST(SearchStatus, SubmitTimeIsValidated)
{
  ParvexSearchStatus status;
  status.setSubmitTime(L"2006-01-02T10:20:30Z");
  const PAL::AppError error = optest::appErrorThrown([&] { status.setSubmitTime(L"yesterday"); });
  EXPECT_EQ(error.hresult(), int32_t(0x80040C03));
  EXPECT_EQ(error.message().id(), 0xC8030003u);
  EXPECT_EQ(error.message().arguments().size(), 1u);
  // A refused value leaves the earlier time in place, while empty text is accepted and clears it.
  EXPECT_EQ(status.submitTime(), L"2006-01-02T10:20:30Z");
  status.setSubmitTime(L"");
  EXPECT_TRUE(status.submitTime().empty());
}

TEST(SearchStatus, BadStreamsFailAndLeaveTheCollectionEmpty)
{
  // An hresult of 0 marks a case that must end in an assertion; otherwise the assertion text is
  // not looked at.
  struct Case {
    std::string text;
    int32_t hresult;
    std::wstring assertion;
  };
  // Three items against a count of 2 are too many, two against 3 a mismatch. The largest 32-bit
  // count with a single item must also end as a plain mismatch.
  const std::vector<Case> cases = {
      {stream("1", item(1), "1"), 0, L"Unsupported schema version"},
      {stream("2", item(1) + item(2) + item(3)), 0, L"Too many search status items"},
      {stream("3", item(1) + item(2)), 0, L"Search status count mismatch"},
      {stream("2", item(1) + item(1)), 0, L"Duplicate id"},
      {stream("1", item(0)), 0, L"Invalid status ID"},
      {stream("4294967295", item(1)), 0, L"Search status count mismatch"},
      {stream("1", item(1, "<submitTime>nonsense</submitTime>")), int32_t(0x80040836), L""},
      {stream("1", "<searchStatus id=\"1\"/>"), int32_t(0x80040836), L""},
      {"<raxoParvexSearchStatusStream", int32_t(0x80040836), L""},
  };
  for (const Case& c : cases) {
    ParvexSearchStatusColln colln;
    if (c.hresult != 0) {
      EXPECT_EQ(optest::appErrorOf([&] { load(colln, c.text); }), c.hresult) << c.text;
    } else {
      EXPECT_EQ(optest::assertTextOf([&] { load(colln, c.text); }), c.assertion) << c.text;
    }
    EXPECT_EQ(colln.count(), 0u) << "records read before a failure are not kept";
    // The ids of the dropped records are free again as well.
    EXPECT_EQ(colln.nextId(), 1u);
  }
  ParvexSearchStatusColln full;
  full.add(record(L"x"));
  EXPECT_EQ(optest::assertTextOf([&] { load(full, stream("0", "")); }),
            L"ParvexSearchStatusColln not empty");
}

}  // namespace
