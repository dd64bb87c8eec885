// The YEP exception translation and the analysis constructor's narrower one, as tables of
// caught and thrown exceptions.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include <boost/numeric/conversion/cast.hpp>

#include "aida/aida_content_exception.h"
#include "aida/aida_invalid_index_exception.h"
#include "aida/aida_zfl_exception.h"
#include "ntds-core/datastorageservice/structs/dss_exception.h"
#include "ntds-core/datastorageservice/structs/mfc_exception.h"
#include "yep/instrument_information_exception.h"
#include "yep/yep_exception_translation.h"
#include "zfl/zfl_supp_exception.h"

using namespace ZDAL::AIDA;
using namespace ZDAL::ZFL::GENERIC;

namespace {

// What came out of a translation, flattened for comparison. Besides the kinds listed below, "aida"
// stands for a CAIDABaseException that is neither of the first two. Code and line stay -1 where
// the exception carries none.
struct Thrown {
  std::string kind;  // "content", "zfl" or "other"
  int code = -1;
  std::string source;
  int line = -1;
  std::string message;
};

// Throws through raise, translates, and records the exception that leaves the translation. If
// nothing comes out, kind stays empty and matches no case in the tables.
Thrown translate(const std::function<void()>& raise, void (*translation)())
{
  Thrown thrown;
  try {
    try {
      raise();
    } catch (...) {
      // The translation takes no argument, so it can only work on the exception being handled and
      // must be called inside this handler. What it throws leaves the inner try and reaches the
      // outer handlers.
      translation();
    }
  } catch (const CAIDAContentException& error) {
    // Handlers are tried in order, so the specific classes stand before CAIDABaseException and
    // std::exception; a wider handler placed earlier would give a derived exception the wrong
    // kind.
    thrown = {"content", error.GetCode(), error.GetSourceFile(), error.GetLine(), error.GetMessage()};
  } catch (const CAIDAZflException& error) {
    thrown = {"zfl", error.GetCode(), error.GetSourceFile(), error.GetLine(), error.GetMessage()};
  } catch (const CAIDABaseException& error) {
    thrown = {"aida", error.GetCode(), error.GetSourceFile(), error.GetLine(), error.GetMessage()};
  } catch (const std::exception& error) {
    thrown = {"other", -1, "", -1, error.what()};
  }
  return thrown;
}

void translateYep() { ZDAL::AIDA::YEP::TranslateYepException(); }
void translateConstructor() { ZDAL::AIDA::YEP::TranslateConstructorException(); }

struct Case {
  const char* name;
  std::function<void()> raise;
  std::string kind;
  int code;
  int line;
};

// Takes the expected text from an equal exception, so the tests do not repeat its wording.
std::string supp25Text() { return CZflSuppException(25, "x").m_message; }

}  // namespace

TEST(YepExceptionTranslation, EachCaughtExceptionGivesItsCounterpart)
{
  // The message checks after the loop pick rows 0, 4, 5 and 9 by index, so new rows belong at the
  // end. The last number is the line the resulting exception reports: 68 is shared by the three
  // rows without a more specific counterpart, while the AIDA row keeps its own 9.
  const Case cases[] = {
      {"ZFL 25", [] { throw CZflSuppException(25, "x"); }, "content", 7, 43},
      {"ZFL 21", [] { throw CZflSuppException(21, "x"); }, "zfl", 6, 46},
      {"storage header", [] { throw CDSSException(0xC4000040, "h"); }, "content", 133, 54},
      {"storage other", [] { throw CDSSException(0xC400003D, "p"); }, "zfl", 6, 57},
      {"instrument", [] { throw ZDAL::CInstrumentInformationException(1, "bad info"); }, "content", 304, 63},
      {"MFC", [] { throw CMFCException(nullptr); }, "zfl", 6, 68},
      {"plain ZFL", [] { throw CZflException("CZflException", 3, "", 0); }, "zfl", 6, 68},
      {"ZFL base", [] { throw GuidGenerationException(); }, "zfl", 6, 68},
      {"AIDA", [] { throw CAIDAInvalidIndexException(32, "src", 9, "index"); }, "aida", 32, 9},
      {"standard", [] { throw std::range_error("range"); }, "other", -1, -1},
      {"invalid argument", [] { throw std::invalid_argument("arg"); }, "other", -1, -1},
      {"numeric range", [] { throw boost::numeric::positive_overflow(); }, "other", -1, -1},
  };
  for (const Case& c : cases) {
    const Thrown thrown = translate(c.raise, translateYep);
    EXPECT_EQ(thrown.kind, c.kind) << c.name;
    EXPECT_EQ(thrown.code, c.code) << c.name;
    EXPECT_EQ(thrown.line, c.line) << c.name;
    // Only translated exceptions name the handler as their source; the AIDA row passes through
    // with its own source, and the standard ones have none.
    if (c.kind == "content" || c.kind == "zfl") EXPECT_EQ(thrown.source, "YepHandler") << c.name;
  }
  EXPECT_EQ(translate(cases[0].raise, translateYep).message, supp25Text());
  EXPECT_EQ(translate(cases[4].raise, translateYep).message, "bad info");
  EXPECT_EQ(translate(cases[5].raise, translateYep).message, "<MFCException: NULL>");
  EXPECT_EQ(translate(cases[9].raise, translateYep).message, "range");
}

TEST(YepExceptionTranslation, ConstructorFormNamesTheConstructor)
{
  // Two rows differ from the general translation: the storage header code becomes a plain zfl 6
  // instead of content 133, and the instrument exception passes through instead of becoming
  // content 304.
  const Case cases[] = {
      {"ZFL 25", [] { throw CZflSuppException(25, "x"); }, "content", 7, 115},
      {"ZFL 21", [] { throw CZflSuppException(21, "x"); }, "zfl", 6, 117},
      {"storage header", [] { throw CDSSException(0xC4000040, "h"); }, "zfl", 6, 123},
      {"MFC", [] { throw CMFCException(nullptr); }, "zfl", 6, 123},
      {"instrument", [] { throw ZDAL::CInstrumentInformationException(1, "bad info"); }, "other", -1, -1},
      {"AIDA", [] { throw CAIDAContentException(144, "src", 497, "table"); }, "content", 144, 497},
  };
  for (const Case& c : cases) {
    const Thrown thrown = translate(c.raise, translateConstructor);
    EXPECT_EQ(thrown.kind, c.kind) << c.name;
    EXPECT_EQ(thrown.code, c.code) << c.name;
    EXPECT_EQ(thrown.line, c.line) << c.name;
    if (c.line >= 115 && c.line <= 123) {
      EXPECT_EQ(thrown.source, "YepReadAnalysis") << c.name;
      // Searching backwards from position 0 can match only at the start, so this checks the
      // prefix.
      EXPECT_EQ(thrown.message.rfind("CYepAnalysis::CYepAnalysis ", 0), 0u) << c.name;
    }
  }
  EXPECT_EQ(translate(cases[0].raise, translateConstructor).message, "CYepAnalysis::CYepAnalysis " + supp25Text());
}
