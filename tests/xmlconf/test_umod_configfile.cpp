// The Unimod configuration file: containers, saving, sticky errors, the remote read and the
// public Unimod file.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "../peers/peer_process.h"
#include "core/pv_connection_settings.h"
#include "xml/pv_umod_configfile.h"
#include "xml/pv_xml_text.h"
#include "umod_support.h"
#include "xmlconf_support.h"

using halvorn::pv_connection_settings;
using halvorn::pv_umod_configfile;
using xmlconf_test::TempFolder;

namespace {

// The mono mass has nine decimals, more than the six written for amino acids and bricks. Element
// masses must come back digit for digit, so this entry would show any rounding applied to them.
const char* const kElements = "<umod:elem title=\"H\" full_name=\"Hydrogen\" avge_mass=\"1.00794\" mono_mass=\"1.007825035\"/>";
// The bytes E2 80 93 are an en dash in UTF-8, so the cross reference text also checks that
// non-ASCII characters survive a round trip. The empty url element covers a child without text.
const char* const kModifications =
    "<umod:mod title=\"Phospho\" full_name=\"Phosphorylation\" approved=\"1\">"
    "<umod:specificity site=\"S\" position=\"Anywhere\" hidden=\"0\" spec_group=\"1\" classification=\"Post-translational\"/>"
    "<umod:delta composition=\"H O(3) P\" avge_mass=\"79.9663\" mono_mass=\"79.966331\">"
    "<umod:element symbol=\"H\" number=\"1\"/></umod:delta>"
    "<umod:xref><umod:text>Mass \xE2\x80\x93 spec</umod:text><umod:source>Other</umod:source><umod:url/></umod:xref>"
    "</umod:mod>";
const char* const kAminoAcids = "<umod:aa title=\"A\" three_letter=\"Ala\" avge_mass=\"71.0779\" mono_mass=\"71.037114\"/>";
const char* const kBricks = "<umod:brick title=\"H\" avge_mass=\"1.0079\" mono_mass=\"1.007825\"/>";

bool publicFileMissing() { return !std::filesystem::exists(umod_test::kPublicFile); }

// Switches the proxy off so that a request goes straight to the local test peer. The session ends
// up as the sessionID parameter of the request, which the server test looks for in the peer's log.
pv_connection_settings direct(const std::string& session) {
  pv_connection_settings settings;
  settings.setProxyServerType(pv_connection_settings::PROXY_TYPE_NO_PROXY);
  settings.setSessionID(session);
  settings.setConnectionTimeout(10);
  return settings;
}

// Formats the value and scans the text back, which gives the very double a reader gets from a
// written file. With "%.4f", 12.345678 becomes the text 12.3457 and then the double nearest to
// that, so results can be compared with EXPECT_EQ instead of a tolerance.
double rounded(double value, const char* format) {
  double back = 0.0;
  halvorn::pv_xml_text::scanDouble(halvorn::pv_xml_text::formatDouble(value, format), back);
  return back;
}

// The order of the arguments matters: a is the object before saving and gets rounded here, b is
// the one read back and is taken as it is. Mono masses are written with six decimals and average
// masses with four, so the two formats must follow those of the writer.
template <class T>
void expectSameMasses(const T* a, const T* b, const std::string& what) {
  EXPECT_EQ(b->haveMonoMass(), a->haveMonoMass()) << what;
  EXPECT_EQ(b->getMonoMass(), rounded(a->getMonoMass(), "%.6f")) << what;
  EXPECT_EQ(b->getAvgeMass(), rounded(a->getAvgeMass(), "%.4f")) << what;
}

// The lists of two file objects hold the same entries, masses after the written rounding.
void expectSameLists(const pv_umod_configfile& a, const pv_umod_configfile& b) {
  // The counts are asserted first because the loops below use the indices of a on b. A failing
  // ASSERT in this void helper leaves the helper, not the calling test, which goes on with its
  // next statement.
  ASSERT_EQ(b.getNumberOfElements(), a.getNumberOfElements());
  ASSERT_EQ(b.getNumberOfModifications(), a.getNumberOfModifications());
  ASSERT_EQ(b.getNumberOfAminoAcids(), a.getNumberOfAminoAcids());
  ASSERT_EQ(b.getNumberOfModBricks(), a.getNumberOfModBricks());
  for (int i = 0; i < a.getNumberOfElements(); ++i) {
    EXPECT_EQ(b.getElementByNumber(i)->getTitle(), a.getElementByNumber(i)->getTitle());
    // Element masses are kept as text, so they are compared without rounding, unlike the numeric
    // masses of the other lists.
    EXPECT_EQ(b.getElementByNumber(i)->getAvgeMass(), a.getElementByNumber(i)->getAvgeMass());
    EXPECT_EQ(b.getElementByNumber(i)->getMonoMass(), a.getElementByNumber(i)->getMonoMass());
  }
  for (int i = 0; i < a.getNumberOfAminoAcids(); ++i) {
    EXPECT_EQ(b.getAminoAcidByNumber(i)->getTitle(), a.getAminoAcidByNumber(i)->getTitle());
    expectSameMasses(a.getAminoAcidByNumber(i), b.getAminoAcidByNumber(i), a.getAminoAcidByNumber(i)->getTitle());
  }
  for (int i = 0; i < a.getNumberOfModBricks(); ++i) {
    expectSameMasses(a.getModBrickByNumber(i), b.getModBrickByNumber(i), a.getModBrickByNumber(i)->getTitle());
  }
  for (int i = 0; i < a.getNumberOfModifications(); ++i) {
    const halvorn::pv_umod_modification* x = a.getModificationByNumber(i);
    const halvorn::pv_umod_modification* y = b.getModificationByNumber(i);
    const std::string title = x->getTitle();
    // Entries are paired by index. A differing title ends the comparison here, since each later
    // check would compare unrelated modifications.
    ASSERT_EQ(y->getTitle(), title);
    EXPECT_EQ(y->getFullName(), x->getFullName()) << title;
    EXPECT_EQ(y->isApproved(), x->isApproved()) << title;
    EXPECT_EQ(y->getNumberOfAltNames(), x->getNumberOfAltNames()) << title;
    // The presence of a delta must agree before it is used, because getDelta returns a null
    // pointer when there is none.
    ASSERT_EQ(y->haveDelta(), x->haveDelta()) << title;
    if (x->haveDelta()) expectSameMasses(x->getDelta(), y->getDelta(), title);
    ASSERT_EQ(y->getNumberOfXrefs(), x->getNumberOfXrefs()) << title;
    for (int k = 0; k < x->getNumberOfXrefs(); ++k) EXPECT_EQ(y->getXref(k)->getText(), x->getXref(k)->getText());
    ASSERT_EQ(y->getNumberOfSpecificities(), x->getNumberOfSpecificities()) << title;
    for (int s = 0; s < x->getNumberOfSpecificities(); ++s) {
      const halvorn::pv_umod_specificity* p = x->getSpecificity(s);
      const halvorn::pv_umod_specificity* q = y->getSpecificity(s);
      EXPECT_EQ(q->getSite(), p->getSite()) << title;
      EXPECT_EQ(q->getPosition(), p->getPosition()) << title;
      EXPECT_EQ(q->getClassification(), p->getClassification()) << title;
      EXPECT_EQ(q->getSpecGroup(), p->getSpecGroup()) << title;
      EXPECT_EQ(q->isHidden(), p->isHidden()) << title;
      // Asserted rather than expected, so that the loop below cannot ask q for a loss it does not
      // have.
      ASSERT_EQ(q->getNumberOfNeutralLosses(), p->getNumberOfNeutralLosses()) << title;
      for (int n = 0; n < p->getNumberOfNeutralLosses(); ++n) {
        // The explicit template argument compares the losses as plain compositions, which covers
        // their masses. The flag is not part of that comparison and is checked separately.
        expectSameMasses<halvorn::pv_umod_composition>(p->getNeutralLoss(n), q->getNeutralLoss(n), title);
        EXPECT_EQ(q->getNeutralLoss(n)->isFlag(), p->getNeutralLoss(n)->isFlag()) << title;
      }
    }
  }
}

// One entry in each of the four containers, which is enough for a read from a file. Tests also
// compare files on disk with this text byte by byte, so it must be the same on each call.
std::string smallDocument() { return umod_test::document(kElements, kModifications, kAminoAcids, kBricks); }

}  // namespace

