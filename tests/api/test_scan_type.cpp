/*
 * Exercises the scan type object, made of a class, an MS level and a polarity, and the collection
 * that holds such objects. The object is checked for its value rules, equality, copying and
 * late-bound calls; the collection for membership, indexing, enumeration and exchange with the
 * engine's ordered set. A scan type can be a member of one collection at a time, and a read-only
 * collection has read-only items. Objects passed in must lead to the engine's own class through
 * IPrivate, which two hand-written classes put to the test.
 */
#include "api_test_support.h"

#include <vector>

namespace {

using com::ComPtr;

constexpr HRESULT kNotSet = static_cast<HRESULT>(0x8004041Au);
// For numbers that the enumeration does not have. Its member for "unknown" is refused as well, but
// with a separate code for the class and for the polarity.
constexpr HRESULT kOutOfEnum = static_cast<HRESULT>(0x8004041Cu);
constexpr HRESULT kClassUnknown = static_cast<HRESULT>(0x80040849u);
constexpr HRESULT kLevelRange = static_cast<HRESULT>(0x8004084Au);
constexpr HRESULT kPolarityUnknown = static_cast<HRESULT>(0x8004084Bu);
// Membership is a property of the scan type, so any collection answers this for an object that is
// already in one.
constexpr HRESULT kAlreadyMember = static_cast<HRESULT>(0x80040438u);
constexpr HRESULT kNotListed = static_cast<HRESULT>(0x8004043Bu);

class ScanTypeTest : public apitest::ApiTest {
 protected:
  ComPtr<IScanType> newScanType() { return create<IScanType>(CLSID_ScanType); }
};

TEST_F(ScanTypeTest, NewObjectIsUnknown) {
  auto type = newScanType();
  // Both start with a value other than unknown, so a getter that wrote nothing would be noticed.
  raxoScanClass_e cls = raxoScanClassMS;
  raxoIonPolarity_e polarity = raxoIonPolarityPos;
  EXPECT_EQ(type->get_Class(&cls), S_OK);
  EXPECT_EQ(cls, raxoScanClassUnknown);
  EXPECT_EQ(type->get_IonPolarity(&polarity), S_OK);
  EXPECT_EQ(polarity, raxoIonPolarityUnknown);
  SHORT level = 0;
  // The level has no value meaning unknown, so an unset level is a failure, while class and
  // polarity answer S_OK with their unknown member.
  EXPECT_EQ(type->get_MSLevel(&level), kNotSet);
  const auto error = apitest::takeError();
  EXPECT_EQ(error.guid, IID_IScanType);
  EXPECT_EQ(error.source, L"RAXO.ScanType.1");
  auto other = newScanType();
  VARIANT_BOOL equal = VARIANT_FALSE;
  // Two objects without values are equal; the missing level does not make the comparison fail.
  ASSERT_EQ(type->EqualTo(other.get(), &equal), S_OK);
  EXPECT_EQ(equal, VARIANT_TRUE);
  EXPECT_EQ(type->EqualTo(nullptr, &equal), E_POINTER);
  EXPECT_EQ(type->get_MSLevel(nullptr), E_POINTER);
}

TEST_F(ScanTypeTest, SetChecks) {
  struct Case {
    int cls;
    SHORT level;
    int polarity;
    HRESULT expected;
  };
  // The lowest level depends on the class: class 0 takes 1, class 5 refuses 1 and takes 2, and
  // class 4 refuses even 2. At the upper end 16 passes and 17 does not. For the class, -1 is the
  // unknown member with its own code, while -2 and 7 lie outside the enumeration.
  const Case cases[] = {
      {5, 1, 0, kLevelRange},   {4, 2, 0, kLevelRange},  {0, 16, 1, S_OK},       {0, 0, 0, kLevelRange},
      {0, 17, 0, kLevelRange},  {7, 1, 0, kOutOfEnum},   {-2, 1, 0, kOutOfEnum}, {-1, 1, 0, kClassUnknown},
      {0, 1, -1, kPolarityUnknown}, {0, 1, 2, kOutOfEnum}, {5, 2, 0, S_OK},      {6, 16, 0, S_OK},
  };
  for (const Case& c : cases) {
    auto type = newScanType();
    EXPECT_EQ(type->Set(static_cast<raxoScanClass_e>(c.cls), c.level, static_cast<raxoIonPolarity_e>(c.polarity)),
              c.expected)
        << c.cls << " " << c.level << " " << c.polarity;
    if (FAILED(c.expected)) {
      raxoScanClass_e cls = raxoScanClassMS;
      type->get_Class(&cls);
      EXPECT_EQ(cls, raxoScanClassUnknown);  // a refused Set changes nothing
    }
  }
}

TEST_F(ScanTypeTest, LevelRangeMessageCarriesTheBounds) {
  auto type = newScanType();
  // Level 1 is fine for class MS but too low for SRM, which makes this a range error.
  ASSERT_EQ(type->Set(raxoScanClassSRM, 1, raxoIonPolarityPos), kLevelRange);
  const auto error = apitest::takeError();
  EXPECT_NE(error.description.find(L"5"), std::wstring::npos);
  EXPECT_NE(error.description.find(L"16"), std::wstring::npos);
}

TEST_F(ScanTypeTest, CopyIsWritableAndIndependent) {
  auto type = newScanType();
  ASSERT_EQ(type->Set(raxoScanClassZoom, 1, raxoIonPolarityNeg), S_OK);
  ComPtr<IScanType> copy;
  ASSERT_EQ(type->Copy(copy.put()), S_OK);
  VARIANT_BOOL equal = VARIANT_FALSE;
  ASSERT_EQ(type->EqualTo(copy.get(), &equal), S_OK);
  EXPECT_EQ(equal, VARIANT_TRUE);
  // The copy is changed and the original compared again: it still holds Zoom, level 1, negative,
  // so the two share no state.
  ASSERT_EQ(copy->Set(raxoScanClassMS, 2, raxoIonPolarityPos), S_OK);
  ASSERT_EQ(type->EqualTo(copy.get(), &equal), S_OK);
  EXPECT_EQ(equal, VARIANT_FALSE);
}

// A client's own IScanType (no IPrivate) is refused.
class ForeignScanType final : public IScanType {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown || iid == IID_IScanType || iid == IID_IDispatch) {
      *object = this;
      return S_OK;
    }
    *object = nullptr;
    // A request for IPrivate ends here, and that is what makes the object foreign. COM wants the
    // out pointer cleared on failure, hence the null above.
    return E_NOINTERFACE;
  }
  // The object lives on the stack, so no count is kept and no Release may delete it. COM callers
  // are not to rely on the returned numbers.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
  // The engine has to refuse the object before it asks for values. If it read them through the
  // interface, E_NOTIMPL would come back where the tests expect E_NOINTERFACE.
  HRESULT get_Class(raxoScanClass_e*) override { return E_NOTIMPL; }
  HRESULT get_MSLevel(SHORT*) override { return E_NOTIMPL; }
  HRESULT get_IonPolarity(raxoIonPolarity_e*) override { return E_NOTIMPL; }
  HRESULT Set(raxoScanClass_e, SHORT, raxoIonPolarity_e) override { return E_NOTIMPL; }
  HRESULT EqualTo(IScanType*, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Copy(IScanType**) override { return E_NOTIMPL; }
};

