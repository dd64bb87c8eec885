// A project is created and opened under the very name it is given: blanks, tabs and line
// breaks at either end are part of the name, and another file whose name is the name trimmed
// is never written over.

#include "project_api_support.h"

#include "project_test_support.h"

using namespace projapi;

namespace {

class ProjectFileNameTest : public ProjectApiTest {};

TEST_F(ProjectFileNameTest, AProjectIsMadeUnderItsOwnNameNeverOverAnother) {
  const std::string decoy = m_folder + "/study.rxp";
  for (const std::string tail : {" ", "\t", "\r", "\n", "\r\n"}) {
    for (const std::string& name : {decoy + tail, m_folder + "/" + tail + "study.rxp"}) {
      SCOPED_TRACE(name);
      mzxmltest::writeFile(decoy, "another file");
      ComPtr<IRAXOProject> project;
      ASSERT_EQ(createProject(name, raxoProjectFlagOverwrite, project), S_OK);
      project.reset();
      EXPECT_EQ(mzxmltest::readFile(decoy), "another file");
      ASSERT_TRUE(std::filesystem::is_regular_file(name));
      EXPECT_EQ(openProject(name, 0, project), S_OK);
      project.reset();
      std::filesystem::remove(name);
    }
  }
}

}  // namespace
