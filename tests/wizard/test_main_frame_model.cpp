// The main window's models: the drop area's texts and drag handling, the status pane's server
// progress, the window placement, and the File Open filters and remembered folders.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "preferences/application_profile.h"
#include "app/drop_area.h"
#include "app/frame_placement.h"
#include "pal/code_cvt.h"
#include "preferences/profile_store.h"
#include "test_folder.h"
#include "app/wizard_file_dialog_model.h"

namespace {

using namespace wizard;

TEST(DropAreaTest, TextsByState) {
  const struct {
    int32_t state;
    const wchar_t* text;
    int lines;
  } cases[] = {
      {1, L"Drag and drop file here", 1},
      {2, L"Processing ...", 1},
      {3, L"Drop file here to submit\nsearch to Parvex", 2},
      {5, L"Parvex Wizard Initialize", 1},
      {4, L"", 1},
  };
  DropArea area;
  EXPECT_EQ(area.state(), DropArea::kInitialising);
  for (const auto& c : cases) {
    area.setState(c.state);
    EXPECT_EQ(area.text(), c.text) << c.state;
    EXPECT_EQ(area.lineCount(), c.lines) << c.state;
  }
}

TEST(DropAreaTest, OnlyOneFileHoversOrDrops) {
  DropArea area;
  area.setState(DropArea::kReady);
  area.dragEnter(2);
  EXPECT_EQ(area.state(), DropArea::kReady);
  area.dragEnter(1);
  EXPECT_EQ(area.state(), DropArea::kHovering);
  area.dragLeave();
  EXPECT_EQ(area.state(), DropArea::kReady);
  EXPECT_EQ(DropArea::readDrop("file:///a.mzXML\r\n", "").file, std::optional<std::string>("/a.mzXML"));
  EXPECT_EQ(DropArea::readDrop("file:///a.mzXML\r\nfile:///b.mzXML\r\n", "").file, std::nullopt);
  EXPECT_EQ(DropArea::readDrop("", "").file, std::nullopt);
}

// A drop's text/uri-list as file managers give it: the percent-escapes of a file URI are the
// name's own bytes (a Latin-1 name stays Latin-1); what names no local file, or more than one,
// is a notice that names it and says why.
TEST(DropAreaTest, ADropIsReadAsTheBytesItsFileUriNames) {
  const struct {
    std::string list;
    std::optional<std::string> file;
    std::wstring notice;
  } cases[] = {
      {"file:///data/caf%E9.mzXML\r\n", std::string("/data/caf\xE9.mzXML"), L""},
      {"file:///dossier-%E9t%E9/run.mzXML", std::string("/dossier-\xE9t\xE9/run.mzXML"), L""},
      {"file:///d/caf%C3%A9%20x.txt\r\n", std::string("/d/caf\xC3\xA9 x.txt"), L""},
      {"# a comment\r\nFILE://localhost/a%25b.txt\r\n\r\n", std::string("/a%b.txt"), L""},
      {"file://this-computer/a.txt\r\n", std::string("/a.txt"), L""},
      {"file:/a.txt\r\n", std::string("/a.txt"), L""},
      {"file:///a.txt\r\nfile:///b%E9.txt\r\n", std::nullopt,
       L"Not searched, drop one file at a time:\n/a.txt\n/b\\xE9.txt"},
      {"http://127.0.0.1/run.mzXML\r\n", std::nullopt, L"Not searched, it is no local file:\nhttp://127.0.0.1/run.mzXML"},
      {"file://elsewhere/a.txt\r\n", std::nullopt, L"Not searched, it is on another computer:\nfile://elsewhere/a.txt"},
      {"file:///a%00b.txt\r\n", std::nullopt, L"Not searched, it is no valid file address:\nfile:///a%00b.txt"},
      {"file:///a.txt#part\r\n", std::nullopt, L"Not searched, it is no valid file address:\nfile:///a.txt#part"},
      {"file:a.txt\r\n", std::nullopt, L"Not searched, it is no valid file address:\nfile:a.txt"},
      {"", std::nullopt, L""},
  };
  for (const auto& c : cases) {
    const DropArea::Drop drop = DropArea::readDrop(c.list, "this-computer");
    EXPECT_EQ(drop.file, c.file) << c.list;
    EXPECT_EQ(drop.notice, c.notice) << c.list;
    EXPECT_EQ(drop.refused.size(), c.notice.empty() ? 0u : static_cast<std::size_t>(std::count(c.list.begin(), c.list.end(), '\n')))
        << c.list;
  }
  // Many items: the box names the first few, the log each one.
  std::string many;
  for (int i = 0; i < 20; ++i) many += "file:///f" + std::to_string(i) + ".txt\r\n";
  const DropArea::Drop drop = DropArea::readDrop(many, "");
  EXPECT_EQ(drop.refused.size(), 20u);
  EXPECT_EQ(drop.refused.back(), L"Not searched, drop one file at a time: /f19.txt");
  EXPECT_NE(drop.notice.find(L"/f7.txt\nand 12 more (see the Log page)"), std::wstring::npos) << drop.notice.size();
}

// A drop of 200,000 names (7 MB): the wizard reads and logs the first hundred and counts the
// rest, and its box says what the log holds (it used to decode and log every name, and to send
// the user to the Log page for all of them).
TEST(DropAreaTest, AHugeDropCostsWhatIsShownOfIt) {
  constexpr std::size_t kNames = 200000;
  std::string list;
  for (std::size_t i = 0; i < kNames; ++i) list += "file:///data/run-%E9-" + std::to_string(i) + ".mzXML.txt\r\n";
  ASSERT_GT(list.size(), 7000000u);
  const DropArea::Drop drop = DropArea::readDrop(list, "");
  EXPECT_EQ(drop.file, std::nullopt);
  ASSERT_EQ(drop.refused.size(), DropArea::kDroppedNamesLogged + 1);
  // The log's lines hold the name's own bytes (the log shows them escaped), the box shows them so.
  EXPECT_EQ(drop.refused[99], std::wstring(L"Not searched, drop one file at a time: /data/run-") + wchar_t(0xDCE9) +
                                  L"-99.mzXML.txt");
  EXPECT_EQ(drop.refused.back(), L"Not searched, drop one file at a time: 199900 more items of the drop, not listed");
  EXPECT_NE(drop.notice.find(L"/data/run-\\xE9-7.mzXML.txt\nand 199992 more (the Log page names the first 100 of the drop)"),
            std::wstring::npos)
      << drop.notice.substr(0, 2000);
  EXPECT_LT(drop.notice.size(), 1000u);
}

TEST(DropAreaTest, StatusPaneShowsServerProgress) {
  EXPECT_EQ(serverProgressText(0, 6), L"Try to communicate with server");
  EXPECT_EQ(serverProgressText(40, 1), L"Progress 40");
  EXPECT_EQ(serverProgressText(40, 2), L"");
}

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override { folder = makeTestFolderWithRegistry("wizard_frame"); }
  std::string folder;
  ApplicationProfile profile;
  ProfileStore store{profile};
};

