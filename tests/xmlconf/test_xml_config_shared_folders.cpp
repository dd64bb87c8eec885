// An XML configuration file in a folder that another account may write: a link that account
// planted at the file's name is never followed by root's save, which is refused (272 naming
// the path) with nothing written or made at the link's target; an operator's own link is
// followed, and its lock stays beside the name given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../parser/shared_folders.h"
#include "quant_support.h"
#include "umod_support.h"
#include "xml/pv_quant_configfile.h"
#include "xml/pv_umod_configfile.h"
#include "xmlconf_support.h"

namespace {

using halvorn_test::asOtherAccount;
using halvorn_test::namesIn;
using halvorn_test::placeLink;
using halvorn_test::TempFolder;

const char* const kElements = "<umod:elem title=\"H\" full_name=\"Hydrogen\" avge_mass=\"1.00794\" mono_mass=\"1.007825035\"/>";
const char* const kAminoAcids = "<umod:aa title=\"A\" three_letter=\"Ala\" avge_mass=\"71.0779\" mono_mass=\"71.037114\"/>";

class XmlConfigSharedFolders : public halvorn_test::SharedFolders {
 public:
  // Reads `name` below the shared folders as a file of kind File with the schema `schema`,
  // saves it, and gives the codes of its error list.
  template <class File>
  std::vector<int> readAndSave(const std::string& name, const std::string& schema) {
    File file(path(name).c_str(), schema.c_str(), nullptr);
    file.save_file();
    return xmlconf_test::codesOf(*file.getErrorHandler());
  }
};

TEST_F(XmlConfigSharedFolders, ALinkOfAnotherAccountAtTheNameIsNeverSavedThrough) {
  const std::string umodSchema = path("operator/unimod_2.xsd");
  write("operator/unimod_2.xsd", TempFolder::read(umod_test::schemaSource()), 0644);
  const std::string quantSchema = path("operator/quantitation_1.xsd");
  write("operator/quantitation_1.xsd", TempFolder::read(quant_test::schemaSource()), 0644);
  const struct {
    const char* name;
    std::string text;
    std::function<std::vector<int>(XmlConfigSharedFolders&, const std::string&)> save;
  } kinds[] = {
      {"unimod.xml", umod_test::document(kElements, "", kAminoAcids, ""),
       [&](XmlConfigSharedFolders& f, const std::string& n) {
         return f.readAndSave<halvorn::pv_umod_configfile>(n, umodSchema);
       }},
      {"quantitation.xml", quant_test::fixture(),
       [&](XmlConfigSharedFolders& f, const std::string& n) {
         return f.readAndSave<halvorn::pv_quant_configfile>(n, quantSchema);
       }},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    const std::string name = std::string("config/") + kind.name;
    write("root_only/target", kind.text, 0600);
    ASSERT_TRUE(asOtherAccount([&] { return placeLink("../root_only/target", path(name)); }));
    const std::vector<int> codes = kind.save(*this, name);
    EXPECT_TRUE(xmlconf_test::holds(codes, 272)) << xmlconf_test::shown(codes);
    EXPECT_EQ(read("root_only/target"), kind.text);
    EXPECT_EQ(namesIn(path("root_only")), std::vector<std::string>{"target"});

    // Root's own link into root's folder is followed; the lock is made beside the file it leads
    // to (one file, one lock, whatever name reaches it), never beside the link.
    write(std::string("operator/") + kind.name, kind.text, 0644);
    ASSERT_TRUE(placeLink(std::string("../operator/") + kind.name, path(name)));
    const std::vector<int> own = kind.save(*this, name);
    EXPECT_FALSE(xmlconf_test::holds(own, 272)) << xmlconf_test::shown(own);
    EXPECT_FALSE(std::filesystem::exists(path(name + ".lock")));
    EXPECT_TRUE(std::filesystem::exists(path(std::string("operator/") + kind.name + ".lock")));
  }
}

}  // namespace
