// Changes of the Databases and Processor sections cost what they change, told by the steps the
// sections count (databases, blocks and lines visited or moved), never by a clock: ten times the
// databases take at most ten times the work. Clearing a Processor section's database bindings
// passes over its lines once; deleting every database from the front of the Databases section
// costs the same per delete at any size, and every comment stays in the file.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>

#include "parvex_dat_fixture.h"
#include "config/pv_databases.h"
#include "config/pv_dbprocessors.h"
#include "config/pv_processoroptions.h"

namespace {

using halvorn_test::TempFolder;

constexpr std::size_t kSmall = 2000;
constexpr std::size_t kLarge = 20000;

// The work of `run` at kLarge over that at kSmall must stay within the ratio of the sizes.
void expectLinear(const std::function<std::size_t(std::size_t)>& run) {
  const std::size_t small = run(kSmall);
  const std::size_t large = run(kLarge);
  ASSERT_GT(small, 0u);
  EXPECT_LE(large, small * (kLarge / kSmall)) << "work " << small << " at " << kSmall << ", " << large << " at "
                                               << kLarge;
}

TEST(ChangesCountedInWork, ClearingProcessorBindings) {
  expectLinear([](std::size_t count) {
    halvorn::pv_processoroptions processors;
    processors.appendProcessor(0);
    processors.appendProcessor(1);
    for (std::size_t i = 0; i < count; ++i) {
      halvorn::pv_dbprocessors binding;
      binding.setName(("DB_" + std::to_string(i)).c_str());
      binding.appendThreadProcessorID(static_cast<int>(i % 2));
      EXPECT_TRUE(processors.appendDatabase(&binding));
    }
    const std::size_t before = processors.workDone();
    processors.clearDatabases();
    EXPECT_EQ(processors.getNumberOfDatabases(), 0);
    EXPECT_EQ(processors.getNumberOfProperties(), 1);
    EXPECT_EQ(processors.getPropValStringByName("ProcessorSet"), "0,1");
    return processors.workDone() - before;
  });
}

TEST(ChangesCountedInWork, DeletingEveryDatabaseFromTheFront) {
  expectLinear([](std::size_t count) {
    std::string text = "Databases\n";
    for (std::size_t i = 0; i < count; ++i) {
      text += "# note " + std::to_string(i) + "\n";
      text += "DB_" + std::to_string(i) + " ../seq/db" + std::to_string(i) + ".fasta AA 1234 32 1 1 4 0 0 3 3 3\n";
    }
    text += "# after the last\nend\nPARSE\nRULE_3\t\">\\(.*\\)\"\nend\n";
    TempFolder folder;
    auto file = halvorn_test::readDatText(folder, text);
    halvorn::pv_databases section(*file->getDatabases());
    EXPECT_EQ(section.getNumberOfDatabases(), static_cast<int>(count));
    const std::size_t before = section.workDone();
    while (section.getNumberOfDatabases() > 0) EXPECT_TRUE(section.deleteDatabaseByNumber(0));
    const std::size_t work = section.workDone() - before;
    // Every note is still there, in order, after the header.
    std::string saved;
    section.writeSection(saved);
    std::size_t at = 0;
    for (std::size_t i = 0; i < count; i += count / 10) {
      at = saved.find("# note " + std::to_string(i) + "\n", at);
      EXPECT_NE(at, std::string::npos) << i;
    }
    EXPECT_NE(saved.find("# after the last\nend\n"), std::string::npos);
    return work;
  });
}

}  // namespace
