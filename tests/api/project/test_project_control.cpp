// The controller rules of projects: the host's identity comes from the process-wide setting
// HALVORN_RAXO_CONTROLLER, read for every project the manager opens or creates.

#include "project_api_support.h"

using namespace projapi;

namespace {

// Plays different hosts by setting or clearing one environment variable, then checks who may take,
// give up or use control of a project file. A test first saves a file under one identity, switches
// the identity, and opens the file again, so the new project object meets a controller recorded
// earlier by someone else. The variable belongs to the whole process, so the switch must come
// before the project is opened or created, and TearDown clears it for the next test. An identity
// without a text here, such as None, yields null, which actAs takes as the order to clear the
// variable.
const char* identityText(raxoProjectCtlrId_e id) {
  switch (id) {
    case raxoProjectCtlrIdSentrel:
      return "Sentrel";
    case raxoProjectCtlrIdDrevo:
      return "Drevo";
    default:
      return nullptr;
  }
}

class ProjectControlTest : public ProjectApiTest {
 protected:
  void actAs(raxoProjectCtlrId_e id) {
    const char* text = identityText(id);
    if (text == nullptr) {
      unsetenv(kControllerVariable);
      return;
    }
    setenv(kControllerVariable, text, 1);
  }
  // A saved project at m_path with a Drevo member, controlled by `controller`.
  void makeProjectControlledBy(raxoProjectCtlrId_e controller) {
    // Leaves the host acting as `controller` on return, so a test that wants another host calls
    // actAs again before it reopens the file.
    actAs(controller);
    ComPtr<IRAXOProject> project = newProject();
    writeMember(project.get(), raxoProjectStmDrevo, missingArgument(), "data");
    // A host without identity cannot acquire control (kCannotAcquire in the table below), so for
    // None the step is left out and the file is saved uncontrolled.
    if (controller != raxoProjectCtlrIdNone) ASSERT_EQ(project->AcquireControl(), S_OK);
    ASSERT_EQ(project->Save(), S_OK);
  }
  raxoProjectCtlrId_e controllerOf(IRAXOProject* project) {
    // Starting from -1, a getter that returned S_OK without storing anything would not pass for
    // None.
    raxoProjectCtlrId_e id = static_cast<raxoProjectCtlrId_e>(-1);
    EXPECT_EQ(project->get_ControllerId(&id), S_OK);
    return id;
  }
};

TEST_F(ProjectControlTest, AcquireAndReleaseFollowTheControllerTable) {
  struct Case {
    raxoProjectCtlrId_e controller;
    raxoProjectCtlrId_e host;
    HRESULT acquired;
    raxoProjectCtlrId_e afterAcquire;
    HRESULT released;
  };
  const auto none = raxoProjectCtlrIdNone;
  const auto sentrel = raxoProjectCtlrIdSentrel;
  const auto drevo = raxoProjectCtlrIdDrevo;
  // The rule is one-sided. With the file held by Sentrel and Drevo as host, acquiring succeeds,
  // the controller turns to Drevo and release gives None. With the two swapped, acquiring fails,
  // Drevo stays, and release fails because the host never held control.
  const Case cases[] = {
      {none, none, kCannotAcquire, none, kNotController},
      {none, sentrel, S_OK, sentrel, S_OK},
      {none, drevo, S_OK, drevo, S_OK},
      {sentrel, sentrel, S_OK, sentrel, S_OK},
      {sentrel, drevo, S_OK, drevo, S_OK},
      {drevo, sentrel, kCannotAcquire, drevo, kNotController},
      {drevo, none, kCannotAcquire, drevo, kNotController},
      {sentrel, none, kCannotAcquire, sentrel, kNotController},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "controller " << c.controller << ", host " << c.host);
    makeProjectControlledBy(c.controller);
    actAs(c.host);
    ComPtr<IRAXOProject> project = reopen();
    ASSERT_TRUE(project);
    EXPECT_EQ(controllerOf(project.get()), c.controller);
    EXPECT_EQ(project->AcquireControl(), c.acquired);
    EXPECT_EQ(controllerOf(project.get()), c.afterAcquire);
    EXPECT_EQ(project->ReleaseControl(), c.released);
    if (SUCCEEDED(c.released)) EXPECT_EQ(controllerOf(project.get()), raxoProjectCtlrIdNone);
    project.reset();
    // The next case creates its project at the same path without the overwrite flag, which an
    // existing file would refuse.
    std::filesystem::remove(m_path);
  }
}