TEST(UmodConfigFile, APublicFileReadsValidatesAndSurvivesSaveAndRead) {
  // GTEST_SKIP returns from the test body, so nothing below runs without the installed file.
  if (publicFileMissing()) GTEST_SKIP() << "the public Unimod file of openms-common is not installed";
  TempFolder folder;
  const std::string schema = umod_test::copySchema(folder);
  pv_umod_configfile file(umod_test::kPublicFile, schema.c_str(), nullptr);
  ASSERT_TRUE(file.isValid()) << file.getLastErrorString();
  // These counts belong to the installed public file. An edition with more or fewer entries needs
  // new numbers here.
  EXPECT_EQ(file.getNumberOfElements(), 39);
  EXPECT_EQ(file.getNumberOfModifications(), 1505);
  EXPECT_EQ(file.getNumberOfAminoAcids(), 24);
  EXPECT_EQ(file.getNumberOfModBricks(), 55);

  // The copy takes over the lists and starts with an empty error list. Renaming the copy leaves
  // the original object pointing at the public file, so the save below goes to the temporary
  // folder.
  pv_umod_configfile saved(file);
  EXPECT_EQ(saved.getLastError(), 0);
  // The space in the name takes such a path through saving, reading and the xmllint call.
  const std::string copy = folder.file("saved unimod.xml");
  saved.setFileName(copy.c_str());
  saved.save_file();
  ASSERT_TRUE(saved.isValid()) << saved.getLastErrorString();
  // The saved text must be free of record_id, whatever attributes the source file carried.
  EXPECT_EQ(TempFolder::read(copy).find("record_id"), std::string::npos);

  pv_umod_configfile again(copy.c_str(), schema.c_str(), nullptr);
  ASSERT_TRUE(again.isValid()) << again.getLastErrorString();
  expectSameLists(file, again);

  // This skip comes last so that the round trip above has already been checked. What follows asks
  // a second validator, independent of the class, about both the source and the saved copy.
  if (!xmlconf_test::haveXmllint()) GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
  EXPECT_EQ(xmlconf_test::xmllintProblems(folder, umod_test::kPublicFile, schema), "");
  EXPECT_EQ(xmlconf_test::xmllintProblems(folder, copy, schema), "");
}

