// Coded ZFL errors: the composed texts of the error table.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zfl/date_time_value.h"
#include "zfl/zfl_supp_exception.h"

using namespace ZDAL::ZFL::GENERIC;

namespace {

TEST(ZflErrors, ComposedTextsOfTheTable)
{
  struct Case {
    uint32_t code;
    const char* extra;
    const char* text;
  };
  // Shows the ways the extra text is used: in brackets (21), appended without a blank (37), as the
  // whole message (1), inside a sentence (6 and 13) or not at all (2). Code 53 is not in the table
  // and is reported in hexadecimal, 0x35.
  const std::vector<Case> cases = {
      {21, "X", "CZflSuppException::Reading from CBinaryReader out of bounds (X)"},
      {37, "X", "CZflSuppException::CRegistryHelper: Cannot set value for keyX"},
      {53, "X", "CZflSuppException::Error code 0x35 without known error code"},
      {1, "as given", "CZflSuppException::as given"},
      {2, "ignored", "CZflSuppException::NULL pointer to be dereferenced"},
      {6, "a.txt", "CZflSuppException::File a.txt does not exist"},
      {13, "d",
       "CZflSuppException::Cannot get information for file/directory 'd' -- access denied.\nYou may not have "
       "sufficient rights for this file/directory.\n\nPlease check your access rights with your system "
       "administrator."},
  };
  for (const Case& c : cases) {
    // An empty file name and line -1 leave out the "in line ... of file ..." part.
    const CZflSuppException error(c.code, c.extra, "", -1);
    EXPECT_STREQ(error.what(), c.text) << c.code;
    // Asking again must give the same text, so composing it may not add to an earlier result.
    EXPECT_STREQ(error.what(), c.text) << "second call, code " << c.code;
    EXPECT_EQ(error.m_zflErrorCode, c.code);
    EXPECT_EQ(error.m_code, -1);
  }
}

TEST(ZflErrors, LineAndFunctionParts)
{
  CZflSuppException error(9, "Q", "Zfl\\ZFLGeneric\\FileSpec", 532);
  EXPECT_STREQ(error.what(), "CZflSuppException::'Q' is not a valid drive name in line 532 of file Zfl\\ZFLGeneric\\FileSpec");
  // The function name is set after the text was already requested once, so the message has to be
  // composed from the current fields.
  error.m_function = "SetDrive";
  EXPECT_STREQ(error.what(),
               "CZflSuppException::'Q' is not a valid drive name in line 532 of file Zfl\\ZFLGeneric\\FileSpec in "
               "function SetDrive");
  const CZflSuppException copy = error;
  EXPECT_STREQ(copy.what(), error.what());
}

TEST(ZflErrors, DateValidationNamesItsLine)
{
  try {
    // Month 13 is the one value out of range. The expected text includes the line number 121, so
    // changing the line given at the throw breaks this test.
    DateTimeValue(2006, 13, 1, 0, 0, 0, 0);
    FAIL() << "month 13 accepted";
  } catch (const CZflSuppException& error) {
    EXPECT_EQ(error.m_zflErrorCode, 49u);
    EXPECT_STREQ(error.what(), "CZflSuppException::DateTime: Illegal values in line 121 of file Zfl\\ZFLGeneric\\DateTime");
  }
}

}  // namespace
