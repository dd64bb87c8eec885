// Hostile Unimod and quantitation files: a read that failed leaves the object unable to save
// over the user's file, also after its error list was cleared; deep nesting is refused
// without exhausting the stack; numbers that are not finite or beyond 32 bits are errors of
// their field. One table of files per kind.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/pv_config_file_errors.h"
#include "core/pv_errs.h"
#include "xml/pv_quant_configfile.h"
#include "xml/pv_umod_configfile.h"
#include "xml/pv_xml_dom_helper.h"
#include "quant_support.h"
#include "umod_support.h"
#include "xmlconf_support.h"

namespace {

using halvorn::PV_ERR_SAVE_NOT_READ_WHOLE;
using halvorn::pv_errors;
using halvorn::pv_quant_configfile;
using halvorn::pv_umod_configfile;
using xmlconf_test::codesOf;
using xmlconf_test::holds;
using xmlconf_test::shown;
using xmlconf_test::TempFolder;

// `levels` nested elements with text at the bottom.
std::string nested(const char* tag, int levels) {
  std::string text;
  text.reserve(static_cast<std::size_t>(levels) * (2 * std::strlen(tag) + 5) + 8);
  for (int i = 0; i < levels; ++i) text += std::string("<") + tag + ">";
  text += "deep";
  for (int i = 0; i < levels; ++i) text += std::string("</") + tag + ">";
  return text;
}

struct HostileXml {
  const char* name;
  std::string text;
  bool fromBuffer;  // read with read_buffer (else the file is read with the schema)
  int readError;    // the cause recorded by the read
};

// A file object of one kind: its reads, its save and the save failure code.
struct XmlKind {
  std::function<void(pv_errors&, const std::string& path, const std::string& schema)> readFile;
  std::function<void(pv_errors&, const std::string& text)> readBuffer;
  std::function<void(pv_errors&, const std::string& path)> save;
  std::function<std::unique_ptr<pv_errors>()> make;
  std::string (*copySchema)(const TempFolder&);
  int loadFailure;
  int saveFailure;
  std::string good;  // a valid file of the kind
};

// Each case: the read records its cause and the kind's load failure; once the program has
// cleared the error list, the save is still refused (266 and the save failure) and the file
// on disk (the hostile file itself, or the user's good file for a buffer) stays as it is.
void expectHostileXml(const std::vector<HostileXml>& cases, const XmlKind& kind) {
  for (const HostileXml& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string schema = kind.copySchema(folder);
    const std::string path = folder.write("config.xml", c.fromBuffer ? kind.good : c.text);
    std::unique_ptr<pv_errors> file = kind.make();
    if (c.fromBuffer) {
      kind.readBuffer(*file, c.text);
    } else {
      kind.readFile(*file, path, schema);
    }
    const std::vector<int> readCodes = codesOf(*file->getErrorHandler());
    EXPECT_TRUE(holds(readCodes, c.readError)) << shown(readCodes);
    EXPECT_EQ(file->getLastError(), kind.loadFailure) << shown(readCodes);

    file->clearAllErrors();
    kind.save(*file, path);
    const std::vector<int> saveCodes = codesOf(*file->getErrorHandler());
    EXPECT_EQ(saveCodes, (std::vector<int>{PV_ERR_SAVE_NOT_READ_WHOLE, kind.saveFailure}));
    EXPECT_EQ(TempFolder::read(path), c.fromBuffer ? kind.good : c.text);
  }
}

// A proxy's error page, well-formed XHTML, as a server's reply or a results file's section
// may bring it in place of the file.
const char* const kHtmlPage =
    "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>502 Bad Gateway</title></head>"
    "<body><h1>Bad Gateway</h1><p>The proxy server received an invalid response.</p></body></html>";

// ---- Unimod ----

const char* const kElements =
    "<umod:elem title=\"H\" full_name=\"Hydrogen\" avge_mass=\"1.00794\" mono_mass=\"1.007825035\"/>"
    "<umod:elem title=\"O\" full_name=\"Oxygen\" avge_mass=\"15.9994\" mono_mass=\"15.99491463\"/>";
const char* const kModifications =
    "<umod:mod title=\"Oxidation\" full_name=\"Oxidation\">"
    "<umod:specificity hidden=\"0\" site=\"M\" position=\"Anywhere\" classification=\"Post-translational\" "
    "spec_group=\"1\"/><umod:delta composition=\"O\" avge_mass=\"15.9994\" mono_mass=\"15.994915\">"
    "<umod:element symbol=\"O\" number=\"1\"/></umod:delta></umod:mod>";
const char* const kAminoAcids =
    "<umod:aa title=\"G\" three_letter=\"Gly\" full_name=\"Glycine\" avge_mass=\"57.0513\" mono_mass=\"57.021464\">"
    "<umod:element symbol=\"H\" number=\"3\"/></umod:aa>";

std::string unimodWith(const std::string& elements, const std::string& aminoAcids) {
  return umod_test::document(elements.c_str(), kModifications, aminoAcids.c_str(), "");
}

pv_umod_configfile& asUnimod(pv_errors& file) { return static_cast<pv_umod_configfile&>(file); }

const XmlKind kUnimod{
    [](pv_errors& file, const std::string& path, const std::string& schema) {
      asUnimod(file).setFileName(path.c_str());
      asUnimod(file).setSchemaFileName(schema.c_str());
      asUnimod(file).read_file();
    },
    [](pv_errors& file, const std::string& text) { asUnimod(file).read_buffer(text.c_str()); },
    [](pv_errors& file, const std::string& path) {
      asUnimod(file).setFileName(path.c_str());
      asUnimod(file).save_file();
    },
    [] { return std::unique_ptr<pv_errors>(new pv_umod_configfile); },
    umod_test::copySchema,
    5376,
    5377,
    unimodWith(kElements, kAminoAcids)};

TEST(HostileXmlFiles, Unimod) {
  const std::string good = kUnimod.good;
  expectHostileXml(
      {
          {"not well-formed", good.substr(0, good.size() / 2), false, 2049},
          {"container missing", umod_test::document(kElements, kModifications, kAminoAcids, nullptr), false, 2049},
          // Inside the text of a cross-reference, whose text content is read.
          {"a million nested elements",
           umod_test::document(kElements,
                               ("<umod:mod title=\"Deep\" full_name=\"Deep\"><umod:xref><umod:text>" + nested("x", 1000000) +
                                "</umod:text><umod:source>Other</umod:source></umod:xref></umod:mod>")
                                   .c_str(),
                               kAminoAcids, ""),
           true, 2049},
          {"a hundred thousand nested elements, read with the schema",
           unimodWith(std::string(kElements) + nested("umod:elem", 100000), kAminoAcids), false, 2049},
          {"INF element mass",
           unimodWith("<umod:elem title=\"H\" full_name=\"Hydrogen\" avge_mass=\"1.00794\" mono_mass=\"INF\"/>",
                      kAminoAcids),
           true, 2053},
          {"NaN element mass",
           unimodWith("<umod:elem title=\"H\" full_name=\"Hydrogen\" avge_mass=\"nan\" mono_mass=\"1.0\"/>", kAminoAcids),
           true, 2053},
          {"1e400 amino acid mass",
           unimodWith(kElements, "<umod:aa title=\"G\" three_letter=\"Gly\" avge_mass=\"57.0513\" mono_mass=\"1e400\"/>"),
           true, 2053},
          {"number above 2^31-1",
           unimodWith(kElements, "<umod:aa title=\"G\" three_letter=\"Gly\" avge_mass=\"57.0513\" mono_mass=\"57.02\">"
                                 "<umod:element symbol=\"H\" number=\"2147483648\"/></umod:aa>"),
           true, 2053},
          // Not a Unimod document: nothing in it may stand for an empty file.
          {"an HTML page as text", kHtmlPage, true, 2055},
          {"containers of another prefix as text",
           "<umod:unimod xmlns:umod=\"" + std::string(umod_test::kNamespace) + "\"><u:elements xmlns:u=\"" +
               umod_test::kNamespace + "\"/></umod:unimod>",
           true, 2055},
      },
      kUnimod);
}

TEST(HostileXmlFiles, UnimodIntegerBoundsStillRead) {
  pv_umod_configfile file;
  file.read_buffer(unimodWith(kElements, "<umod:aa title=\"G\" three_letter=\"Gly\" avge_mass=\"1\" mono_mass=\"1\">"
                                         "<umod:element symbol=\"H\" number=\"2147483647\"/>"
                                         "<umod:element symbol=\"O\" number=\"-2147483648\"/></umod:aa>")
                       .c_str());
  ASSERT_TRUE(file.isValid()) << shown(codesOf(*file.getErrorHandler()));
  const halvorn::pv_umod_aminoacid* acid = file.getAminoAcidByNumber(0);
  EXPECT_EQ(acid->getElemRef(0)->getNumber(), 2147483647);
  EXPECT_EQ(acid->getElemRef(1)->getNumber(), -2147483647 - 1);
}

// A whole read, or defaultValues, allows the save again.
TEST(HostileXmlFiles, UnimodSavesAgainAfterAWholeReadOrReset) {
  TempFolder folder;
  const std::string schema = umod_test::copySchema(folder);
  const std::string path = folder.write("unimod_2.xml", "<umod:unimod");
  pv_umod_configfile file(path.c_str(), schema.c_str(), nullptr);
  file.clearAllErrors();
  file.save_file();
  EXPECT_EQ(file.getLastError(), 5377);
  EXPECT_EQ(TempFolder::read(path), "<umod:unimod");

  // A copy holds what the failed read left, so it refuses as well.
  pv_umod_configfile copy(file);
  copy.save_file();
  EXPECT_TRUE(holds(codesOf(*copy.getErrorHandler()), PV_ERR_SAVE_NOT_READ_WHOLE));

  file.clearAllErrors();
  file.read_buffer(kUnimod.good.c_str());
  ASSERT_TRUE(file.isValid());
  file.save_file();
  EXPECT_TRUE(file.isValid()) << shown(codesOf(*file.getErrorHandler()));
  EXPECT_EQ(file.getNumberOfElements(), 2);

  pv_umod_configfile reset(folder.file("absent.xml").c_str(), schema.c_str(), nullptr);
  reset.clearAllErrors();
  reset.defaultValues();
  reset.setFileName(folder.file("fresh.xml").c_str());
  reset.setSchemaFileName(schema.c_str());
  reset.save_file();
  EXPECT_TRUE(reset.isValid()) << shown(codesOf(*reset.getErrorHandler()));
}

// ---- quantitation ----

pv_quant_configfile& asQuant(pv_errors& file) { return static_cast<pv_quant_configfile&>(file); }

std::string copyQuantSchema(const TempFolder& folder) {
  return folder.write("quantitation_1.xsd", TempFolder::read(quant_test::schemaSource()));
}

const XmlKind kQuantitation{
    [](pv_errors& file, const std::string& path, const std::string& schema) {
      asQuant(file).setFileName(path.c_str());
      asQuant(file).setSchemaFileName(schema.c_str());
      asQuant(file).read_file();
    },
    [](pv_errors& file, const std::string& text) { asQuant(file).read_buffer(text.c_str()); },
    [](pv_errors& file, const std::string& path) {
      asQuant(file).setFileName(path.c_str());
      asQuant(file).save_file();
    },
    [] { return std::unique_ptr<pv_errors>(new pv_quant_configfile); },
    copyQuantSchema,
    5120,
    5121,
    quant_test::fixture()};

TEST(HostileXmlFiles, Quantitation) {
  const std::string good = kQuantitation.good;
  expectHostileXml(
      {
          {"not well-formed", good.substr(0, good.size() / 2), false, 2049},
          // Inside an exclusion, whose text content is read.
          {"a million nested elements",
           quant_test::document("<method name=\"Deep\"><exclusion>" + nested("x", 1000000) + "</exclusion></method>"),
           true, 2049},
          {"nested elements in a method, read with the schema",
           quant_test::document("<method name=\"Deep\">" + nested("exclusion", 100000) + "</method>"), false, 2049},
          {"min_num_peptides above 2^31-1",
           quant_test::document("<method name=\"Big\" min_num_peptides=\"2147483648\"/>"), true, 2053},
          {"min_num_peptides far above 2^31-1",
           quant_test::document("<method name=\"Big\" min_num_peptides=\"99999999999999999999\"/>"), true, 2053},
          // Not a quantitation document, or none whose methods this reader knows: nothing in it
          // may stand for an empty file.
          {"an HTML page as text", kHtmlPage, true, 2055},
          {"methods of another namespace as text",
           quant_test::document("<x:method xmlns:x=\"urn:other\" name=\"A\"/>"), true, 2055},
          {"a root of another kind without children as text", "<html/>", true, 2055},
      },
      kQuantitation);
}

// ---- the document helper ----

// Text content is gathered without recursion, in document order, through every level that the
// parser accepts (256); one level more is refused as a parse error.
TEST(HostileXmlFiles, DeepTextIsGatheredAndDeeperNestingRefused) {
  const std::string deepest = "<r>a<!-- no text --><?pi no text?>" + nested("n", 255) + "<![CDATA[<z>]]><e/>!</r>";
  halvorn::pv_errs errs;
  halvorn::pv_xml_dom_helper helper(&errs);
  ASSERT_TRUE(helper.parseBuffer("deep.xml", deepest.c_str(), static_cast<int>(deepest.size())))
      << errs.getLastErrorString();
  EXPECT_EQ(helper.getText(helper.getRootElement()), "adeep<z>!");

  const std::string deeper = "<r>" + nested("n", 256) + "</r>";
  EXPECT_FALSE(helper.parseBuffer("deeper.xml", deeper.c_str(), static_cast<int>(deeper.size())));
  EXPECT_EQ(errs.getLastError(), 2049);
  EXPECT_NE(errs.getLastErrorString().find("nested deeper than 256 levels"), std::string::npos)
      << errs.getLastErrorString();
}

}  // namespace
