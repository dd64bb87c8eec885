// ParvexSearchStatus and ParvexSearchStatusCollection: the record's fields, numbering in a
// collection, lookup by task id, the search-status stream kept in a project, summary streams,
// and the dates the record accepts compared with xmllint's verdict on xs:dateTime.

#include "project_api_support.h"

using namespace projapi;

namespace {

const HRESULT kNoValue = hr(0x8004041Au);
const HRESULT kBadDate = hr(0x80040C03u);
const HRESULT kAlreadyMember = hr(0x80040438u);
const HRESULT kNotMember = hr(0x8004043Bu);
const HRESULT kNoTaskId = hr(0x8004043Eu);

class SearchStatusTest : public ProjectApiTest {
 protected:
  ComPtr<IParvexSearchStatus> newStatus(const std::wstring& taskId = L"") {
    auto status = create<IParvexSearchStatus>(CLSID_ParvexSearchStatus);
    if (!taskId.empty()) EXPECT_EQ(status->put_TaskId(Text(PAL::toUtf8(taskId))), S_OK);
    return status;
  }
  ComPtr<IParvexSearchStatusCollection> newStatusCollection() {
    return create<IParvexSearchStatusCollection>(CLSID_ParvexSearchStatusCollection);
  }
  // Saves `collection` into the search-status stream of the project and reads the stream back.
  std::string saveIntoProject(IRAXOProject* project, IParvexSearchStatusCollection* collection) {
    ComPtr<IRAXOProjectIOStream> stream;
    EXPECT_EQ(project->OpenStream(kWrite, raxoProjectStmSearchStatus, missingArgument(), stream.put()), S_OK);
    EXPECT_EQ(collection->SaveToStream(stream.get(), missingArgument()), S_OK);
    EXPECT_EQ(stream->Close(), S_OK);
    return readMember(project, raxoProjectStmSearchStatus, missingArgument());
  }
  HRESULT loadFromProject(IRAXOProject* project, IParvexSearchStatusCollection* collection) {
    ComPtr<IRAXOProjectIOStream> stream;
    EXPECT_EQ(project->OpenStream(kRead, raxoProjectStmSearchStatus, missingArgument(), stream.put()), S_OK);
    const HRESULT loaded = collection->LoadFromStream(stream.get(), missingArgument());
    EXPECT_EQ(stream->Close(), S_OK);
    return loaded;
  }
};

LONG idOf(IParvexSearchStatus* status) {
  LONG id = -1;
  const HRESULT result = status->get_StatusId(&id);
  return SUCCEEDED(result) ? id : -1;
}

std::wstring textOf(HRESULT (IParvexSearchStatus::*getter)(BSTR*), IParvexSearchStatus* status) {
  BSTR text = nullptr;
  EXPECT_EQ((status->*getter)(&text), S_OK);
  EXPECT_NE(text, nullptr);
  return taken(text);
}

// The task ids and numbers of the items, in list order.
std::vector<std::pair<std::wstring, LONG>> itemsOf(IParvexSearchStatusCollection* collection) {
  std::vector<std::pair<std::wstring, LONG>> items;
  LONG count = 0;
  EXPECT_EQ(collection->get_Count(&count), S_OK);
  for (LONG i = 1; i <= count; ++i) {
    ComPtr<IParvexSearchStatus> item;
    EXPECT_EQ(collection->get_Item(i, item.put()), S_OK);
    items.emplace_back(textOf(&IParvexSearchStatus::get_TaskId, item.get()), idOf(item.get()));
  }
  return items;
}

TEST_F(SearchStatusTest, NewRecordHasNoNumberAndEmptyFields) {
  auto status = newStatus();
  LONG id = 99;
  EXPECT_EQ(status->get_StatusId(&id), kNoValue);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(apitest::takeError().guid, IID_IParvexSearchStatus);
  EXPECT_EQ(textOf(&IParvexSearchStatus::get_TaskId, status.get()), L"");
  LONG code = 99;
  ASSERT_EQ(status->get_ErrorCode(&code), S_OK);
  EXPECT_EQ(code, 0);
  ASSERT_EQ(status->put_ErrorCode(-7), S_OK);
  ASSERT_EQ(status->get_ErrorCode(&code), S_OK);
  EXPECT_EQ(code, -7);
  EXPECT_EQ(status->get_StatusId(nullptr), E_POINTER);
  EXPECT_EQ(status->get_Title(nullptr), E_POINTER);
}

TEST_F(SearchStatusTest, StringFieldsKeepTheirTextAndNullStoresEmpty) {
  auto status = newStatus();
  using Get = HRESULT (IParvexSearchStatus::*)(BSTR*);
  using Put = HRESULT (IParvexSearchStatus::*)(BSTR);
  const std::pair<Get, Put> fields[] = {
      {&IParvexSearchStatus::get_TaskId, &IParvexSearchStatus::put_TaskId},
      {&IParvexSearchStatus::get_Title, &IParvexSearchStatus::put_Title},
      {&IParvexSearchStatus::get_Server, &IParvexSearchStatus::put_Server},
      {&IParvexSearchStatus::get_ResultsFile, &IParvexSearchStatus::put_ResultsFile},
      {&IParvexSearchStatus::get_StatusMsg, &IParvexSearchStatus::put_StatusMsg},
  };
  for (const auto& field : fields) {
    ASSERT_EQ((status.get()->*field.second)(Text("Sök \xF0\x9F\x94\xAC")), S_OK);
    EXPECT_EQ(textOf(field.first, status.get()), PAL::fromUtf8("Sök \xF0\x9F\x94\xAC"));
    ASSERT_EQ((status.get()->*field.second)(nullptr), S_OK);
    EXPECT_EQ(textOf(field.first, status.get()), L"");
  }
}

TEST_F(SearchStatusTest, SubmittedAtTakesDateTimesOnly) {
  auto status = newStatus();
  ASSERT_EQ(status->put_SubmittedAt(Text("2006-05-04T10:20:30Z")), S_OK);
  EXPECT_EQ(textOf(&IParvexSearchStatus::get_SubmittedAt, status.get()), L"2006-05-04T10:20:30Z");
  EXPECT_EQ(status->put_SubmittedAt(Text("yesterday")), kBadDate);
  EXPECT_EQ(textOf(&IParvexSearchStatus::get_SubmittedAt, status.get()), L"2006-05-04T10:20:30Z");
  ASSERT_EQ(status->put_SubmittedAt(Text("")), S_OK);
  EXPECT_EQ(textOf(&IParvexSearchStatus::get_SubmittedAt, status.get()), L"");
  ASSERT_EQ(status->put_SubmittedAt(Text("2006-05-04T10:20:30Z")), S_OK);
  ASSERT_EQ(status->put_SubmittedAt(nullptr), S_OK);
  EXPECT_EQ(textOf(&IParvexSearchStatus::get_SubmittedAt, status.get()), L"");
}

TEST_F(SearchStatusTest, DatesAgreeWithXmllint) {
  if (!haveXmllint()) GTEST_SKIP() << "xmllint is absent: no independent verdict on dates";
  const std::string schema = m_folder + "/date.xsd";
  mzxmltest::writeFile(schema,
                       "<?xml version=\"1.0\"?>\n"
                       "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
                       "  <xs:element name=\"d\" type=\"xs:dateTime\"/>\n"
                       "</xs:schema>\n");
  const char* const texts[] = {
      "2006-05-04T10:20:30Z",      "2006-05-04T10:20:30",     "2006-05-04T10:20:30+02:00",
      "2006-05-04T10:20:30.125Z",  "2006-05-04",              "2006-13-04T10:20:30Z",
      "yesterday",                 "2006-05-04T24:00:00Z",    "-0044-03-15T12:00:00",
      "2006-02-30T10:20:30Z",      "2006-05-04 10:20:30",     "2006-05-04T10:20:30+14:30",
  };
  for (const char* text : texts) {
    const std::string document = m_folder + "/date.xml";
    mzxmltest::writeFile(document, std::string("<?xml version=\"1.0\"?>\n<d>") + text + "</d>\n");
    const int verdict = runXmllint({"--noout", "--nonet", "--schema", schema, document});
    ASSERT_TRUE(verdict == 0 || verdict == 3) << "xmllint failed on " << text << ": " << verdict;
    auto status = newStatus();
    const HRESULT stored = status->put_SubmittedAt(Text(text));
    EXPECT_EQ(stored == S_OK, verdict == 0) << text << ": " << std::hex << stored;
  }
}

TEST_F(SearchStatusTest, AddNumbersAndReusesFreedNumbers) {
  auto collection = newStatusCollection();
  ComPtr<IParvexSearchStatus> records[3] = {newStatus(L"a"), newStatus(L"b"), newStatus(L"c")};
  for (auto& record : records) ASSERT_EQ(collection->Add(record.get()), S_OK);
  EXPECT_EQ(idOf(records[0].get()), 1);
  EXPECT_EQ(idOf(records[1].get()), 2);
  EXPECT_EQ(idOf(records[2].get()), 3);
  ASSERT_EQ(collection->Remove(records[1].get()), S_OK);
  EXPECT_EQ(idOf(records[1].get()), -1);
  auto later = newStatus(L"d");
  ASSERT_EQ(collection->Add(later.get()), S_OK);
  EXPECT_EQ(idOf(later.get()), 2);
  const std::vector<std::pair<std::wstring, LONG>> expected = {{L"a", 1}, {L"c", 3}, {L"d", 2}};
  EXPECT_EQ(itemsOf(collection.get()), expected);
  EXPECT_EQ(collection->Add(nullptr), E_POINTER);
  EXPECT_EQ(collection->Remove(nullptr), E_POINTER);
}

TEST_F(SearchStatusTest, RecordsBelongToOneCollection) {
  auto first = newStatusCollection();
  auto second = newStatusCollection();
  auto record = newStatus(L"a");
  ASSERT_EQ(first->Add(record.get()), S_OK);
  EXPECT_EQ(first->Add(record.get()), kAlreadyMember);
  EXPECT_EQ(second->Add(record.get()), kAlreadyMember);
  auto stranger = newStatus(L"b");
  EXPECT_EQ(first->Remove(stranger.get()), kNotMember);
  LONG count = 0;
  first->get_Count(&count);
  EXPECT_EQ(count, 1);
  second->get_Count(&count);
  EXPECT_EQ(count, 0);
  ASSERT_EQ(first->Add(stranger.get()), S_OK);
  ASSERT_EQ(first->Clear(), S_OK);
  for (IParvexSearchStatus* status : {record.get(), stranger.get()}) {
    LONG id = 0;
    EXPECT_EQ(status->get_StatusId(&id), kNoValue);
  }
  EXPECT_EQ(second->Add(record.get()), S_OK);
}

TEST_F(SearchStatusTest, ItemByTaskIdFindsTheFirstExactMatch) {
  auto collection = newStatusCollection();
  auto one = newStatus(L"Task");
  auto two = newStatus(L"Task");
  auto other = newStatus(L"task");
  for (IParvexSearchStatus* status : {one.get(), two.get(), other.get()}) ASSERT_EQ(collection->Add(status), S_OK);
  ComPtr<IParvexSearchStatus> found;
  ASSERT_EQ(collection->get_ItemByTaskId(Text("Task"), found.put()), S_OK);
  EXPECT_EQ(found.get(), one.get());
  ASSERT_EQ(collection->get_ItemByTaskId(Text("task"), found.put()), S_OK);
  EXPECT_EQ(found.get(), other.get());
  EXPECT_EQ(collection->get_ItemByTaskId(Text("TASK"), found.put()), kNoTaskId);
  EXPECT_NE(apitest::takeError().description, L"");
  EXPECT_EQ(collection->get_ItemByTaskId(Text(""), found.put()), E_INVALIDARG);
  EXPECT_EQ(collection->get_ItemByTaskId(nullptr, found.put()), E_POINTER);
  EXPECT_EQ(apitest::takeError().guid, IID_IParvexSearchStatusCollection);
}

TEST_F(SearchStatusTest, SavedRecordsLoadInNumberOrder) {
  ComPtr<IRAXOProject> project = newProject();
  auto saved = newStatusCollection();
  ComPtr<IParvexSearchStatus> records[4] = {newStatus(L"w"), newStatus(L"x"), newStatus(L"y"), newStatus(L"z")};
  for (auto& record : records) ASSERT_EQ(saved->Add(record.get()), S_OK);
  ASSERT_EQ(records[1]->put_SubmittedAt(Text("2006-05-04T10:20:30Z")), S_OK);
  ASSERT_EQ(records[1]->put_ErrorCode(42), S_OK);
  ASSERT_EQ(saved->Remove(records[0].get()), S_OK);
  ASSERT_EQ(saved->Add(records[0].get()), S_OK);  // number 1 again, now last in the list
  saveIntoProject(project.get(), saved.get());
  ASSERT_EQ(project->Save(), S_OK);
  project.reset();

  project = reopen();
  auto loaded = newStatusCollection();
  ASSERT_EQ(loadFromProject(project.get(), loaded.get()), S_OK);
  const std::vector<std::pair<std::wstring, LONG>> expected = {{L"w", 1}, {L"x", 2}, {L"y", 3}, {L"z", 4}};
  EXPECT_EQ(itemsOf(loaded.get()), expected);
  ComPtr<IParvexSearchStatus> x;
  ASSERT_EQ(loaded->get_Item(2, x.put()), S_OK);
  EXPECT_EQ(textOf(&IParvexSearchStatus::get_SubmittedAt, x.get()), L"2006-05-04T10:20:30Z");
  LONG code = 0;
  x->get_ErrorCode(&code);
  EXPECT_EQ(code, 42);
}

TEST_F(SearchStatusTest, LoadedGapsAreFilledFirst) {
  ComPtr<IRAXOProject> project = newProject();
  auto saved = newStatusCollection();
  std::vector<ComPtr<IParvexSearchStatus>> records;
  for (int i = 0; i < 5; ++i) {
    records.push_back(newStatus(std::to_wstring(i + 1)));
    ASSERT_EQ(saved->Add(records.back().get()), S_OK);
  }
  for (int i : {0, 2, 3}) ASSERT_EQ(saved->Remove(records[i].get()), S_OK);
  saveIntoProject(project.get(), saved.get());
  auto loaded = newStatusCollection();
  ASSERT_EQ(loadFromProject(project.get(), loaded.get()), S_OK);
  for (LONG expected : {1, 3, 4, 6}) {
    auto added = newStatus(L"new");
    ASSERT_EQ(loaded->Add(added.get()), S_OK);
    EXPECT_EQ(idOf(added.get()), expected);
  }
}

TEST_F(SearchStatusTest, FailedLoadLeavesNothingBehind) {
  ComPtr<IRAXOProject> project = newProject();
  auto saved = newStatusCollection();
  ComPtr<IParvexSearchStatus> records[3] = {newStatus(L"a"), newStatus(L"b"), newStatus(L"c")};
  for (auto& record : records) ASSERT_EQ(saved->Add(record.get()), S_OK);
  const std::string text = saveIntoProject(project.get(), saved.get());
  const size_t third = text.find("<searchStatus id=\"3\"");
  ASSERT_NE(third, std::string::npos) << text;
  writeMember(project.get(), raxoProjectStmSearchStatus, missingArgument(), text.substr(0, third + 30));

  auto loaded = newStatusCollection();
  auto before = newStatus(L"before");
  ASSERT_EQ(loaded->Add(before.get()), S_OK);
  EXPECT_TRUE(FAILED(loadFromProject(project.get(), loaded.get())));
  LONG count = -1;
  ASSERT_EQ(loaded->get_Count(&count), S_OK);
  EXPECT_EQ(count, 0);
  LONG id = 0;
  EXPECT_EQ(before->get_StatusId(&id), kNoValue);
  const std::string empty = saveIntoProject(project.get(), loaded.get());
  EXPECT_NE(empty.find("count=\"0\""), std::string::npos) << empty;
  EXPECT_EQ(empty.find("<searchStatus "), std::string::npos) << empty;
  auto added = newStatus(L"after");
  ASSERT_EQ(loaded->Add(added.get()), S_OK);
  EXPECT_EQ(idOf(added.get()), 1);
}

TEST_F(SearchStatusTest, SummaryStreamIsTheSegmentOfTheRecordsNumber) {
  ComPtr<IRAXOProject> project = newProject();
  auto collection = newStatusCollection();
  ComPtr<IParvexSearchStatus> records[3] = {newStatus(L"a"), newStatus(L"b"), newStatus(L"c")};
  ComPtr<IRAXOProjectIOStream> stream;
  EXPECT_EQ(records[2]->OpenSummaryStream(kWrite, project.get(), stream.put()), E_INVALIDARG);
  EXPECT_EQ(records[2]->DeleteSummaryStream(project.get()), E_INVALIDARG);
  EXPECT_EQ(records[2]->OpenSummaryStream(kWrite, nullptr, stream.put()), E_POINTER);
  for (auto& record : records) ASSERT_EQ(collection->Add(record.get()), S_OK);
  ASSERT_EQ(records[2]->OpenSummaryStream(kWrite, project.get(), stream.put()), S_OK);
  writeAll(stream.get(), "summary of 3");
  EXPECT_EQ(readMember(project.get(), raxoProjectStmSearchStatus, segmentVariant(3)), "summary of 3");
  ASSERT_EQ(records[2]->OpenSummaryStream(kRead, project.get(), stream.put()), S_OK);
  EXPECT_EQ(readAll(stream.get()), "summary of 3");
  EXPECT_EQ(records[1]->OpenSummaryStream(kRead, project.get(), stream.put()), kNoSuchStream);
  EXPECT_EQ(apitest::takeError().guid, IID_IParvexSearchStatus);
  ASSERT_EQ(project->Save(), S_OK);
  project.reset();

  project = reopen(raxoProjectFlagReadOnly);
  EXPECT_EQ(records[2]->OpenSummaryStream(kWrite, project.get(), stream.put()), kReadOnly);
  EXPECT_EQ(records[2]->DeleteSummaryStream(project.get()), kReadOnly);
  project.reset();
  if (ziptest::havePython()) {
    EXPECT_NE(("\n" + zipMembers(m_path, m_folder) + "\n").find("\nraxo_search_status+3\n"), std::string::npos);
  }
  project = reopen();
  ASSERT_EQ(records[2]->DeleteSummaryStream(project.get()), S_OK);
  EXPECT_EQ(readOpenResult(project.get(), raxoProjectStmSearchStatus, segmentVariant(3)), kNoSuchStream);
}

TEST_F(SearchStatusTest, ReleasedCollectionKeepsNumbers) {
  auto record = newStatus(L"a");
  {
    auto collection = newStatusCollection();
    ASSERT_EQ(collection->Add(record.get()), S_OK);
  }
  EXPECT_EQ(idOf(record.get()), 1);
  auto other = newStatusCollection();
  EXPECT_EQ(other->Add(record.get()), kAlreadyMember);
}

}  // namespace
