// Files dropped on the ParvexWizard program as a person drops them from a file manager: an XDND
// drag at the Xvfb display onto the main window, its text/uri-list holding file URIs with the
// path's bytes percent-encoded, with the real engine and the search-server peer. Tests skip
// where Xvfb or XTEST is missing.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "wizard_run.h"
#ifdef HALVORN_HAVE_X11
#include "keyboard_wizard_test.h"
#include "xdnd_source.h"
#endif

namespace {

using namespace wiztest;

#ifdef HALVORN_HAVE_X11

// The wizard on its display with a file manager's drag and a person's keyboard.
class DropWizardTest : public WizardWithKeyboard {
 protected:
  // Drops `uriList` on the wizard's main window (its middle, the drop area) once it shows; the
  // drop has ended (the file manager is not kept waiting by a job or a box) and the wizard
  // answered `taken` (whether it took a file).
  ::testing::AssertionResult dropOnWizard(const std::string& uriList, bool taken) {
    const Window frame = mainWindow();
    if (frame == 0) return ::testing::AssertionFailure() << "no main window within a minute";
    testsupport::XdndSource source(display_.display());
    if (!source.drop(frame, uriList)) return ::testing::AssertionFailure() << "the drop failed: " << source.why();
    if (source.requests() == 0) return ::testing::AssertionFailure() << "the wizard never asked for the dropped list";
    if (source.accepted() != taken) return ::testing::AssertionFailure() << "the drop's answer was " << source.accepted();
    return ::testing::AssertionSuccess();
  }

  // The number of result pages opened reaches `count` within two minutes.
  bool searched(std::size_t count) {
    const WizardRun& run = *run_;
    return waitFor([&] { return countOf(readFile(run.opened()), "\n") >= count; }, std::chrono::seconds(120));
  }