const ScreenGeometry kScreen{1024, 768, 0, 30, 32, 32};

TEST_F(ProfileTest, PlacementDefaultsSavesAndRestores) {
  const FramePlacement placement(store);
  const FramePlacementValues fresh = placement.restore(kScreen);
  EXPECT_FALSE(fresh.positioned);
  EXPECT_EQ(fresh.width, 300);
  EXPECT_EQ(fresh.height, 200);

  placement.save({true, 1, 100, 130, 400, 250}, kScreen);
  EXPECT_EQ(store.readString(L"MainFrame", L"Top", L""), L"100");
  EXPECT_EQ(store.readString(L"MainFrame", L"Right", L""), L"500");
  const FramePlacementValues back = placement.restore(kScreen);
  EXPECT_TRUE(back.positioned);
  EXPECT_EQ(back.showCommand, 1);
  EXPECT_EQ(back.x, 100);
  EXPECT_EQ(back.y, 130);
  EXPECT_EQ(back.width, 400);
  EXPECT_EQ(back.height, 250);
}

TEST_F(ProfileTest, PlacementOffScreenMinimisedOrTooSmallIsMended) {
  const FramePlacement placement(store);
  store.writeInt(L"MainFrame", L"Status", 2);
  store.writeInt(L"MainFrame", L"Left", 3000);
  store.writeInt(L"MainFrame", L"Top", 2000);
  store.writeInt(L"MainFrame", L"Right", 3100);
  store.writeInt(L"MainFrame", L"Bottom", 2050);
  const FramePlacementValues values = placement.restore(kScreen);
  EXPECT_EQ(values.showCommand, 1);
  EXPECT_EQ(values.x, 1024 - 32);
  EXPECT_EQ(values.y, 768 - 32);
  EXPECT_EQ(values.width, 250);
  EXPECT_EQ(values.height, 150);
  EXPECT_EQ(FramePlacement::clampWidth(100), 250);
  EXPECT_EQ(FramePlacement::clampHeight(400), 400);
}

