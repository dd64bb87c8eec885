// The engine's processing options and search status as the code reads and writes them now.
// Each input under inputs/ is loaded from a stream; the dump holds what was read (the options'
// own text form, one "name = value" line each, or every status record's fields), or the
// HRESULT of a refused load, and the saved document follows it byte for byte.
//
// Tokens: the registry stand-in points at a folder of this run (it differs on every run) and
// appears in no output; the schema folder of the build appears in no output either.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "../../options/options_test_support.h"
#include "eng/proc_opts.h"
#include "eng/search_status.h"
#include "eng/search_status_colln.h"
#include "golden_dump.h"
#include "golden_file.h"
#include "pal/code_cvt.h"
#include "pal/file_path.h"

namespace {

namespace fs = std::filesystem;
using golden::Dump;

PAL::FilePath schemaFolder()
{
  return PAL::FilePath(PAL::fromUtf8(std::string(HALVORN_BIN_DIR) + "/schemas"), PAL::FilePath::kNameSpacePosix);
}

std::vector<std::string> inputsOf(const std::string& prefix)
{
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(golden::root() / "options" / "inputs")) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

class GoldenOptions : public ::testing::Test {
protected:
  void SetUp() override { optest::useOwnRegistry(::testing::UnitTest::GetInstance()->current_test_info()->name()); }
};

TEST_F(GoldenOptions, ProcessingOptionsAreReadAndSaved)
{
  const std::vector<std::string> names = inputsOf("proc_opts_");
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    raxoeng::ProcOpts options;
    std::istringstream in(golden::input("options/inputs/" + name));
    Dump d;
    d.put("hresult", optest::appErrorOf([&] { options.load(in, schemaFolder(), {}, {}); }));
    for (const std::wstring& line : options.formatAsText()) d.line(PAL::toUtf8(line));
    d.put("schemaMinorVersion", static_cast<int>(options.schemaMinorVersion()));
    golden::expectMatches("options/expected/" + name + ".dump", d.text());
    std::ostringstream out;
    options.save(out, {}, {});
    golden::expectMatches("options/expected/" + name + ".saved", out.str());
  }
}

TEST_F(GoldenOptions, SearchStatusStreamsAreReadAndSaved)
{
  const std::vector<std::string> names = inputsOf("search_status_");
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    raxoeng::ParvexSearchStatusColln colln;
    std::istringstream in(golden::input("options/inputs/" + name));
    Dump d;
    d.put("hresult", optest::appErrorOf([&] { colln.loadFromStream(in, schemaFolder(), {}, {}); }));
    d.put("count", static_cast<unsigned long>(colln.count()));
    d.put("nextId", colln.nextId());
    for (const auto& [id, status] : colln) {
      d.line("[" + std::to_string(id) + "] id " + std::to_string(status->statusId()) + " task \"" +
             golden::escaped(PAL::toUtf8(status->taskId())) + "\" title \"" + golden::escaped(PAL::toUtf8(status->title())) +
             "\" server \"" + golden::escaped(PAL::toUtf8(status->server())) + "\" submitTime \"" +
             golden::escaped(PAL::toUtf8(status->submitTime())) + "\" resultsFile \"" +
             golden::escaped(PAL::toUtf8(status->resultsFile())) + "\" statusMsg \"" +
             golden::escaped(PAL::toUtf8(status->statusMsg())) + "\" error " + std::to_string(status->errorCode()));
    }
    golden::expectMatches("options/expected/" + name + ".dump", d.text());
    std::ostringstream out;
    colln.saveToStream(out, {}, {});
    golden::expectMatches("options/expected/" + name + ".saved", out.str());
  }
}

}  // namespace
