/*
 * Checks the exceptions PAL throws: the text built from their codes, the location made of source
 * name and line, and their behaviour when copied, caught by base reference and rethrown. Most
 * texts are covered by one table, whose entries build an exception on demand and read it through
 * the Exception base. The ErrorHolder tests then follow an error from being recorded as a copy,
 * through repeated rethrows, to being discarded.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "pal/exceptions.h"

namespace {

using PAL::AppError;
using PAL::AssertFailure;
using PAL::Message;

TEST(AppErrorTest, TextIsMessageIdInLowerCaseHex)
{
  // 0x80040846 is above the largest int32_t, so it is cast on the way in and compared as unsigned
  // on the way out.
  const AppError error(static_cast<int32_t>(0x80040846), Message(0xC8020046), 235, "dsi_factory_mgr");
  EXPECT_EQ(error.text(), L"Application Error 0xc8020046");
  EXPECT_EQ(static_cast<uint32_t>(error.hresult()), 0x80040846u);
  EXPECT_EQ(error.message().id(), 0xC8020046u);
  EXPECT_EQ(error.location(), L"dsi_factory_mgr:235");
}

TEST(AppErrorTest, NoLeadingZerosInId)
{
  const AppError error(AppError::kNoErrorHresult, Message(AppError::kNoErrorMessageId), 1, "x");
  // The id is printed without padding to eight digits: 0x08010001 appears as 0x8010001.
  EXPECT_EQ(error.text(), L"Application Error 0x8010001");
}

TEST(AppErrorTest, CopiesKeepMessageAndArguments)
{
  Message message(0xC8020005);
  message.arg(L"mzXML").arg(7);
  const AppError original(static_cast<int32_t>(0x80040805), message, 354, "dsi_factory_mgr");
  // stored starts with other values in every field, so the assignment has to replace them all.
  // copy is then made from stored, which puts assignment and copy construction in one chain.
  AppError stored(AppError::kNoErrorHresult, Message(AppError::kNoErrorMessageId), 0, "none");
  stored = original;
  const AppError copy(stored);
  EXPECT_EQ(static_cast<uint32_t>(copy.hresult()), 0x80040805u);
  EXPECT_EQ(copy.message().id(), 0xC8020005u);
  EXPECT_EQ(copy.message().arguments(), (std::vector<std::wstring>{L"mzXML", L"7"}));
  EXPECT_EQ(copy.line(), 354);
  EXPECT_STREQ(copy.sourceFile(), "dsi_factory_mgr");
}

// make is a plain function pointer, which a lambda without captures converts to. The exception is
// thus built while the test runs, not during static initialization.
struct TextCase {
  const char* name;
  std::wstring (*make)();
  std::wstring expected;
};

// Taking the base reference proves that the text of the derived class is reachable without knowing
// its type.
std::wstring textOf(const PAL::Exception& e)
{
  return e.text();
}

// The last two constructor arguments are line and source name; the ones before them are the code
// and, for the decoding and code conversion errors, an offset. Codes without a text of their own
// are named by number: 9 gives "Unknown error 9", -1 keeps its sign, and an unknown Windows code
// is shown in hexadecimal. A "%1" in a Windows message stays as it is, and an offset of 4294967295
// must not turn negative.
const TextCase kTextCases[] = {
    {"UseCountIsZero", [] { return textOf(PAL::UseCountIsZero(157, "pal/atomic")); }, L"PAL::UseCountIsZero"},
    {"AssertFailure", [] { return textOf(AssertFailure(L"ptr == m_ptr", 177, "pal/smartptr")); },
     L"Assert Failure: ptr == m_ptr"},
    {"AssertFailureWide", [] { return textOf(AssertFailure(std::wstring(L"msg"), 1, "f")); },
     L"Assert Failure: msg"},
    {"CvtNoError", [] { return textOf(PAL::StrCvtError(0, 1, "f")); }, L"Conversion error: No error"},
    {"CvtInvalid", [] { return textOf(PAL::StrCvtError(1, 1, "f")); }, L"Conversion error: Invalid input"},
    {"CvtIncomplete", [] { return textOf(PAL::StrCvtError(2, 1, "f")); },
     L"Conversion error: Parsing of input incomplete"},
    {"CvtUnknown", [] { return textOf(PAL::StrCvtError(9, 1, "f")); }, L"Conversion error: Unknown error 9"},
    {"CvtNegative", [] { return textOf(PAL::StrCvtError(-1, 1, "f")); }, L"Conversion error: Unknown error -1"},
    {"DecodePadding", [] { return textOf(PAL::StrDecodeError(4, 12, 1, "f")); },
     L"Decoding error: Excessive padding (offset 12)"},
    {"DecodeUnescaped", [] { return textOf(PAL::StrDecodeError(6, 0, 1, "f")); },
     L"Decoding error: Unescaped special character (offset 0)"},
    {"DecodeUnknown", [] { return textOf(PAL::StrDecodeError(7, 3, 1, "f")); },
     L"Decoding error: Unknown error 7 (offset 3)"},
    {"CodeCvtInvalid", [] { return textOf(PAL::StrCodeCvtError(2, 5, 1, "f")); },
     L"Code conversion error: Character sequence invalid or has no mapping (offset 5)"},
    {"CodeCvtExhausted", [] { return textOf(PAL::StrCodeCvtError(1, 4294967295u, 1, "f")); },
     L"Code conversion error: Input buffer exhausted (offset 4294967295)"},
    {"CodeCvtUnknown", [] { return textOf(PAL::StrCodeCvtError(3, 1, 1, "f")); },
     L"Code conversion error: Unknown error 3 (offset 1)"},
    {"WindowsFileNotFound", [] { return textOf(PAL::WindowsError(2, 1, "f")); },
     L"The system cannot find the file specified."},
    {"WindowsAccessDenied", [] { return textOf(PAL::WindowsError(5, 1, "f")); }, L"Access is denied."},
    {"WindowsNotOwner", [] { return textOf(PAL::WindowsError(288, 1, "f")); },
     L"Attempt to release mutex not owned by caller."},
    {"WindowsInsertKept", [] { return textOf(PAL::WindowsError(193, 1, "f")); },
     L"%1 is not a valid Win32 application."},
    {"WindowsUnknown", [] { return textOf(PAL::WindowsError(0x1234abcd, 1, "f")); },
     L"Message 0x1234abcd not found in the catalog."},
    {"SystemErrorEnoent", [] { return textOf(PAL::SystemError(ENOENT, 1, "f")); },
     L"No such file or directory"},
};

TEST(ExceptionTextTest, TableOfTexts)
{
  for (const TextCase& c : kTextCases) {
    EXPECT_EQ(c.make(), c.expected) << c.name;
  }
}

TEST(ExceptionTest, StringErrorsKeepCodeAndOffset)
{
  const PAL::StrDecodeError decode(4, 12, 33, "base64");
  EXPECT_EQ(decode.code(), 4);
  EXPECT_EQ(decode.offset(), 12u);
  const PAL::StrCvtError cvt(2, 40, "str_util");
  // This type takes no offset: 2 is the code and 40 the line, so offset() reports 0.
  EXPECT_EQ(cvt.offset(), 0u);
  const PAL::StrErrorBase& base = cvt;
  EXPECT_EQ(base.code(), 2);
}

TEST(ExceptionTest, LocationIsFileColonLine)
{
  const PAL::WindowsError error(8, 29, "mutex");
  EXPECT_EQ(error.location(), L"mutex:29");
  EXPECT_EQ(error.code(), 8u);
}

TEST(ExceptionTest, HereMacroPassesLineAndBaseName)
{
  // The + 1 counts on the macro standing on the very next line; a line put between the two breaks
  // the test.
  const int line = __LINE__ + 1;
  const AssertFailure failure(L"here", PAL_HERE);
  EXPECT_EQ(failure.line(), line);
  EXPECT_STREQ(failure.sourceFile(), "test_exception.cpp");
}

TEST(ExceptionTest, CaughtByBaseReference)
{
  try {
    throw PAL::SystemError(EACCES, 116, "thread");
  } catch (const PAL::Exception& e) {
    // Catching by reference avoids slicing, so the text and location of the SystemError survive.
    EXPECT_EQ(e.text(), L"Permission denied");
    EXPECT_EQ(e.location(), L"thread:116");
  }
}

TEST(ExceptionTest, WindowsErrorTextsFromManyThreadsAtOnce)
{
  std::vector<std::thread> threads;
  std::vector<std::wstring> texts(8);
  // The vector has its full size before any thread starts and each thread writes only its own
  // element, so no lock is needed. The index is captured by value because the loop changes it.
  for (size_t i = 0; i < texts.size(); ++i) {
    threads.emplace_back([&texts, i] { texts[i] = PAL::WindowsError(87, 1, "f").text(); });
  }
  for (std::thread& t : threads) t.join();
  for (const std::wstring& text : texts) EXPECT_EQ(text, L"The parameter is incorrect.");
}

TEST(ErrorHolderTest, RethrowWithoutRecordIsAssertFailure)
{
  // With nothing recorded, rethrow() must still throw, as an AssertFailure and not as the held
  // type.
  PAL::ErrorHolder<PAL::StrDecodeError> holder;
  EXPECT_FALSE(holder.hasError());
  try {
    holder.rethrow();
    FAIL() << "no exception";
  } catch (const AssertFailure& e) {
    EXPECT_EQ(e.text(), L"Assert Failure: No exception recorded");
    EXPECT_EQ(e.location(), L"pal/error:276");
  }
}

TEST(ErrorHolderTest, RethrowsCopyOfLastRecorded)
{
  PAL::ErrorHolder<PAL::StrDecodeError> holder;
  holder.record(PAL::StrDecodeError(3, 1, 10, "a"));
  holder.record(PAL::StrDecodeError(4, 12, 20, "b"));
  // The second record replaces the first, so code 4 is expected, not 3. Two rounds show that
  // rethrow() leaves the record in place. Both temporaries are gone by then, so the holder must
  // own a copy.
  for (int round = 0; round < 2; ++round) {
    try {
      holder.rethrow();
      FAIL() << "no exception";
    } catch (const PAL::StrDecodeError& e) {
      EXPECT_EQ(e.code(), 4);
      EXPECT_EQ(e.offset(), 12u);
      EXPECT_EQ(e.location(), L"b:20");
    }
  }
}

TEST(ErrorHolderTest, DiscardDropsTheRecord)
{
  PAL::ErrorHolder<PAL::StrDecodeError> holder;
  holder.record(PAL::StrDecodeError(3, 1, 10, "a"));
  EXPECT_TRUE(holder.hasError());
  holder.discard();
  EXPECT_FALSE(holder.hasError());
  EXPECT_THROW(holder.rethrow(), AssertFailure);
  holder.discard();  // nothing held: no effect
  EXPECT_FALSE(holder.hasError());
}

}  // namespace