TEST_F(ScanTypeTest, ForeignObjectsAreRefused) {
  auto type = newScanType();
  ForeignScanType foreign;
  // Starts as true to show that EqualTo resets the result even when it refuses the argument.
  VARIANT_BOOL equal = VARIANT_TRUE;
  EXPECT_EQ(type->EqualTo(&foreign, &equal), E_NOINTERFACE);
  EXPECT_EQ(equal, VARIANT_FALSE);
  EXPECT_EQ(apitest::takeError().guid, IID_IScanType);
  auto collection = create<IScanTypeCollection>(CLSID_ScanTypeCollection);
  EXPECT_EQ(collection->Add(&foreign), E_NOINTERFACE);
}

TEST_F(ScanTypeTest, SelfAndErrorInfoSupport) {
  auto type = newScanType();
  auto privateItf = ComPtr<IPrivate>::queryFrom(type.get());
  ASSERT_TRUE(privateItf);
  EXPECT_EQ(privateItf->get__Self(nullptr), E_POINTER);
  auto support = ComPtr<ISupportErrorInfo>::queryFrom(type.get());
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IScanType), S_OK);
  // Error information is promised for the object's own interface alone. After a failure in
  // IPrivate or the plain IDispatch a client has no reason to look for a record.
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IPrivate), S_FALSE);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
}

