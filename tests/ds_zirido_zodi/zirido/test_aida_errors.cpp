// AIDA exceptions, their translation into ZODI exceptions, and the AIDA log.

#include <functional>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "aida/aida_exceptions.h"
#include "aida/aida_log.h"
#include "zodi/zodi_exceptions.h"
#include "zodi/zodi_log_handler.h"

using namespace ZDAL::AIDA;

namespace {

// What a ZODI operation lets out when `action` throws inside it.
struct Translated {
  std::string family;
  // Stays at -1 when no ZODI exception came out, as for a standard exception that passes through
  // untranslated.
  int code = -1;
  std::wstring text;
};

// Runs the action inside two nested try blocks. TranslateAIDAException takes no argument and works
// on the exception being handled, so it must be called from the inner catch; the outer handlers
// then sort what it throws. The first matching handler wins, which is why the two families come
// before the base class and std::exception comes last.
Translated translate(const std::function<void()>& action)
{
  Translated result;
  try {
    try {
      action();
    } catch (...) {
      ZODI::TranslateAIDAException();
    }
  } catch (const ZODI::ZODIContentsException& error) {
    result = {"contents", error.GetCode(), ZODI::ZodiErrorText(error)};
  } catch (const ZODI::ZODIFileException& error) {
    result = {"file", error.GetCode(), ZODI::ZodiErrorText(error)};
  } catch (const ZODI::ZODIBaseException& error) {
    result = {"base", error.GetCode(), ZODI::ZodiErrorText(error)};
  } catch (const std::exception& error) {
    // The prefix keeps a standard exception apart from the ZODI families: runtime_error("plain")
    // gives std:plain.
    result = {std::string("std:") + error.what(), -1, L""};
  }
  return result;
}

TEST(AidaErrors, TranslationIntoZodiFamilies)
{
  struct Case {
    std::function<void()> action;
    Translated expected;
  };
  // Both the class and the code of the AIDA exception decide the result. File codes 129, 120 and
  // 98 become 259, 257 and 258, while file code 116 ends as the general code 2, as do the
  // compression and factory cases. The runtime_error must come out with its own text.
  const std::vector<Case> cases = {
      {[] { throw CAIDAVersionException(304, "Baf", 1, "v", 3, 0); }, {"contents", 21, L"Version mismatch"}},
      {[] { throw CAIDAContentException(131, "Baf", 1, "guid"); }, {"contents", 22, L"Unknown error 22"}},
      {[] { throw CAIDAContentException(7, "Yep", 1, "magic"); }, {"contents", 17, L"Content corrupt analysis"}},
      {[] { throw CAIDACompressionException(1795, "CompressorImpl", 46, "p", ""); }, {"contents", 2, L"Unexpected"}},
      {[] { throw CAIDAFileException(129, "Baf", 1, "/x", "open"); }, {"file", 259, L"Access violation"}},
      {[] { throw CAIDAFileException(120, "Yep", 1, "/x", "open"); }, {"file", 257, L"Directory does not exist"}},
      {[] { throw CAIDAFileException(98, "Xmass", 1, "/x", "open"); }, {"file", 258, L"File does not exist"}},
      {[] { throw CAIDAFileException(116, "Baf", 1, "/x", "seek"); }, {"file", 2, L"Unexpected"}},
      {[] { throw CAIDAFactoryException(48, "ReadInterfaces", 96, "open"); }, {"base", 2, L"Unexpected"}},
      {[] { throw std::runtime_error("plain"); }, {"std:plain", -1, L""}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    // The index is printed with each failure, since the actions have no name to show.
    const Translated got = translate(cases[i].action);
    EXPECT_EQ(got.family, cases[i].expected.family) << i;
    EXPECT_EQ(got.code, cases[i].expected.code) << i;
    EXPECT_EQ(got.text, cases[i].expected.text) << i;
  }
}

TEST(AidaErrors, RaiseKeepsTheClassAndFields)
{
  const CAIDAFileException original(98, "XMassUtil", 12, "/data/acqus", "");
  EXPECT_STREQ(original.what(), "");
  // Raising through a base reference is the point of the test: a plain throw of asBase would copy
  // only the base part, and the handler for CAIDAFileException would not match.
  const CAIDABaseException& asBase = original;
  try {
    asBase.Raise();
  } catch (const CAIDAFileException& raised) {
    EXPECT_EQ(raised.GetFileName(), "/data/acqus");
    EXPECT_EQ(raised.GetCode(), 98);
    EXPECT_EQ(raised.GetLine(), 12);
    EXPECT_EQ(raised.GetSourceFile(), "XMassUtil");
  }
}

// A handler that keeps what reaches it.
class RecordingHandler : public CAIDALogHandler {
public:
  // Keeps the finished line, with time and level text already added by the log, and ignores the
  // numeric level.
  void Output(const std::string& line, int level) override { lines.push_back(line); }
  std::vector<std::string> lines;
};

// Puts a recording handler into the log, which is one object for the whole process. The fixture
// and the log share the handler, so a test can read the lines while the log still holds it.
class AidaLogTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    m_handler.reset(new RecordingHandler);
    CAIDALog::Instance().SetHandler(m_handler);
  }
  void TearDown() override
  {
    // A plain handler and the error threshold are set again, or later tests would log into this
    // recorder and at the level chosen here.
    CAIDALog::Instance().SetHandler(boost::shared_ptr<CAIDALogHandler>(new CAIDALogHandler));
    CAIDALog::Instance().SetThreshold(kAidaLogError);
  }