  // A warning box whose text (as the log keeps it, its lines joined by ";") holds every one of
  // `parts` shows within a minute; Enter answers it. False when none showed.
  bool toldAndAnswered(const std::vector<std::string>& parts) {
    const WizardRun& run = *run_;
    const auto told = [&] {
      const std::string errors = readFile(run.errors());
      for (std::size_t at = errors.find(":WNG:"); at != std::string::npos; at = errors.find(":WNG:", at + 1)) {
        const std::string line = errors.substr(at, errors.find('\n', at) - at);
        bool all = true;
        for (const std::string& part : parts) all = all && line.find(part) != std::string::npos;
        if (all) return true;
      }
      return false;
    };
    Window box = 0;
    if (!waitFor([&] { return told() && (box = keyboard_->find("Parvex Wizard", true)) != 0; }, std::chrono::seconds(60)))
      return false;
    for (int tries = 0; box != 0 && tries < 30; ++tries) {
      keyboard_->press(box, XK_Return, false);
      if (waitFor([&] { return keyboard_->find("Parvex Wizard", true) == 0; }, std::chrono::seconds(2))) return true;
    }
    return false;
  }
};

// The bundled mzXML file named in Latin-1, one in a folder so named, and a text peak list named
// in Latin-1 (names Linux allows, no UTF-8), each dropped on the running wizard from a file
// manager: each is searched with its peaks, and the log names it as a person reads it.
TEST_F(DropWizardTest, FilesNamedInLatin1DroppedOnTheWizardAreSearched) {
  const WizardRun& run = *run_;
  const std::string sample = std::string(HALVORN_TEST_DATA_DIR) + "/mzxml/run-ms1.mzXML";
  const std::string folder = run.folder() + "/dossier-\xE9t\xE9";
  std::filesystem::create_directories(folder);
  struct Case {
    std::string path;
    std::string shown;  // as the log shows it
  };
  const std::vector<Case> cases = {
      {run.folder() + "/caf\xE9.mzXML", run.folder() + "/caf" + kShownByte + ".mzXML"},
      {folder + "/run.mzXML", run.folder() + "/dossier-" + kShownByte + "t" + kShownByte + "/run.mzXML"},
      {run.folder() + "/caf\xE9.txt", run.folder() + "/caf" + kShownByte + ".txt"},
  };
  std::filesystem::copy_file(sample, cases[0].path);
  std::filesystem::copy_file(sample, cases[1].path);
  writePeaks(cases[2].path);
  const pid_t wizard = run.start({kBin + "/ParvexWizard"});
  ASSERT_GT(wizard, 0);
  std::vector<bool> dropped, done;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const ::testing::AssertionResult drop = dropOnWizard(testsupport::fileUriList({cases[i].path}), true);
    EXPECT_TRUE(drop) << cases[i].shown;
    dropped.push_back(drop);
    done.push_back(drop && searched(i + 1));
    if (!done.back()) break;
  }
  ::kill(wizard, SIGTERM);
  EXPECT_EQ(WizardRun::finishWithin(wizard, std::chrono::seconds(60)), 0);
  const std::string errors = readFile(run.errors());
  EXPECT_EQ(done, std::vector<bool>(cases.size(), true)) << errors;
  for (const Case& c : cases) EXPECT_NE(errors.find("Opening Datasource:" + c.shown), std::string::npos) << c.shown;
  EXPECT_EQ(errors.find("Unknown file format"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("File not exist"), std::string::npos) << errors;
  const std::string log = peer_.log();
  EXPECT_EQ(countOf(log, "\nMIME "), 3u);
  EXPECT_NE(log.find("run.mzXML submitted from Parvex Wizard on "), std::string::npos) << log;
  EXPECT_NE(log.find("PAYLOAD 1000.5"), std::string::npos) << "the text list's peaks were sent";
}

// What the wizard cannot take from a drop is told to the user with the path and the reason, and
// nothing is searched: several files at once (the drop area takes one), an address that is no
// local file, a file on another computer (once read as the same path on this one), and a file
// that does not exist (the job tells it). Each drop ends at once with its answer: the file
// manager is not kept waiting while the box or the job shows.
TEST_F(DropWizardTest, ADropTheWizardCannotTakeIsToldWithItsPathAndReason) {
  const WizardRun& run = *run_;
  const std::string first = run.folder() + "/caf\xE9-1.txt";
  const std::string second = run.folder() + "/peaks-2.txt";
  writePeaks(first);
  writePeaks(second);
  const pid_t wizard = run.start({kBin + "/ParvexWizard"});
  ASSERT_GT(wizard, 0);
  struct Case {
    std::string uriList;
    std::vector<std::string> told;  // parts of the box's text as the log keeps it
  };
  const std::vector<Case> cases = {
      {testsupport::fileUriList({first, second}),
       {"Not searched, drop one file at a time:", run.folder() + "/caf" + kShownByte + "-1.txt", second}},
      {"http://127.0.0.1/run.mzXML\r\n", {"Not searched, it is no local file:;http://127.0.0.1/run.mzXML"}},
      {"file://elsewhere.example/data/run.mzXML\r\n",
       {"Not searched, it is on another computer:;file://elsewhere.example/data/run.mzXML"}},
  };
  std::vector<bool> told;
  for (const Case& c : cases) {
    const ::testing::AssertionResult drop = dropOnWizard(c.uriList, false);
    EXPECT_TRUE(drop) << c.uriList;
    told.push_back(drop && toldAndAnswered(c.told));
  }
  // A missing file goes to the job, which tells the path and the reason.
  const ::testing::AssertionResult missing =
      dropOnWizard(testsupport::fileUriList({run.folder() + "/absent-caf\xE9.mzXML"}), true);
  EXPECT_TRUE(missing);
  const std::string reason = ":ERR:Error: File not exist( The file does not exist: " + run.folder() + "/absent-caf" +
                             kShownByte + ".mzXML )";
  const bool missingTold =
      missing && waitFor([&] { return readFile(run.errors()).find(reason) != std::string::npos; }, std::chrono::seconds(60));
  ::kill(wizard, SIGTERM);
  EXPECT_EQ(WizardRun::finishWithin(wizard, std::chrono::seconds(60)), 0);
  const std::string errors = readFile(run.errors());
  EXPECT_EQ(told, std::vector<bool>(cases.size(), true)) << errors;
  EXPECT_TRUE(missingTold) << errors;
  EXPECT_EQ(countOf(peer_.log(), "\nMIME "), 0u) << "nothing is searched";
}

// A drop of 200,000 names (7 MB, as a file manager gives a whole tree): the drop is answered,
// the box names the first few and says how many more there were and what the log holds, and the
// wizard reads and logs only what it shows (the first hundred names and a count). It used to
// decode and log every name: an answer after 5.4 s, then the window frozen for 3.9 s, a box
// sending the user to a log that had kept 11,899 of them.
TEST_F(DropWizardTest, AHugeDropCostsWhatIsShownOfIt) {
  const WizardRun& run = *run_;
  std::vector<std::string> paths;
  for (int i = 0; i < 200000; ++i) paths.push_back("/data/run-" + std::to_string(i) + ".mzXML");
  const std::string list = testsupport::fileUriList(paths);
  ASSERT_GT(list.size(), 5000000u);
  const pid_t wizard = run.start({kBin + "/ParvexWizard"});
  ASSERT_GT(wizard, 0);
  const ::testing::AssertionResult drop = dropOnWizard(list, false);
  EXPECT_TRUE(drop);
  const bool told = drop && toldAndAnswered({"Not searched, drop one file at a time:", "/data/run-7.mzXML",
                                             "and 199992 more (the Log page names the first 100 of the drop)"});
  ::kill(wizard, SIGTERM);
  EXPECT_EQ(WizardRun::finishWithin(wizard, std::chrono::seconds(60)), 0);
  const std::string errors = readFile(run.errors());
  EXPECT_TRUE(told) << errors.substr(0, 4000);
  // The work the drop cost, counted: the names the log was given.
  EXPECT_EQ(countOf(errors, ":ERR:Not searched, drop one file at a time: /data/run-"), 100u);
  EXPECT_NE(errors.find(":ERR:Not searched, drop one file at a time: 199900 more items of the drop, not listed"),
            std::string::npos);
}

// The rows of the window `window` on `displayName` that show the drop area's red text; -1 when
// the window cannot be read.
int redTextRows(const std::string& displayName, Window window) {
  Display* display = XOpenDisplay(displayName.c_str());
  if (display == nullptr) return -1;
  int rows = -1;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) != 0) {
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image != nullptr) {
      rows = 0;
      const auto shift = [](unsigned long mask) {
        int bits = 0;
        while (mask != 0 && (mask & 1) == 0) {
          mask >>= 1;
          ++bits;
        }
        return bits;
      };
      for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
          const unsigned long pixel = XGetPixel(image, x, y);
          const unsigned long red = (pixel & image->red_mask) >> shift(image->red_mask);
          const unsigned long green = (pixel & image->green_mask) >> shift(image->green_mask);
          const unsigned long blue = (pixel & image->blue_mask) >> shift(image->blue_mask);
          if (red == 200 && green == 0 && blue == 0) {
            ++rows;
            break;
          }
        }
      }
      XDestroyImage(image);
    }
  }
  XCloseDisplay(display);
  return rows;
}

