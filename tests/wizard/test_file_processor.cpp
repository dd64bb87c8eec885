// The road of one file: the e-mail check for the public server, one job at a time, the
// drop-area states around the job, and the result page opened with the session's suffix.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "job/file_processor.h"
#include "job/result_address_dialog.h"
#include "scripted_ui.h"

namespace {

using namespace wizard;

class FakeHost : public FileProcessorHost {
 public:
  std::wstring url = L"http://parvex.test/cgi";
  std::wstring mail;
  std::wstring mailAfterUserPage;
  bool succeed = true;
  bool permission = true;
  int userPages = 0;
  int reconnects = 0;
  std::vector<std::wstring> jobs;
  std::vector<int32_t> states;
  std::function<void()> duringJob;

  std::wstring currentServerUrl() const override { return url; }
  std::wstring email() const override { return mail; }
  void openUserPage() override {
    ++userPages;
    mail = mailAfterUserPage;
  }
  bool runJob(const std::wstring& path, int32_t, std::wstring& resultUrl) override {
    jobs.push_back(path);
    if (duringJob) duringJob();
    resultUrl = L"cgi/result.pl?file=F1";
    return succeed;
  }
  bool hasSearchPermission() override { return permission; }
  void reconnect() override { ++reconnects; }
  std::wstring sessionQuery() const override { return L"&sessionID=abc"; }
  void setDropAreaState(int32_t state) override { states.push_back(state); }
};

class FileProcessorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context.log = std::make_shared<ApplicationLog>();
    context.ui.messageBox = &box;
    context.ui.browser = &browser;
    context.ui.dialogs = &dialogs;
  }
  WizardContext context;
  wiztest::ScriptedMessageBox box;
  wiztest::RecordingBrowser browser;
  wiztest::ScriptedDialogRunner dialogs;
  FakeHost host;
  JobLock lock;
};

TEST_F(FileProcessorTest, SuccessOpensTheResultPageWithTheSessionSuffix) {
  host.permission = false;
  FileProcessor processor(context, host, lock, L"www.parvex.example");
  EXPECT_TRUE(processor.process(L"/data/a.mzXML", -1));
  EXPECT_EQ(browser.opened, std::vector<std::wstring>{L"http://parvex.test/cgi/cgi/result.pl?file=F1&sessionID=abc"});
  EXPECT_EQ(host.reconnects, 1);
  EXPECT_EQ(host.states, (std::vector<int32_t>{2, 1}));
  host.succeed = false;
  EXPECT_TRUE(processor.process(L"/data/b.mzXML", -1));
  EXPECT_EQ(browser.opened.size(), 1u);
  EXPECT_TRUE(lock.tryTake(std::chrono::milliseconds(0)));  // released after each job
}

// The browser's command line is readable by every local user: the result page goes there
// without the user information of the server's address.
TEST_F(FileProcessorTest, ResultPageReachesTheBrowserWithoutTheUserInformation) {
  host.url = L"http://alice:s3cretPW@parvex.test/cgi";
  FileProcessor processor(context, host, lock, L"www.parvex.example");
  EXPECT_TRUE(processor.process(L"/data/a.mzXML", -1));
  EXPECT_EQ(browser.opened, std::vector<std::wstring>{L"http://parvex.test/cgi/cgi/result.pl?file=F1&sessionID=abc"});
}

// A browser that cannot be started loses no result: the whole address is shown in a field to
// copy it from, and the log tells the page (without the session's identifier) and why.
TEST_F(FileProcessorTest, AResultTheBrowserCannotOpenIsShownAndLogged) {
  const std::wstring page = L"http://parvex.test/cgi/cgi/result.pl?file=F1";
  const std::wstring reason = L"the command \"xdg-open\" could not be started: No such file or directory";
  browser.failure = reason;
  std::wstring shownAddress;
  std::wstring shownReason;
  dialogs.scripts[ResultAddressDialog::kTemplateId] = [&](plat::ui::DialogModel& dialog) {
    shownAddress = dialog.text(ResultAddressDialog::kAddress);
    shownReason = dialog.text(ResultAddressDialog::kReason);
    dialog.click(plat::ui::kIdOk);
  };
  FileProcessor processor(context, host, lock, L"www.parvex.example");
  EXPECT_TRUE(processor.process(L"/data/a.mzXML", -1));
  EXPECT_EQ(dialogs.count(ResultAddressDialog::kTemplateId), 1);
  EXPECT_EQ(shownAddress, page + L"&sessionID=abc");
  EXPECT_NE(shownReason.find(reason), std::wstring::npos);
  const std::wstring log = context.log->text();
  EXPECT_NE(log.find(L"The result page could not be opened in the browser (" + reason + L"): " + page + L"\r\n"),
            std::wstring::npos);
  EXPECT_EQ(log.find(L"abc"), std::wstring::npos);
  EXPECT_EQ(host.states, (std::vector<int32_t>{2, 1}));

  // A result the browser opens shows nothing more.
  browser.failure.clear();
  EXPECT_TRUE(processor.process(L"/data/a.mzXML", -1));
  EXPECT_EQ(dialogs.count(ResultAddressDialog::kTemplateId), 1);
}

TEST_F(FileProcessorTest, FileOfferedWhileAJobRunsIsIgnored) {
  FileProcessor processor(context, host, lock, L"www.parvex.example");
  bool nested = true;
  bool offered = false;
  host.duringJob = [&] {
    if (offered) return;
    offered = true;
    nested = processor.process(L"/data/second.mzXML", -1);
  };
  EXPECT_TRUE(processor.process(L"/data/first.mzXML", -1));
  EXPECT_FALSE(nested);
  EXPECT_EQ(host.jobs, std::vector<std::wstring>{L"/data/first.mzXML"});
}

TEST_F(FileProcessorTest, PublicServerNeedsAnEmailFirst) {
  host.url = L"http://WWW.Parvex.Example/cgi";
  host.mail = L"  ";
  FileProcessor processor(context, host, lock, L"www.parvex.example");
  EXPECT_FALSE(processor.process(L"/data/a.mzXML", -1));
  ASSERT_EQ(box.shown.size(), 1u);
  EXPECT_EQ(box.shown[0].text, L"An e-mail address must be entered when submitting searches to the public Parvex Server.");
  EXPECT_EQ(host.userPages, 1);
  EXPECT_TRUE(host.jobs.empty());
  host.mailAfterUserPage = L"me@lab.test";
  EXPECT_TRUE(processor.process(L"/data/a.mzXML", -1));
  EXPECT_EQ(host.jobs.size(), 1u);
}

}  // namespace