TEST(UmodConfigFile, MassesOfThePublicFileAreReproducedFromItsElements) {
  if (publicFileMissing()) GTEST_SKIP() << "the public Unimod file of openms-common is not installed";
  TempFolder folder;
  pv_umod_configfile file(umod_test::kPublicFile, umod_test::copySchema(folder).c_str(), nullptr);
  ASSERT_TRUE(file.isValid()) << file.getLastErrorString();
  // updateMasses overwrites the masses in place, so the stated values are set aside first, in list
  // order, and matched by index afterwards.
  std::vector<std::pair<double, double>> stated;
  for (int i = 0; i < file.getNumberOfAminoAcids(); ++i) {
    stated.emplace_back(file.getAminoAcidByNumber(i)->getMonoMass(), file.getAminoAcidByNumber(i)->getAvgeMass());
  }
  file.updateMasses();
  for (int i = 0; i < file.getNumberOfAminoAcids(); ++i) {
    const halvorn::pv_umod_aminoacid* aa = file.getAminoAcidByNumber(i);
    // The tolerances correspond to the last written decimal of each kind: six decimals for mono
    // masses, four for average masses.
    EXPECT_NEAR(aa->getMonoMass(), stated[i].first, 1e-6) << aa->getTitle();
    EXPECT_NEAR(aa->getAvgeMass(), stated[i].second, 1e-4) << aa->getTitle();
  }
  const std::string text = file.save_buffer();
  // Looks at the written form after the recalculation. The string also fixes the attribute order
  // mono_mass, three_letter, title, which differs from the order used in kAminoAcids.
  EXPECT_NE(text.find("mono_mass=\"71.037114\" three_letter=\"Ala\" title=\"A\""), std::string::npos);
}