TEST_F(ScanTypeTest, CollectionMembership) {
  auto collection = create<IScanTypeCollection>(CLSID_ScanTypeCollection);
  auto other = create<IScanTypeCollection>(CLSID_ScanTypeCollection);
  auto first = newScanType();
  auto twin = newScanType();
  ASSERT_EQ(collection->Add(first.get()), S_OK);
  EXPECT_EQ(collection->Add(first.get()), kAlreadyMember);
  EXPECT_EQ(other->Add(first.get()), kAlreadyMember);
  LONG count = 0;
  collection->get_Count(&count);
  EXPECT_EQ(count, 1);
  ASSERT_EQ(collection->Add(twin.get()), S_OK);  // equal values, distinct objects
  collection->get_Count(&count);
  EXPECT_EQ(count, 2);

  ComPtr<IScanType> item;
  // Clears away what the refused calls above left on the thread, so that the S_FALSE below speaks
  // of Item alone.
  apitest::takeError();
  // Items are counted from 1. An index of 0 is an invalid argument, while 3, past the end of two
  // items, gives E_FAIL.
  EXPECT_EQ(collection->get_Item(0, item.put()), E_INVALIDARG);
  EXPECT_EQ(collection->get_Item(3, item.put()), E_FAIL);
  EXPECT_EQ(apitest::takeError().found, S_FALSE);  // no error information for Item
  ASSERT_EQ(collection->get_Item(1, item.put()), S_OK);
  EXPECT_EQ(item.get(), first.get());

  auto stranger = newScanType();
  // All scan types here are unset and so equal in value, yet the stranger is not found: Remove
  // goes by the object, not by its values.
  EXPECT_EQ(collection->Remove(stranger.get()), kNotListed);
  // Null is answered like a foreign object, unlike in EqualTo, where it gives E_POINTER.
  EXPECT_EQ(collection->Remove(nullptr), E_NOINTERFACE);
  ASSERT_EQ(collection->Remove(first.get()), S_OK);
  ASSERT_EQ(other->Add(first.get()), S_OK);  // free again
  ASSERT_EQ(collection->Clear(), S_OK);
  collection->get_Count(&count);
  EXPECT_EQ(count, 0);
  // Clear has freed twin too, so another collection may take it.
  ASSERT_EQ(other->Add(twin.get()), S_OK);
  other.reset();  // the collection's end frees its members
  ASSERT_EQ(collection->Add(first.get()), S_OK);
}

