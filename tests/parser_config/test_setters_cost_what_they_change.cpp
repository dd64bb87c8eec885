// A setter's cost follows what it changes, not the size of the file or section it changes:
// deletes by name from the mod file, appends and updates of the Databases section. Told as
// growth ratios of one run (four times the work costs about four times as much, not sixteen).
// Also: a neutral loss a record cannot state is refused where it is read, and no fragment label
// converts a loss it did not check.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "../parser/temp_folder.h"
#include "cost_growth.h"
#include "mod_file_shape.h"
#include "mod_support.h"
#include "chemistry/pv_modfile.h"
#include "config/pv_databaseoptions.h"
#include "config/pv_databases.h"
#include "results/pv_fragment.h"

namespace {

using halvorn::pv_modfile;
using halvorn_test::TempFolder;

std::string shapeTitle(int n) {
  char title[32];
  std::snprintf(title, sizeof title, "Shape %07d (K)", n);
  return title;
}

// Deleting an eighth of the records by name from files of 4,000 and 16,000 records.
TEST(SettersCostWhatTheyChange, ModFileDeletesByName) {
  constexpr int kRecords = 16000;
  TempFolder folder;
  const auto pathOf = [&](std::size_t records) { return folder.file("mod_file" + std::to_string(records)); };
  for (const int records : {kRecords / 4, kRecords})
    folder.write("mod_file" + std::to_string(records), mod_test::manyModifications(records));
  const double growth = costGrowth(kRecords / 4, kRecords, [&](std::size_t records) {
    const auto file = std::make_unique<pv_modfile>(pathOf(records).c_str(), nullptr, false, nullptr);
    const int deletes = static_cast<int>(records) / 8;
    for (int n = 1; n <= deletes; ++n) ASSERT_TRUE(file->deleteModificationByName(shapeTitle(n * 8).c_str()));
    ASSERT_EQ(file->getNumberOfModifications(), static_cast<int>(records) - deletes);
    EXPECT_EQ(file->getModificationByName(shapeTitle(8).c_str()), nullptr);
    EXPECT_NE(file->getModificationByName(shapeTitle(7).c_str()), nullptr);
  });
  EXPECT_LT(growth, linearGrowthBound(kRecords / 4, kRecords));
}

// After deletes, look-ups, updates and appends by title still find the records where they are.
TEST(SettersCostWhatTheyChange, ModFileTitlesStayFoundAfterDeletes) {
  TempFolder folder;
  pv_modfile file(folder.write("mod_file", mod_test::manyModifications(40)).c_str(), nullptr, false, nullptr);
  ASSERT_TRUE(file.deleteModificationByName("shape 0000010 (k)"));
  ASSERT_TRUE(file.deleteModificationByNumber(0));
  EXPECT_FALSE(file.deleteModificationByName(shapeTitle(10).c_str()));
  for (int n = 1; n <= 40; ++n) {
    if (n == 10) continue;
    const halvorn::pv_modification* found = file.getModificationByName(shapeTitle(n).c_str());
    if (found == nullptr) {
      EXPECT_EQ(n, 1);  // the one deleted by number (the read sorts the records by title)
      continue;
    }
    EXPECT_EQ(found->getTitle(), shapeTitle(n));
  }
  halvorn::pv_modification copy(*file.getModificationByName(shapeTitle(3).c_str()));
  EXPECT_TRUE(file.updateModificationByName(shapeTitle(3).c_str(), copy));
  EXPECT_FALSE(file.appendModification(&copy));  // its title is there
  ASSERT_TRUE(file.deleteModificationByName(shapeTitle(3).c_str()));
  EXPECT_TRUE(file.appendModification(&copy));
  EXPECT_EQ(file.getModificationByNumber(file.getNumberOfModifications() - 1)->getTitle(), shapeTitle(3));
}

halvorn::pv_databaseoptions databaseNumber(int n) {
  halvorn::pv_databaseoptions database;
  database.setActive(n % 3 != 0);
  EXPECT_TRUE(database.setName(("DB_" + std::to_string(n)).c_str()));
  EXPECT_TRUE(database.setPath(("../sequence/db" + std::to_string(n) + "/db_*.fasta").c_str()));
  return database;
}

// The installer's loop: every database appended, then each updated once.
TEST(SettersCostWhatTheyChange, DatabasesAppendedAndUpdated) {
  constexpr int kDatabases = 2000;
  const double growth = costGrowth(kDatabases / 4, kDatabases, [&](std::size_t count) {
    halvorn::pv_databases section;
    for (int n = 0; n < static_cast<int>(count); ++n) {
      const halvorn::pv_databaseoptions database = databaseNumber(n);
      ASSERT_TRUE(section.appendDatabase(&database));
    }
    for (int n = 0; n < static_cast<int>(count); ++n) {
      halvorn::pv_databaseoptions database(*section.getDatabase(n));
      database.setNumberOfThreads(4);
      ASSERT_TRUE(section.updateDatabaseByNumber(n, database));
    }
    ASSERT_EQ(section.getNumberOfDatabases(), static_cast<int>(count));
    EXPECT_EQ(section.getDatabase(static_cast<int>(count) - 1)->getNumberOfThreads(), 4);
  });
  EXPECT_LT(growth, linearGrowthBound(kDatabases / 4, kDatabases));
}

// The read-back of one line still refuses what a read would take otherwise.
TEST(SettersCostWhatTheyChange, DatabasesStillRefuseALineThatReadsOtherwise) {
  halvorn::pv_databases section;
  halvorn::pv_databaseoptions unnamed;
  EXPECT_FALSE(section.appendDatabase(&unnamed));
  halvorn::pv_databaseoptions inactive = databaseNumber(3);
  ASSERT_FALSE(inactive.isActive());
  EXPECT_TRUE(section.appendDatabase(&inactive));
  EXPECT_FALSE(section.updateDatabaseByNumber(0, unnamed));
  EXPECT_EQ(section.getDatabase(0)->getName(), "DB_3");
  halvorn::pv_databaseoptions colon = databaseNumber(1);
  ASSERT_TRUE(colon.setName("IPI:human"));
  EXPECT_TRUE(section.updateDatabaseByNumber(0, colon));
  std::string text;
  section.writeSection(text);
  EXPECT_EQ(text, "Databases\n" + colon.getStringValue() + "\nend\n");
}

// A neutral loss a record cannot state (beyond 8000 either way; peptide losses 16000) makes
// the record's line malformed (1028) where it is read; losses within the range are taken.
TEST(NeutralLosses, OutsideThePhysicalRangeAreRefusedWhereRead) {
  const struct {
    const char* line;
    bool taken;
  } cases[] = {
      {"NeutralLoss:97.976896 97.9952", true},     {"NeutralLoss:0 0", true},
      {"NeutralLoss:-18.010565 -18.0153", true},   {"NeutralLoss:-3e9 -3e9", false},
      {"NeutralLoss:-8000.5 0", false},            {"NeutralLoss:8000.5 0", false},
      {"PepNeutralLoss:-16000.5 0", false},        {"ReqPepNeutralLoss:0 -2e10", false},
      {"PepNeutralLoss:-15999 -15999", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    TempFolder folder;
    const std::string text =
        std::string("Title:Phospho (ST)\nResidues:S 166.998359 167.0572\n") + c.line + "\n*\n";
    pv_modfile file(folder.write("mod_file", text).c_str(), nullptr, false, nullptr);
    EXPECT_EQ(file.isValid(), c.taken) << file.getLastErrorString();
    if (!c.taken) {
      EXPECT_EQ(mod_test::codesOf(file), std::vector<int>{1028});
    }
  }
}

// A fragment label shows the whole mass units lost for any loss, however large, without an
// undefined conversion (a loss of 3e9 gave -2147483648).
TEST(NeutralLosses, FragmentLabelsShowAnyLossAsWritten) {
  const struct {
    double loss;
    const char* suffix;
  } cases[] = {
      {97.976896, " -97"}, {-18.0106, " +18"}, {0.5, " +0"}, {-0.5, " +0"}, {0.0005, ""},
      {-3e9, " +3000000000"}, {3e9, " -3000000000"}, {1e30, " -1000000000000000019884624838656"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.loss);
    const std::string plain = halvorn::pv_fragment(13, 500.25, 0.0, 4, 1).getLabel();
    EXPECT_EQ(halvorn::pv_fragment(13, 500.25, c.loss, 4, 1).getLabel(), plain + c.suffix);
  }
}

}  // namespace