TEST(UmodConfigFile, ModFileNamesOfThePublicPhospho) {
  if (publicFileMissing()) GTEST_SKIP() << "the public Unimod file of openms-common is not installed";
  TempFolder folder;
  pv_umod_configfile file(umod_test::kPublicFile, umod_test::copySchema(folder).c_str(), nullptr);
  const int phospho = file.findModification("Phospho");
  // findModification gives -1 when the title is not found. The assertion therefore also catches a
  // failed read, before the index is used.
  ASSERT_GE(phospho, 0);
  const halvorn::pv_umod_modification* mod = file.getModificationByNumber(phospho);
  // Flag 1 selects by the visible specificities, while ~0u sets each selection bit and so brings
  // in the hidden ones too. Sites of one group share a name, as S and T do in "Phospho (ST)", and
  // Y in a group of its own gets a separate one.
  EXPECT_EQ(mod->getModFileList(1), (std::vector<std::string>{"Phospho (ST)", "Phospho (Y)"}));
  EXPECT_EQ(mod->getModFileList(~0u),
            (std::vector<std::string>{"Phospho (C)", "Phospho (D)", "Phospho (E)", "Phospho (H)", "Phospho (K)",
                                      "Phospho (R)", "Phospho (ST)", "Phospho (Y)"}));
  // The result is the index of the modification that owns the name. The bare title is not such a
  // name and gives -1.
  EXPECT_EQ(file.findModFileName("Phospho (ST)"), phospho);
  EXPECT_EQ(file.findModFileName("Phospho"), -1);
  // findSpecGroup depends on the order of the sites: "(TS)" gives group 1 and "(ST)" gives -1,
  // although the name list above spells it "(ST)".
  EXPECT_EQ(mod->findSpecGroup("Phospho (TS)"), 1);
  EXPECT_EQ(mod->findSpecGroup("Phospho (ST)"), -1);
}

