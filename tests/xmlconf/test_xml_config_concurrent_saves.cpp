// Two objects that read one XML configuration file before either saved: the later save must
// not silently undo the earlier one's change. A save over a file that changed since it was
// read is refused (278 beside the file's own save error) and writes nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "quant_support.h"
#include "umod_support.h"
#include "xml/pv_quant_configfile.h"
#include "xml/pv_umod_configfile.h"
#include "xmlconf_support.h"

namespace {

using xmlconf_test::TempFolder;

const char* const kElements = "<umod:elem title=\"H\" full_name=\"Hydrogen\" avge_mass=\"1.00794\" mono_mass=\"1.007825035\"/>";
const char* const kAminoAcids = "<umod:aa title=\"A\" three_letter=\"Ala\" avge_mass=\"71.0779\" mono_mass=\"71.037114\"/>";
const char* const kBricks = "<umod:brick title=\"H\" avge_mass=\"1.0079\" mono_mass=\"1.007825\"/>";

void replaceFile(const TempFolder& folder, const std::string& path, const std::string& text) {
  const std::string temporary = folder.write("replacement", text);
  ASSERT_EQ(std::rename(temporary.c_str(), path.c_str()), 0);
}

template <class File>
void expectStaleSaveRefused(const TempFolder& folder, const std::string& path, const std::string& schema,
                            const std::string& othersText) {
  File stale(path.c_str(), schema.c_str(), nullptr);
  ASSERT_TRUE(stale.isValid()) << stale.getLastErrorString();
  replaceFile(folder, path, othersText);
  stale.save_file();
  EXPECT_TRUE(xmlconf_test::holds(xmlconf_test::codesOf(*stale.getErrorHandler()), 278))
      << xmlconf_test::shown(xmlconf_test::codesOf(*stale.getErrorHandler()));
  EXPECT_EQ(TempFolder::read(path), othersText);

  // Read again, the object saves, and saves again after its own save.
  File fresh(path.c_str(), schema.c_str(), nullptr);
  fresh.save_file();
  ASSERT_TRUE(fresh.isValid()) << fresh.getLastErrorString();
  fresh.save_file();
  EXPECT_TRUE(fresh.isValid()) << fresh.getLastErrorString();
}

TEST(XmlConfigConcurrentSaves, AQuantitationSaveOverAFileChangedSinceItWasReadIsRefused) {
  TempFolder folder;
  const std::string schema = folder.write("quantitation_1.xsd", TempFolder::read(quant_test::schemaSource()));
  const std::string path = folder.write("quantitation.xml", quant_test::fixture());
  expectStaleSaveRefused<halvorn::pv_quant_configfile>(
      folder, path, schema, quant_test::document(quant_test::reporterMethod() + quant_test::averageMethod()));
}

TEST(XmlConfigConcurrentSaves, AUnimodSaveOverAFileChangedSinceItWasReadIsRefused) {
  TempFolder folder;
  const std::string schema = umod_test::copySchema(folder);
  const std::string path = folder.write("unimod.xml", umod_test::document(kElements, "", kAminoAcids, kBricks));
  expectStaleSaveRefused<halvorn::pv_umod_configfile>(folder, path, schema,
                                                      umod_test::document(kElements, "", kAminoAcids, ""));
}

}  // namespace