TEST_F(ProjectControlTest, RefusalOfAHostWithoutIdentityNamesBothControllers) {
  makeProjectControlledBy(raxoProjectCtlrIdNone);
  ComPtr<IRAXOProject> project = reopen();
  ASSERT_EQ(project->AcquireControl(), kCannotAcquire);
  const apitest::ErrorRecord error = apitest::takeError();
  EXPECT_EQ(error.guid, IID_IRAXOProject);
  EXPECT_NE(error.description.find(L"controller 0"), std::wstring::npos) << error.description;
}

TEST_F(ProjectControlTest, AnotherControllerBlocksEveryWrite) {
  makeProjectControlledBy(raxoProjectCtlrIdDrevo);
  for (raxoProjectCtlrId_e host : {raxoProjectCtlrIdNone, raxoProjectCtlrIdSentrel}) {
    SCOPED_TRACE(testing::Message() << "host " << host);
    actAs(host);
    ComPtr<IRAXOProject> project = reopen();
    ComPtr<IRAXOProjectIOStream> stream;
    EXPECT_EQ(project->Save(), kControlledByOther);
    EXPECT_EQ(project->OpenStream(kWrite, raxoProjectStmDrevo, missingArgument(), stream.put()), kControlledByOther);
    EXPECT_EQ(project->DeleteStream(raxoProjectStmDrevo, missingArgument()), kControlledByOther);
    EXPECT_EQ(project->UpdateDataSourceSpecColln(m_sources.get()), kControlledByOther);
    // Reading stays open to other hosts, and the unchanged bytes show that the refused delete took
    // nothing away.
    EXPECT_EQ(readMember(project.get(), raxoProjectStmDrevo, missingArgument()), "data");
  }
  actAs(raxoProjectCtlrIdDrevo);
  ComPtr<IRAXOProject> project = reopen();
  // Drevo needs no AcquireControl here: the controller recorded in the file already matches the
  // host.
  EXPECT_EQ(project->DeleteStream(raxoProjectStmDrevo, missingArgument()), S_OK);
  EXPECT_EQ(project->Save(), S_OK);
}

TEST_F(ProjectControlTest, ReadOnlyProjectsRefuseControl) {
  makeProjectControlledBy(raxoProjectCtlrIdSentrel);
  actAs(raxoProjectCtlrIdSentrel);
  // The host is the recorded controller, so the refusals below can come from the read-only flag
  // alone.
  ComPtr<IRAXOProject> project = reopen(raxoProjectFlagReadOnly);
  EXPECT_EQ(project->AcquireControl(), kReadOnly);
  EXPECT_EQ(project->ReleaseControl(), kReadOnly);
  EXPECT_EQ(controllerOf(project.get()), raxoProjectCtlrIdSentrel);
}

TEST_F(ProjectControlTest, ChangeOfControllerReachesTheFileOnlyWithSave) {
  makeProjectControlledBy(raxoProjectCtlrIdNone);
  actAs(raxoProjectCtlrIdSentrel);
  ComPtr<IRAXOProject> project = reopen();
  ASSERT_EQ(project->AcquireControl(), S_OK);
  ASSERT_EQ(project->Close(), S_OK);
  project.reset();
  project = reopen();
  EXPECT_EQ(controllerOf(project.get()), raxoProjectCtlrIdNone);
  ASSERT_EQ(project->AcquireControl(), S_OK);
  ASSERT_EQ(project->Save(), S_OK);
  project.reset();
  project = reopen();
  EXPECT_EQ(controllerOf(project.get()), raxoProjectCtlrIdSentrel);
}

TEST_F(ProjectControlTest, NumbersNameTheIdentityToo) {
  makeProjectControlledBy(raxoProjectCtlrIdSentrel);
  setenv(kControllerVariable, "2", 1);
  ComPtr<IRAXOProject> project = reopen();
  ASSERT_EQ(project->AcquireControl(), S_OK);
  EXPECT_EQ(controllerOf(project.get()), raxoProjectCtlrIdDrevo);
  project.reset();
  setenv(kControllerVariable, "drevo", 1);  // names match exactly: this host has no identity
  // The takeover by Drevo was not saved, so the file still names Sentrel. A recognised Drevo host
  // could take control from it, which makes the refusal proof that the lower-case name gave no
  // identity.
  project = reopen();
  EXPECT_EQ(project->AcquireControl(), kCannotAcquire);
}

}  // namespace