TEST(UmodConfigFile, AFileNeedsEveryContainerWhileATextMayLeaveThemOut) {
  TempFolder folder;
  const std::string schema = umod_test::copySchema(folder);
  const std::string withoutBricks = umod_test::document(kElements, kModifications, kAminoAcids, nullptr);
  const std::string path = folder.write("nobricks.xml", withoutBricks);
  pv_umod_configfile fromFile(path.c_str(), schema.c_str(), nullptr);
  // The constructor reads at once, and the file lacks the mod_bricks container. The read ends with
  // 5376 and leaves the lists empty instead of keeping the containers that were present.
  EXPECT_EQ(fromFile.getLastError(), 5376);
  EXPECT_EQ(fromFile.getNumberOfElements() + fromFile.getNumberOfModifications(), 0);

  pv_umod_configfile fromText;
  fromText.read_buffer(withoutBricks.c_str());
  ASSERT_TRUE(fromText.isValid()) << fromText.getLastErrorString();
  EXPECT_EQ(fromText.getNumberOfModifications(), 1);
  EXPECT_EQ(fromText.getNumberOfModBricks(), 0);
  // save_buffer writes the fixed name unimod_2.xsd next to the namespace, whatever schema file is
  // set. The name other.xsd is there to show that.
  fromText.setSchemaFileName("other.xsd");
  const std::string text = fromText.save_buffer();
  EXPECT_EQ(text.find("umod:mod_bricks"), std::string::npos);
  EXPECT_NE(text.find(std::string(umod_test::kNamespace) + " unimod_2.xsd\""), std::string::npos) << text;

  const std::string saved = folder.file("saved.xml");
  fromText.setFileName(saved.c_str());
  // The made-up schema name has to be replaced by the real path before save_file, which validates
  // the document before it replaces a file.
  fromText.setSchemaFileName(schema.c_str());
  fromText.save_file();
  ASSERT_TRUE(fromText.isValid()) << fromText.getLastErrorString();
  // save_file writes an empty mod_bricks element where save_buffer left the container out. Without
  // it the strict read from a file just below would fail.
  EXPECT_NE(TempFolder::read(saved).find("<umod:mod_bricks/>"), std::string::npos);
  pv_umod_configfile back(saved.c_str(), schema.c_str(), nullptr);
  EXPECT_TRUE(back.isValid()) << back.getLastErrorString();
  expectSameLists(fromText, back);

  pv_umod_configfile unnamed;
  // An empty name falls back to unimod_2.xml. The read then expects no file of that name in the
  // working directory, so running the test where one exists would change the outcome.
  unnamed.setFileName("");
  unnamed.read_file();
  EXPECT_EQ(unnamed.getFileName(), "unimod_2.xml");
  EXPECT_EQ(unnamed.getLastErrorString(), "Failed to load unimod xml file: unimod_2.xml");
  // Copying keeps the file name but not the errors, so the copy of a failed object starts at error
  // 0.
  pv_umod_configfile copied(unnamed);
  EXPECT_EQ(copied.getLastError(), 0);
  EXPECT_EQ(copied.getFileName(), "unimod_2.xml");
}

TEST(UmodConfigFile, AnInvalidDocumentIsNotSavedAndTheOldFileStays) {
  TempFolder folder;
  const std::string schema = umod_test::copySchema(folder);
  const std::string target = folder.write("unimod_2.xml", smallDocument());
  pv_umod_configfile file(target.c_str(), schema.c_str(), nullptr);
  ASSERT_TRUE(file.isValid()) << file.getLastErrorString();
  EXPECT_EQ(file.validateDocument(), "");
  // A modification without a title breaks the schema, though appendModification accepts it.
  halvorn::pv_umod_modification untitled;
  file.appendModification(&untitled);
  // validateDocument returns the problems as text and does not add them to the error list. The
  // error code is still 0 afterwards, so the save below is stopped by its own validation and not
  // by an earlier error.
  EXPECT_NE(file.validateDocument(), "");
  EXPECT_EQ(file.getLastError(), 0);
  file.save_file();
  const std::vector<int> codes = xmlconf_test::codesOf(*file.getErrorHandler());
  ASSERT_GE(codes.size(), 2u);
  // The list is ordered from cause to result: the validation error comes first and the failed
  // save, 5377, last.
  EXPECT_EQ(codes.front(), 2049);
  EXPECT_EQ(codes.back(), 5377);
  EXPECT_EQ(TempFolder::read(target), smallDocument());
  // Only the schema copy and the target may remain, which shows that a refused save leaves no
  // extra file behind.
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) entries += entry.is_regular_file();
  EXPECT_EQ(entries, 2);
}

