/*
 * Checks the specifications that say which data source to open, and the collections that hold
 * them. The tests mostly work through the COM interfaces and reach the engine objects behind them
 * through IPrivate where they need to see or set inner state. They cover unset fields, the
 * treatment of paths, membership in one collection at a time, stored open errors, lifetimes and
 * read-only objects.
 */
#include "api_test_support.h"
#include "data_test_support.h"

#include "ds_spec.h"
#include "ds_spec_colln.h"
#include "pal/app_error.h"
#include "pal/file_path.h"
#include "pal/message.h"

#include <filesystem>

namespace {

using apitest::takeError;
using com::ComPtr;

// Getters return this for a field without a value instead of inventing a default.
constexpr HRESULT kNotSet = static_cast<HRESULT>(0x8004041Au);
constexpr HRESULT kAlreadyMember = static_cast<HRESULT>(0x80040438u);
constexpr HRESULT kNotListed = static_cast<HRESULT>(0x8004043Bu);

class DataSourceSpecTest : public apitest::ApiTest {
 protected:
  ComPtr<IDataSourceSpec> newSpec() { return create<IDataSourceSpec>(CLSID_DataSourceSpec); }
  ComPtr<IDataSourceSpecCollection> newCollection() {
    return create<IDataSourceSpecCollection>(CLSID_DataSourceSpecCollection);
  }
  // get__Self gives an untyped pointer that has to be read as an ApiObject first. Only from that
  // base can dynamic_cast find the right address of the derived object. The result holds no
  // reference, so spec must stay alive while it is used.
  static raxoapi::DataSourceSpec* implementation(IDataSourceSpec* spec) {
    void* self = nullptr;
    ComPtr<IPrivate>::queryFrom(spec)->get__Self(&self);
    return dynamic_cast<raxoapi::DataSourceSpec*>(static_cast<raxoapi::ApiObject*>(self));
  }
  static LONG count(IDataSourceSpecCollection* collection) {
    LONG n = -1;
    collection->get_Count(&n);
    return n;
  }
};

TEST_F(DataSourceSpecTest, ANewSpecificationHasNothingSet) {
  auto spec = newSpec();
  raxoDataSourceFormat_e format{};
  BSTR text = nullptr;
  LONG sample = 0;
  EXPECT_EQ(spec->get_Format(&format), kNotSet);
  EXPECT_EQ(spec->get_Path(&text), kNotSet);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(spec->get_Sample(&sample), kNotSet);
  EXPECT_EQ(spec->get_ActivePath(&text), kNotSet);
  EXPECT_EQ(takeError().guid, IID_IDataSourceSpec);
  EXPECT_EQ(spec->GetOpenError(), S_OK);
  EXPECT_EQ(spec->get_Format(nullptr), E_POINTER);

  // Sample 0 is refused, but -1 is accepted and read back unchanged, so the check is not simply
  // for positive numbers.
  EXPECT_EQ(spec->put_Sample(0), static_cast<HRESULT>(0x80040804u));
  EXPECT_EQ(spec->put_Sample(-1), S_OK);
  EXPECT_EQ(spec->get_Sample(&sample), S_OK);
  EXPECT_EQ(sample, -1);
  EXPECT_EQ(spec->put_Format(raxoDataSourceFormatMzXML), S_OK);
  EXPECT_EQ(spec->get_Format(&format), S_OK);
  EXPECT_EQ(format, raxoDataSourceFormatMzXML);
}

TEST_F(DataSourceSpecTest, PathsAreMadeAbsoluteAndAnEmptyPathIsNone) {
  const std::wstring here = PAL::FilePath::currentDirectory().text();
  struct Case {
    const wchar_t* given;  // null: a null BSTR
    // The path is made absolute from the current folder, so with /work as that folder "run.mzXML"
    // reads back as /work/run.mzXML. An empty or null path is accepted with S_OK, but the getters
    // then report kNotSet.
    std::wstring expected;  // empty: the path stays unset
  } cases[] = {
      {L"/data/run.mzXML", L"/data/run.mzXML"},
      {L"run.mzXML", here + L"/run.mzXML"},
      {L"", L""},
      {nullptr, L""},
  };
  for (const Case& c : cases) {
    auto spec = newSpec();
    BSTR given = c.given == nullptr ? nullptr : SysAllocString(c.given);
    EXPECT_EQ(spec->put_Path(given), S_OK);
    for (auto getter : {&IDataSourceSpec::get_Path, &IDataSourceSpec::get_ActivePath}) {
      BSTR text = nullptr;
      EXPECT_EQ((spec.get()->*getter)(&text), c.expected.empty() ? kNotSet : S_OK) << com::bstrText(given);
      EXPECT_EQ(com::bstrText(text), c.expected);
      SysFreeString(text);
    }
    SysFreeString(given);
  }
}

// An empty path put over a real one leaves none, and opening then lacks the path.
TEST_F(DataSourceSpecTest, AnEmptyPathFailsToOpenAsAMissingField) {
  auto spec = newSpec();
  ASSERT_EQ(spec->put_Format(raxoDataSourceFormatMzXML), S_OK);
  ASSERT_EQ(spec->put_Sample(1), S_OK);
  BSTR path = SysAllocString(L"/data/run.mzXML");
  ASSERT_EQ(spec->put_Path(path), S_OK);
  SysFreeString(path);
  // The cast gives both list elements one type; with a bare nullptr the compiler could not deduce
  // the type of the list.
  for (const wchar_t* empty : {L"", static_cast<const wchar_t*>(nullptr)}) {
    BSTR given = empty == nullptr ? nullptr : SysAllocString(empty);
    ASSERT_EQ(spec->put_Path(given), S_OK);
    SysFreeString(given);
    BSTR text = nullptr;
    EXPECT_EQ(spec->get_Path(&text), kNotSet);
    auto sources = create<IDataSourceCollection2>(CLSID_DataSourceCollection);
    ComPtr<IDataSourceObj> source;
    EXPECT_EQ(sources->Open2(spec.get(), source.put()), static_cast<HRESULT>(0x80040833u));
    // The missing path is found by the open, not by put_Path, and is recorded on the specification
    // like other open errors.
    EXPECT_EQ(spec->GetOpenError(), static_cast<HRESULT>(0x80040833u));
    BSTR none = SysAllocString(L"");
    EXPECT_EQ(sources->Open(raxoDataSourceFormatMzXML, none, 1, datatest::missingArgument(), source.put()),
              static_cast<HRESULT>(0x80040833u));
    SysFreeString(none);
  }
}

TEST_F(DataSourceSpecTest, ParamsAreOneObjectSharingTheSpecification) {
  auto spec = newSpec();
  ComPtr<IDataSourceParams2> first;
  ASSERT_EQ(spec->get_Params(first.put()), S_OK);
  SHORT charge = 0;
  EXPECT_EQ(first->get_PrecursorCharge(&charge), kNotSet);
  ASSERT_EQ(first->put_PrecursorCharge(3), S_OK);
  ComPtr<IDataSourceParams2> again;
  ASSERT_EQ(spec->get_Params(again.put()), S_OK);
  EXPECT_EQ(again.get(), first.get());
  // Reads the value from the engine's specification, which shows that the parameters object writes
  // through to it and keeps no separate copy.
  EXPECT_EQ(implementation(spec.get())->engineSpec()->params().precursorCharge(), 3);
  spec.reset();
  EXPECT_EQ(first->get_PrecursorCharge(&charge), S_OK);  // the parameters keep the DataSourceSpec alive
  EXPECT_EQ(charge, 3);
}

TEST_F(DataSourceSpecTest, ASpecificationBelongsToOneCollectionAtATime) {
  auto spec = newSpec();
  auto first = newCollection();
  auto second = newCollection();
  ASSERT_EQ(first->Add(spec.get()), S_OK);
  // Adding twice is refused both in the same collection and in another one; the specification must
  // be removed first. The refused call leaves the count at 1.
  EXPECT_EQ(first->Add(spec.get()), kAlreadyMember);
  EXPECT_EQ(count(first.get()), 1);
  EXPECT_EQ(second->Add(spec.get()), kAlreadyMember);
  EXPECT_EQ(takeError().guid, IID_IDataSourceSpecCollection);
  auto never = newSpec();
  EXPECT_EQ(first->Remove(never.get()), kNotListed);
  EXPECT_EQ(first->Add(nullptr), E_POINTER);
  ASSERT_EQ(first->Remove(spec.get()), S_OK);
  EXPECT_EQ(second->Add(spec.get()), S_OK);
  EXPECT_EQ(count(first.get()), 0);
  ComPtr<IDataSourceSpec> item;
  // Positions run from 1 to the count: with one entry, 0 is an invalid argument and 2 is past the
  // end.
  EXPECT_EQ(second->get_Item(0, item.put()), E_INVALIDARG);
  EXPECT_EQ(second->get_Item(2, item.put()), E_FAIL);
  ASSERT_EQ(second->get_Item(1, item.put()), S_OK);
  EXPECT_EQ(item.get(), spec.get());
  // Releasing a collection frees its specifications.
  second.reset();
  EXPECT_EQ(first->Add(spec.get()), S_OK);
}

TEST_F(DataSourceSpecTest, ACopyKeepsTheOpenErrorAndJoinsTheCollectionOfItsSource) {
  auto spec = newSpec();
  // The error is planted directly in the engine object, so the test needs no failing open.
  implementation(spec.get())
      ->engineSpec()
      ->setOpenError(PAL::AppError(static_cast<int32_t>(0x80040835u), PAL::Message(0xC8010035u), 1, "test"));
  EXPECT_EQ(spec->GetOpenError(), static_cast<HRESULT>(0x80040835u));
  auto collection = newCollection();
  ASSERT_EQ(collection->Add(spec.get()), S_OK);
  ComPtr<IDataSourceSpec> copy;
  ASSERT_EQ(spec->Copy(copy.put()), S_OK);
  EXPECT_EQ(copy->GetOpenError(), static_cast<HRESULT>(0x80040835u));
  // The copy is not yet a member although its source is, so Add accepts it and the count becomes
  // 2.
  EXPECT_EQ(collection->Add(copy.get()), S_OK);
  EXPECT_EQ(count(collection.get()), 2);
}

TEST_F(DataSourceSpecTest, AnEnumeratorOutlivesChangesOfItsCollection) {
  auto collection = newCollection();
  auto a = newSpec();
  auto b = newSpec();
  ASSERT_EQ(collection->Add(a.get()), S_OK);
  ASSERT_EQ(collection->Add(b.get()), S_OK);
  ComPtr<IUnknown> unknown;
  ASSERT_EQ(collection->get__NewEnum(unknown.put()), S_OK);
  // The collection and the test both let go of the specifications here, which leaves the
  // enumerator to keep them alive.
  ASSERT_EQ(collection->Clear(), S_OK);
  a.reset();
  b.reset();
  const auto specs = apitest::enumerated<IDataSourceSpec>(unknown.get());
  ASSERT_EQ(specs.size(), 2u);
  for (const auto& spec : specs) {
    ASSERT_TRUE(spec);
    EXPECT_EQ(spec->GetOpenError(), S_OK);  // still alive
  }
}

TEST_F(DataSourceSpecTest, ReadOnlyObjectsRefuseChanges) {
  auto engine = PAL::SmartPtr<raxoeng::DataSourceSpecCollection>(new raxoeng::DataSourceSpecCollection(false));
  engine->add(PAL::SmartPtr<raxoeng::DataSourceSpec>(new raxoeng::DataSourceSpec()));
  auto collection = newCollection();
  void* self = nullptr;
  ComPtr<IPrivate>::queryFrom(collection.get())->get__Self(&self);
  // The flag true makes the wrapper read-only. The entries it hands out refuse changes too, as the
  // calls on listed show.
  dynamic_cast<raxoapi::DataSourceSpecCollection*>(static_cast<raxoapi::ApiObject*>(self))->attach(engine, true);
  EXPECT_EQ(count(collection.get()), 1);
  ComPtr<IDataSourceSpec> listed;
  ASSERT_EQ(collection->get_Item(1, listed.put()), S_OK);
  EXPECT_EQ(listed->put_Sample(2), E_ACCESSDENIED);
  // A null path would normally clear the field without an error, but here the refusal comes first.
  EXPECT_EQ(listed->put_Path(nullptr), E_ACCESSDENIED);
  EXPECT_EQ(listed->ResetVerifyHash(), E_ACCESSDENIED);
  EXPECT_EQ(collection->Add(newSpec().get()), E_ACCESSDENIED);
  EXPECT_EQ(collection->Remove(listed.get()), E_ACCESSDENIED);
  EXPECT_EQ(collection->Clear(), E_ACCESSDENIED);
  // Counted on the engine collection itself, to show that the refused calls changed nothing
  // underneath.
  EXPECT_EQ(engine->count(), 1u);
}

}  // namespace