TEST_F(ScanTypeTest, EnumeratorWalksTheList) {
  auto collection = create<IScanTypeCollection>(CLSID_ScanTypeCollection);
  auto a = newScanType();
  auto b = newScanType();
  a->Set(raxoScanClassMS, 1, raxoIonPolarityPos);
  b->Set(raxoScanClassMS, 2, raxoIonPolarityPos);
  collection->Add(a.get());
  collection->Add(b.get());
  ComPtr<IUnknown> unknown;
  ASSERT_EQ(collection->get__NewEnum(unknown.put()), S_OK);
  auto enumerator = ComPtr<IEnumVARIANT>::queryFrom(unknown.get());
  ASSERT_TRUE(enumerator);
  VARIANT items[3];
  ULONG fetched = 0;
  // Three items are asked for and two exist: Next delivers both, reports 2 and returns S_FALSE.
  // The third slot is left out of the clean-up below.
  EXPECT_EQ(enumerator->Next(3, items, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 2u);
  EXPECT_EQ(items[0].vt, VT_DISPATCH);
  auto firstItem = ComPtr<IScanType>::queryFrom(items[0].pdispVal);
  EXPECT_EQ(firstItem.get(), a.get());
  // Each delivered variant has its own reference, separate from the one in firstItem.
  VariantClear(&items[0]);
  VariantClear(&items[1]);
}

TEST_F(ScanTypeTest, DispatchSetByName) {
  auto type = newScanType();
  auto dispatch = ComPtr<IDispatch>::queryFrom(type.get());
  LPOLESTR name[] = {const_cast<LPOLESTR>(L"Set")};
  DISPID id = 0;
  ASSERT_EQ(dispatch->GetIDsOfNames(IID_NULL, name, 1, 0, &id), S_OK);
  EXPECT_EQ(id, 4);
  // Automation passes arguments last to first: args[2] is the class, args[1] the level and args[0]
  // the polarity.
  VARIANT args[3];
  for (VARIANT& a : args) VariantInit(&a);
  args[2].vt = VT_I4;
  args[2].lVal = 0;  // class MS
  args[1].vt = VT_I2;
  args[1].iVal = 2;
  args[0].vt = VT_I4;
  args[0].lVal = 1;  // negative
  DISPPARAMS params{args, nullptr, 3, 0};
  ASSERT_EQ(dispatch->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), S_OK);
  SHORT level = 0;
  type->get_MSLevel(&level);
  EXPECT_EQ(level, 2);
  // 7 is outside the enumeration. Through Invoke the failure becomes DISP_E_EXCEPTION, and the
  // method's own code moves into scode.
  args[2].lVal = 7;
  EXCEPINFO excep{};
  EXPECT_EQ(dispatch->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, &excep, nullptr), DISP_E_EXCEPTION);
  EXPECT_EQ(excep.scode, kOutOfEnum);
  EXPECT_EQ(com::bstrText(excep.bstrSource), L"RAXO.ScanType.1");
  SysFreeString(excep.bstrSource);
  SysFreeString(excep.bstrDescription);

  // An interface argument: EqualTo with another scan type, then Copy's result as VT_DISPATCH.
  auto other = newScanType();
  // These are the values that Invoke stored in type before. The refused call with class 7 changed
  // nothing, so the two must still be equal.
  other->Set(raxoScanClassMS, 2, raxoIonPolarityNeg);
  VARIANT object;
  VariantInit(&object);
  object.vt = VT_DISPATCH;
  // The variant borrows the pointer without a reference of its own, so it must not be cleared;
  // other outlives it.
  object.pdispVal = other.get();
  DISPPARAMS one{&object, nullptr, 1, 0};
  VARIANT result;
  VariantInit(&result);
  // EqualTo has its answer as an out parameter, which Invoke turns into the result of the call.
  ASSERT_EQ(dispatch->Invoke(5, IID_NULL, 0, DISPATCH_METHOD, &one, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(result.vt, VT_BOOL);
  EXPECT_EQ(result.boolVal, VARIANT_TRUE);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  // The result is used again without clearing, which is fine as it holds a VT_BOOL that owns
  // nothing.
  ASSERT_EQ(dispatch->Invoke(6, IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(result.vt, VT_DISPATCH);
  auto copy = ComPtr<IScanType>::queryFrom(result.pdispVal);
  ASSERT_TRUE(copy);
  EXPECT_NE(copy.get(), type.get());
  // Releases the copy held in the result and leaves the variant empty for the next call.
  VariantClear(&result);
  VARIANT notAnObject;
  VariantInit(&notAnObject);
  notAnObject.vt = VT_I4;
  DISPPARAMS wrong{&notAnObject, nullptr, 1, 0};
  UINT argErr = 9;
  // The argument cannot be converted, so the method is never entered and the type error comes back
  // directly instead of as DISP_E_EXCEPTION. argErr starts at 9 to show that index 0 was really
  // written.
  EXPECT_EQ(dispatch->Invoke(5, IID_NULL, 0, DISPATCH_METHOD, &wrong, &result, nullptr, &argErr), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(argErr, 0u);
}

}  // namespace

#include "scan_type.h"
#include "scan_type_colln.h"

namespace {

TEST_F(ScanTypeTest, FillFromSetListsInSetOrderReadOnly) {
  // Made through the concrete class because fillFromSet and toSet are called on it directly. The
  // reference is given back by the Release at the end.
  raxoapi::ScanTypeCollection* collection = nullptr;
  ASSERT_EQ(com::createObject(&collection), S_OK);
  raxoeng::ScanTypeSet set;
  set.insert(raxoeng::ScanType(raxoeng::raxoScanClassMS, 2, raxoeng::raxoIonPolarityPos));
  set.insert(raxoeng::ScanType(raxoeng::raxoScanClassZoom, 1, raxoeng::raxoIonPolarityPos));
  set.insert(raxoeng::ScanType(raxoeng::raxoScanClassMS, 1, raxoeng::raxoIonPolarityNeg));
  set.insert(raxoeng::ScanType(raxoeng::raxoScanClassMS, 1, raxoeng::raxoIonPolarityPos));
  collection->fillFromSet(set, true);
  // Each row is class, level, polarity. The set orders by level first, then class, then polarity:
  // Zoom at level 1 comes before MS at level 2 although its class number is higher, and positive
  // comes before negative.
  const int expected[][3] = {{0, 1, 0}, {0, 1, 1}, {1, 1, 0}, {0, 2, 0}};
  LONG count = 0;
  collection->get_Count(&count);
  ASSERT_EQ(count, 4);
  for (LONG i = 1; i <= 4; ++i) {
    ComPtr<IScanType> item;
    ASSERT_EQ(collection->get_Item(i, item.put()), S_OK);
    raxoScanClass_e cls{};
    SHORT level = 0;
    raxoIonPolarity_e polarity{};
    item->get_Class(&cls);
    item->get_MSLevel(&level);
    item->get_IonPolarity(&polarity);
    EXPECT_EQ(cls, expected[i - 1][0]);
    EXPECT_EQ(level, expected[i - 1][1]);
    EXPECT_EQ(polarity, expected[i - 1][2]);
    // Read-only items refuse Set; their copies accept it.
    EXPECT_EQ(item->Set(raxoScanClassMS, 3, raxoIonPolarityPos), E_ACCESSDENIED);
    ComPtr<IScanType> copy;
    ASSERT_EQ(item->Copy(copy.put()), S_OK);
    EXPECT_EQ(copy->Set(raxoScanClassMS, 3, raxoIonPolarityPos), S_OK);
  }
  // A new scan type belongs to no collection, so the refusal can only come from the collection
  // being read-only.
  auto extra = newScanType();
  EXPECT_EQ(collection->Add(extra.get()), E_ACCESSDENIED);
  EXPECT_EQ(collection->Clear(), E_ACCESSDENIED);
  raxoeng::ScanTypeSet back;
  // Reading stays allowed on a read-only collection, and all four values come back.
  collection->toSet(back);
  EXPECT_EQ(back.size(), 4u);
  collection->Release();
}

TEST_F(ScanTypeTest, FinalReleaseIgnoresAMemberFlagThatCannotBeCleared) {
  raxoapi::ScanTypeCollection* collection = nullptr;
  ASSERT_EQ(com::createObject(&collection), S_OK);
  raxoeng::ScanTypeSet set;
  set.insert(raxoeng::ScanType(raxoeng::raxoScanClassMS, 1, raxoeng::raxoIonPolarityPos));
  collection->fillFromSet(set, false);
  ComPtr<IScanType> item;
  ASSERT_EQ(collection->get_Item(1, item.put()), S_OK);
  auto privateItf = ComPtr<IPrivate>::queryFrom(item.get());
  void* self = nullptr;
  // The address comes without a type. The cast below is right only because the items of this
  // collection are known to be engine scan types.
  ASSERT_EQ(privateItf->get__Self(&self), S_OK);
  static_cast<raxoapi::ScanType*>(self)->unmarkMember();  // the collection's entry is no member now
  // This was the last reference, so the collection ends here and tries to clear the flag of an
  // entry that has none. No exception may leave Release, which has no result code to report it
  // with.
  EXPECT_NO_THROW(collection->Release());
}

// Answers IScanType but forwards IPrivate to an engine object of another class.
class Impostor final : public IScanType {
 public:
  // Keeps the pointer without adding a reference, so the other object must outlive this one.
  explicit Impostor(IUnknown* other) : m_other(other) {}
  HRESULT QueryInterface(REFIID iid, void** object) override {
    // The reference is taken on the other object, and get__Self then leads to an instance that is
    // not a scan type. Answering IPrivate is therefore no proof of the class.
    if (iid == IID_IPrivate) return m_other->QueryInterface(iid, object);
    if (iid != IID_IUnknown && iid != IID_IDispatch && iid != IID_IScanType) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<IScanType*>(this);
    return S_OK;
  }
  // Kept on the stack as well, so the counts are fixed numbers here too.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
  HRESULT get_Class(raxoScanClass_e*) override { return E_NOTIMPL; }
  HRESULT get_MSLevel(SHORT*) override { return E_NOTIMPL; }
  HRESULT get_IonPolarity(raxoIonPolarity_e*) override { return E_NOTIMPL; }
  HRESULT Set(raxoScanClass_e, SHORT, raxoIonPolarity_e) override { return E_NOTIMPL; }
  HRESULT EqualTo(IScanType*, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Copy(IScanType**) override { return E_NOTIMPL; }

 private:
  IUnknown* m_other;
};

// Tries the three calls that take a scan type from a client: adding to a collection, comparing,
// and attaching to data source parameters. Each must check the class it arrives at before using
// the address, and answers as if the interface were not there.
TEST_F(ScanTypeTest, AnObjectLeadingToAnotherEngineClassIsRefused) {
  auto monitor = create<IMonitor>(CLSID_Monitor);
  Impostor impostor(monitor.get());
  auto collection = create<IScanTypeCollection>(CLSID_ScanTypeCollection);
  EXPECT_EQ(collection->Add(&impostor), E_NOINTERFACE);
  EXPECT_EQ(apitest::takeError().guid, IID_IScanTypeCollection);
  auto real = newScanType();
  VARIANT_BOOL equal = VARIANT_TRUE;
  EXPECT_EQ(real->EqualTo(&impostor, &equal), E_NOINTERFACE);
  auto params = create<IDataSourceParams2>(CLSID_DataSourceParams);
  EXPECT_EQ(params->putref_ScanType2(&impostor), E_NOINTERFACE);
}

}  // namespace