TEST(UmodConfigFile, AnErrorInTheListStopsReadsAndSavesUntilCleared) {
  TempFolder folder;
  const std::string schema = umod_test::copySchema(folder);
  const std::string path = folder.write("unimod_2.xml", smallDocument());
  pv_umod_configfile file(folder.file("missing.xml").c_str(), schema.c_str(), nullptr);
  ASSERT_FALSE(file.isValid());
  // The name now points to a good file, so the old error is the one thing left that can stop the
  // calls below.
  file.setFileName(path.c_str());
  const struct {
    const char* what;
    std::function<void(pv_umod_configfile&)> run;
    int code;
  } cases[] = {
      {"read_file", [](pv_umod_configfile& f) { f.read_file(); }, 5376},
      {"read_buffer", [](pv_umod_configfile& f) { f.read_buffer(smallDocument().c_str()); }, 5376},
      {"save_file", [](pv_umod_configfile& f) { f.save_file(); }, 5377},
      {"save_buffer", [](pv_umod_configfile& f) { EXPECT_EQ(f.save_buffer(), ""); }, 5377},
  };
  // The cases share one object and their errors pile up. Each refused call adds its own code, 5376
  // for reads and 5377 for saves, and leaves the lists empty.
  for (const auto& c : cases) {
    c.run(file);
    EXPECT_EQ(file.getLastError(), c.code) << c.what;
    EXPECT_EQ(file.getNumberOfModifications(), 0) << c.what;
  }
  // save_file was called with this path set and no entries loaded. The unchanged content shows
  // that the call stopped before writing.
  EXPECT_EQ(TempFolder::read(path), smallDocument());
  // The same object works again once its list is cleared; no new object is needed.
  file.clearAllErrors();
  file.read_file();
  EXPECT_TRUE(file.isValid()) << file.getLastErrorString();
  EXPECT_EQ(file.getNumberOfModifications(), 1);
  EXPECT_NE(file.save_buffer(), "");
}

TEST(UmodConfigFile, TheServerReadFetchesThePackedFile) {
  TempFolder folder;
  const std::string schema = umod_test::copySchema(folder);
  const std::string path = folder.write("served.xml", smallDocument());
  halvorn_test::PeerProcess peer("xml_config_peer.py", HALVORN_TEST_TMP "/parser", {"--unimod", path});
  ASSERT_NE(peer.port(), 0) << "the test peer did not start";

  // The same file read from disk serves as the reference for the remote read.
  pv_umod_configfile local(path.c_str(), schema.c_str(), nullptr);
  ASSERT_TRUE(local.isValid()) << local.getLastErrorString();
  // The upper-case scheme checks that a server name is recognised regardless of case. The name is
  // a base address with a closing slash, to which the read adds the get_params.pl query.
  const std::string base = "HTTP://127.0.0.1:" + std::to_string(peer.port()) + "/";
  pv_umod_configfile remote;
  remote.setFileName(base.c_str());
  remote.setSchemaFileName(schema.c_str());
  remote.setConnectionSettings(direct("S1"));
  remote.read_file();
  ASSERT_TRUE(remote.isValid()) << remote.getLastErrorString();
  EXPECT_NE(peer.log().find("REQUEST GET /get_params.pl?Show=PV_UNIMODXML_COMPRESSED&sessionID=S1"),
            std::string::npos)
      << peer.log();
  expectSameLists(local, remote);
  EXPECT_EQ(remote.getModificationByNumber(0)->getXref(0)->getText(), "Mass \xE2\x80\x93 spec");

  pv_umod_configfile corrupt;
  corrupt.setFileName((base + "badzip/").c_str());
  corrupt.setSchemaFileName(schema.c_str());
  corrupt.setConnectionSettings(direct(""));
  corrupt.read_file();
  const std::vector<int> codes = xmlconf_test::codesOf(*corrupt.getErrorHandler());
  // Both the cause and the closing 5376 must be reported. The front code is only required to
  // differ from 5376, so the exact code of the cause is left open.
  ASSERT_GE(codes.size(), 2u);
  EXPECT_NE(codes.front(), 5376);
  EXPECT_EQ(codes.back(), 5376);
  EXPECT_EQ(corrupt.getNumberOfElements() + corrupt.getNumberOfModifications(), 0);

  // A name shorter than "http" must get through the test for a server address and be treated as a
  // local file. Error strings are counted from 1, so number 1 is the cause that names the file.
  pv_umod_configfile shortName;
  shortName.setFileName("htt");
  shortName.read_file();
  EXPECT_EQ(shortName.getLastErrorString(), "Failed to load unimod xml file: htt");
  EXPECT_NE(shortName.getErrorHandler()->getErrorString(1).find("htt: line 0"), std::string::npos);
}
