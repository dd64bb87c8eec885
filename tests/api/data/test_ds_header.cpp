/*
 * Checks how a data-source header object presents the key and text pairs it is built from. The
 * fixture makes the object straight from such pairs, so no plug-in or file takes part. One test
 * reads the plain text getters, which join the values of a key; the other reads the extended
 * items, which come as a two-column array that a helper turns back into rows of strings.
 */
#include "api_test_support.h"

#include "ds_header.h"
#include "platform/com/safearray.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using com::ComPtr;
using Rows = std::vector<std::pair<std::wstring, std::wstring>>;

class DataSourceHeaderTest : public apitest::ApiTest {
 protected:
  // create hands over a counted pointer, and attach takes that reference without adding another.
  static ComPtr<IDataSourceHeader> header(const raxoeng::HeaderInfo& items) {
    IDataSourceHeader* made = nullptr;
    EXPECT_EQ(raxoapi::DataSourceHeader::create(
                  PAL::SmartPtr<raxoeng::DataSourceHeader>(new raxoeng::DataSourceHeader(items)), &made),
              S_OK);
    return ComPtr<IDataSourceHeader>::attach(made);
  }

  // The rows of ExtendedInfo, checking the array's shape.
  static Rows extendedInfo(IDataSourceHeader* object) {
    VARIANT info;
    VariantInit(&info);
    EXPECT_EQ(object->get_ExtendedInfo(&info), S_OK);
    EXPECT_EQ(info.vt, VT_ARRAY | VT_VARIANT);
    Rows rows;
    // An EXPECT does not stop the function, so this return keeps the code below from reading
    // parray out of a variant that holds no array.
    if (info.vt != (VT_ARRAY | VT_VARIANT)) return rows;
    EXPECT_EQ(SafeArrayGetDim(info.parray), 2u);
    // With no items the upper row bound is -1, so the loop makes no pass. The start value -2 has
    // the same effect if the bound is never written.
    LONG upperRow = -2;
    LONG upperColumn = -2;
    SafeArrayGetUBound(info.parray, 1, &upperRow);
    SafeArrayGetUBound(info.parray, 2, &upperColumn);
    EXPECT_EQ(upperColumn, 1);
    for (LONG row = 0; row <= upperRow; ++row) {
      std::wstring texts[2];
      for (LONG column = 0; column < 2; ++column) {
        LONG index[2] = {row, column};
        VARIANT element;
        VariantInit(&element);
        SafeArrayGetElement(info.parray, index, &element);
        texts[column] = com::bstrText(element.bstrVal);
        VariantClear(&element);
      }
      rows.emplace_back(texts[0], texts[1]);
    }
    VariantClear(&info);
    return rows;
  }
};

TEST_F(DataSourceHeaderTest, TextsJoinTheValuesOfTheirKey) {
  // Key 0 appears twice, and its values are joined in order with nothing put between them: "run "
  // and "seven" give "run seven".
  const auto object = header({{0, L"run "}, {0, L"seven"}, {6, L"Maker Model"}, {7, L"TOF"}});
  struct Case {
    HRESULT (IDataSourceHeader::*getter)(BSTR*);
    const wchar_t* expected;
  } cases[] = {
      {&IDataSourceHeader::get_SampleName, L"run seven"}, {&IDataSourceHeader::get_SampleId, L""},
      {&IDataSourceHeader::get_Instrument, L"Maker Model"}, {&IDataSourceHeader::get_InstrumentMethod, L"TOF"},
      {&IDataSourceHeader::get_Comment, L""},
  };
  for (const Case& c : cases) {
    BSTR text = nullptr;
    ASSERT_EQ((object.get()->*c.getter)(&text), S_OK);
    EXPECT_NE(text, nullptr);  // empty, not null
    EXPECT_EQ(com::bstrText(text), c.expected);
    SysFreeString(text);
  }
  EXPECT_EQ(object->get_Version(nullptr), E_POINTER);
  EXPECT_FALSE(ComPtr<IPrivate>::queryFrom(object.get()));
  EXPECT_EQ(ComPtr<ISupportErrorInfo>::queryFrom(object.get())->InterfaceSupportsErrorInfo(IID_IDataSourceHeader), S_OK);
}

TEST_F(DataSourceHeaderTest, ExtendedItemsAreSplitAtTheirFirstBar) {
  struct Case {
    raxoeng::HeaderInfo items;
    Rows rows;
  } cases[] = {
      {{{8, L"a|b|c"}, {8, L"abc"}, {8, L"Ionisation|ESI"}},
       {{L"a", L"b|c"}, {L"abc", L""}, {L"Ionisation", L"ESI"}}},
      {{{0, L"name only"}}, {}},
  };
  // The temporary header object lives until the end of the full expression, so the raw pointer
  // stays valid during the call.
  for (const Case& c : cases) EXPECT_EQ(extendedInfo(header(c.items).get()), c.rows);
}

}  // namespace