std::vector<int32_t> formatsOf(const WizardFileDialogModel& model) {
  std::vector<int32_t> formats;
  for (const FileDialogFilter& filter : model.filters()) formats.push_back(filter.format);
  return formats;
}

TEST_F(ProfileTest, FileDialogOffersSupportedFormatsInFixedOrder) {
  const WizardFileDialogModel all({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, store);
  EXPECT_EQ(formatsOf(all), (std::vector<int32_t>{1, 11, 9, 12, 5, 6, 3, 2, 7, 8, 4, 10, 0}));
  const WizardFileDialogModel some({0, 10, 4}, store);
  EXPECT_EQ(formatsOf(some), (std::vector<int32_t>{4, 10, 0}));
  EXPECT_EQ(some.filters()[1].description, L"mzXML (*.*)");
  EXPECT_EQ(some.filters()[0].pattern, L"*.raw");
  EXPECT_EQ(some.initialFilterIndex(), 1);
  store.writeInt(L"Settings", L"LastOpen", 3);
  EXPECT_EQ(some.initialFilterIndex(), 3);
  store.writeInt(L"Settings", L"LastOpen", 4);
  EXPECT_EQ(some.initialFilterIndex(), 1);
}

TEST_F(ProfileTest, FileDialogRemembersFolderPerFormatAndDataFoldersAsParent) {
  const std::string runs = folder + "/runs";
  ::mkdir(runs.c_str(), 0700);
  const std::string baf = runs + "/sample.d";
  const std::string raw = runs + "/sample.raw";
  const std::string lynx = runs + "/lynx.raw";
  ::mkdir(baf.c_str(), 0700);
  ::mkdir(lynx.c_str(), 0700);
  std::ofstream(baf + "/analysis.baf") << "x";
  std::ofstream(lynx + "/_header.txt") << "x";
  std::ofstream(raw) << "x";
  const WizardFileDialogModel model({2, 4, 12}, store);  // filters 12, 2, 4

  const FileDialogChoice bafChoice = model.accept(1, baf + "/analysis.baf");
  EXPECT_EQ(bafChoice.path, baf + "/analysis.baf");
  EXPECT_EQ(bafChoice.format, 12);
  EXPECT_EQ(store.readString(L"Settings", L"Apex/MicroTOF (baf)", L""), PAL::fromUtf8(runs));

  const FileDialogChoice lynxChoice = model.accept(2, lynx + "/_header.txt");
  EXPECT_EQ(lynxChoice.path, lynx);
  EXPECT_EQ(lynxChoice.format, 2);
  EXPECT_EQ(store.readString(L"Settings", L"MasslynxFolder", L""), PAL::fromUtf8(runs));

  const FileDialogChoice rawChoice = model.accept(3, raw);
  EXPECT_EQ(rawChoice.path, raw);
  EXPECT_EQ(rawChoice.format, 4);
  EXPECT_EQ(store.readInt(L"Settings", L"LastOpen", 0), 3);
  EXPECT_EQ(store.readString(L"Settings", L"XCaliburFolder", L""), PAL::fromUtf8(runs));

  // A data folder stored earlier is shown as its parent; a vanished folder is not shown.
  store.writeString(L"Settings", L"Apex/MicroTOF (baf)", PAL::fromUtf8(baf));
  EXPECT_EQ(model.folderFor(1), runs);
  store.writeString(L"Settings", L"XCaliburFolder", PAL::fromUtf8(folder + "/gone"));
  EXPECT_EQ(model.folderFor(3), "");
}

}  // namespace