  boost::shared_ptr<RecordingHandler> m_handler;
};

TEST_F(AidaLogTest, LevelsThresholdAndRaising)
{
  CAIDALog& log = CAIDALog::Instance();
  // A threshold of 1 lets the warning through and drops the text of level 0, so one line is
  // expected after both calls.
  log.SetThreshold(1);
  const CAIDAContentException warning(68, "XmassReadSpectrum", 5, " number of data points not defined");
  EXPECT_NO_THROW(log.LogException(warning, kAidaLogWarning));
  log.LogText("ignored", 0);
  ASSERT_EQ(m_handler->lines.size(), 1u);
  // The line starts with local time and its offset from UTC. Two spaces follow the colon because
  // the message itself begins with one.
  const std::regex line(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}[+-]\d{2}:\d{2} AIDA warning:  number of data points not defined)");
  EXPECT_TRUE(std::regex_match(m_handler->lines[0], line)) << m_handler->lines[0];

  log.SetThreshold(1000);
  const CAIDAVersionException error(304, "Baf", 1, "expected version : 2 got : 3", 3, 0);
  // An exception logged as an error is thrown again with its own class, whereas the warning above
  // was only written.
  EXPECT_THROW(log.LogException(error, kAidaLogError), CAIDAVersionException);
  EXPECT_EQ(m_handler->lines.size(), 1u);  // below the threshold: not logged, still raised
}

TEST_F(AidaLogTest, HandleCurrentExceptionLogsAndRethrows)
{
  CAIDALog::Instance().SetThreshold(1);
  // HandleCurrentException rethrows the exception being handled, so it has to be called from
  // within a catch block.
  const auto run = [](const std::function<void()>& action) {
    try {
      action();
    } catch (...) {
      HandleCurrentException();
    }
  };
  EXPECT_THROW(run([] { throw CAIDAInvalidIndexException(32, "Q", 1, "index"); }), CAIDAInvalidIndexException);
  EXPECT_THROW(run([] { throw std::out_of_range("range"); }), std::out_of_range);
  EXPECT_THROW(run([] { throw 7; }), int);
  // Three exceptions were thrown but two lines are expected: the int has no text to log and is
  // only passed on.
  ASSERT_EQ(m_handler->lines.size(), 2u);
  EXPECT_NE(m_handler->lines[0].find(" AIDA error: index"), std::string::npos);
  EXPECT_NE(m_handler->lines[1].find(" AIDA error: range"), std::string::npos);
}

TEST(AidaLog, ZodiHandlerLowersTheThreshold)
{
  ZODI::InstallZodiLogHandler();
  EXPECT_EQ(CAIDALog::Instance().GetThreshold(), 1);
  EXPECT_NO_THROW(CAIDALog::Instance().LogText("dropped", kAidaLogMessage));
  // This test does not use the fixture, so it has to raise the threshold again itself after the
  // handler lowered it to 1.
  CAIDALog::Instance().SetThreshold(kAidaLogError);
}

}  // namespace
