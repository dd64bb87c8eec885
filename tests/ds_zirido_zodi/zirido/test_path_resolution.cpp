// Path texts in any letter case resolved against a mixed-case tree; a backslash is part of a name.

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pal/file_name_match.h"
#include "zirido_test_support.h"

namespace {

TEST(PathResolution, ResolvesEachComponentWithoutRegardToCase)
{
  const zirido_test::TempFolder folder;
  const std::string root = folder.Path();
  for (const char* dir : {"/run", "/run/pdata", "/run/pdata/1", "/run/Twin", "/run/twin", "/run/TWIN"}) {
    ::mkdir((root + dir).c_str(), 0700);
  }
  for (const char* file : {"/run/acqus", "/run/pdata/1/1r", "/run/ACQUS.bak", "/run/twin/x"}) {
    std::ofstream(root + file) << "x";
  }
  struct Case {
    std::string asked;
    std::string found;
  };
  const std::vector<Case> cases = {
      {root + "/run/ACQUS", root + "/run/acqus"},
      {root + "/run/PDATA/1/1R", root + "/run/pdata/1/1r"},
      {root + "/RUN/pdata/1/", root + "/run/pdata/1/"},
      {root + "/run/PDATA\\1\\1R", root + "/run/PDATA\\1\\1R"},  // one name, which does not exist
      {root + "/run/tWiN", root + "/run/TWIN"},  // several match: the byte-wise smallest
      {root + "/run/Twin/X", root + "/run/Twin/X"},  // written as it exists, and then no match below
      {root + "/run/MISSING/1R", root + "/run/MISSING/1R"},
      {root + "//run//acqus", root + "/run/acqus"},
  };
  for (const Case& c : cases) EXPECT_EQ(PAL::resolvePathNoCase(c.asked), c.found) << c.asked;
}

TEST(PathResolution, RelativeTexts)
{
  const zirido_test::TempFolder folder;
  ::mkdir(folder.File("Sub").c_str(), 0700);
  std::ofstream(folder.File("Sub/Fid")) << "x";
  char previous[4096];
  ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(::chdir(folder.Path().c_str()), 0);
  const std::string found = PAL::resolvePathNoCase("sub/FID");
  ASSERT_EQ(::chdir(previous), 0);
  EXPECT_EQ(found, "Sub/Fid");
}

}  // namespace