// A file manager that goes away while it drags over the wizard (it crashed, its display
// connection broke), without XdndLeave: the drop area returns to rest, its one line ("Drag and
// drop file here") instead of the two of a drag held over it. It used to show "Drop file here
// to submit..." until the next drag.
TEST_F(DropWizardTest, ADragWhoseSourceGoesAwayLeavesTheAreaAtRest) {
  const WizardRun& run = *run_;
  const pid_t wizard = run.start({kBin + "/ParvexWizard"});
  ASSERT_GT(wizard, 0);
  const Window frame = mainWindow();
  ASSERT_NE(frame, 0u);
  int atRest = -1;
  ASSERT_TRUE(waitFor([&] { return (atRest = redTextRows(display_.display(), frame)) > 0; }, std::chrono::seconds(30)));
  // The drag is held over the area, the pointer moving now and then (the window takes no drag
  // while the start-up's dialogs run), until the area shows the drag's two lines.
  testsupport::XdndSource source(display_.display());
  ASSERT_TRUE(source.hover(frame)) << source.why();
  int hovering = -1;
  const bool shownHovering = waitFor(
      [&] { return (hovering = redTextRows(display_.display(), frame)) > atRest * 3 / 2 || !source.move(); },
      std::chrono::seconds(90));
  source.vanish();
  int shown = -1;
  const bool backAtRest = shownHovering && waitFor([&] {
    return (shown = redTextRows(display_.display(), frame)) > 0 && shown < hovering * 3 / 4;
  }, std::chrono::seconds(10));
  ::kill(wizard, SIGTERM);
  EXPECT_EQ(WizardRun::finishWithin(wizard, std::chrono::seconds(60)), 0);
  EXPECT_TRUE(shownHovering && hovering > atRest * 3 / 2)
      << "the red text takes " << hovering << " rows while the drag hovers, " << atRest << " at rest";
  EXPECT_TRUE(backAtRest) << "the red text takes " << shown << " rows, " << hovering << " while the drag hovered";
}

#endif

}  // namespace
