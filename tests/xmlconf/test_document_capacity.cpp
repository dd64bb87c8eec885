// The Unimod files the system meets are read whole, and every file its validated save writes is
// read back: a file shaped like the public one of five megabytes (refused from 4.7 MB), a file
// that grew by a thousand modifications through the save, at a cost that grows with the file;
// a save whose validation is refused, by the read's bounds as well, is refused with the reason
// and leaves the old file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cost_growth.h"
#include "xml/pv_umod_configfile.h"
#include "xml/pv_umod_modification.h"
#include "umod_support.h"
#include "xmlconf_support.h"

using halvorn::pv_umod_configfile;
using xmlconf_test::TempFolder;

namespace {

int regularFiles(const TempFolder& folder) {
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) entries += entry.is_regular_file();
  return entries;
}

}  // namespace

// 4,300 modifications (5.3 MB) are read, and reading them costs no more than in proportion
// to the file, against 900.
TEST(DocumentCapacity, AUnimodFileOfFiveMegabytesIsReadAtACostThatFollowsItsSize) {
  TempFolder folder;
  const std::string schema = umod_test::copySchema(folder);
  const std::string large = folder.write("large.xml", umod_test::publicShapedDocument(4300));
  const std::string small = folder.write("small.xml", umod_test::publicShapedDocument(900));
  ASSERT_GT(std::filesystem::file_size(large), std::size_t(5) << 20);
  pv_umod_configfile file(large.c_str(), schema.c_str(), nullptr);
  ASSERT_TRUE(file.isValid()) << file.getLastErrorString();
  EXPECT_EQ(file.getNumberOfModifications(), 4300);
  const double growth = costGrowth(900, 4300, [&](std::size_t mods) {
    pv_umod_configfile read((mods == 900 ? small : large).c_str(), schema.c_str(), nullptr);
    EXPECT_EQ(read.getNumberOfModifications(), static_cast<int>(mods));
  });
  EXPECT_LT(growth, linearGrowthBound(900, 4300));
}

// A file of 3,500 modifications and a thousand more added: the save writes it and the read
// gives all 4,500 (the save reported success and the read gave none).
TEST(DocumentCapacity, EveryUnimodFileTheSaveWritesIsReadBack) {
  TempFolder folder;
  const std::string schema = umod_test::copySchema(folder);
  const std::string target = folder.write("unimod.xml", umod_test::publicShapedDocument(3500));
  pv_umod_configfile file(target.c_str(), schema.c_str(), nullptr);
  ASSERT_TRUE(file.isValid()) << file.getLastErrorString();
  for (int i = 0; i < 1000; ++i) {
    halvorn::pv_umod_modification added(*file.getModificationByNumber(i));
    added.setTitle(("Added" + std::to_string(i)).c_str());
    file.appendModification(&added);
  }
  file.save_file();
  ASSERT_TRUE(file.isValid()) << file.getLastErrorString();
  pv_umod_configfile again(target.c_str(), schema.c_str(), nullptr);
  ASSERT_TRUE(again.isValid()) << again.getLastErrorString();
  EXPECT_EQ(again.getNumberOfModifications(), 4500);
}

// A modification whose notes are longer than any read takes: the validation is refused by the
// read's bound, and so is the save, with that reason; the old file stays (the refusal came back
// as a bare "OutOfMemory" that the save dropped: it wrote a file its own reader refused, and
// reported success).
TEST(DocumentCapacity, ASaveWhoseValidationIsRefusedIsRefusedWithItsReason) {
  TempFolder folder;
  const std::string schema = umod_test::copySchema(folder);
  const std::string original = umod_test::publicShapedDocument(3);
  const std::string target = folder.write("unimod.xml", original);
  pv_umod_configfile file(target.c_str(), schema.c_str(), nullptr);
  ASSERT_TRUE(file.isValid()) << file.getLastErrorString();
  halvorn::pv_umod_modification added(*file.getModificationByNumber(0));
  added.setTitle("Long");
  added.setMiscNotes(std::string(std::size_t(1) << 23, 'n').c_str());
  file.appendModification(&added);
  const std::string validation = file.validateDocument();
  EXPECT_NE(validation.find("a value is longer than 1048576 characters"), std::string::npos) << validation;
  file.save_file();
  const std::vector<int> codes = xmlconf_test::codesOf(*file.getErrorHandler());
  ASSERT_GE(codes.size(), 2u);
  EXPECT_EQ(codes.front(), 2049);
  EXPECT_NE(std::string(file.getErrorHandler()->getErrorString(1)).find("a value is longer than 1048576 characters"),
            std::string::npos)
      << file.getErrorHandler()->getErrorString(1);
  EXPECT_EQ(codes.back(), 5377);
  EXPECT_EQ(TempFolder::read(target), original);
  EXPECT_EQ(regularFiles(folder), 2);
}
