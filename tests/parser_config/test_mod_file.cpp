// The mod file: records, errors that end the read, comment blocks, saving and fetching.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../parser/temp_folder.h"
#include "../peers/peer_process.h"
#include "cost_growth.h"
#include "mod_file_shape.h"
#include "mod_support.h"
#include "chemistry/pv_masses.h"
#include "chemistry/pv_modfile.h"

namespace {

using halvorn::MASS_TYPE_AVE;
using halvorn::MASS_TYPE_MONO;
using halvorn::pv_modfile;
using halvorn::pv_modification;
using halvorn_test::TempFolder;
using mod_test::codesOf;
using Titles = std::vector<std::string>;

// Checks pv_modfile, which reads modification records from a text file or a server, holds them
// sorted by title and writes them back. The tests write a file, construct the object, which reads
// at once, and then compare titles, error codes and saved bytes. Titles are gathered here by
// index, so the result also shows the order held. The constructor's second argument lends a mass
// table or, when null, leaves the object to own one; the third chooses the substitutions list in a
// fetch, and the fourth holds the connection settings.
Titles titlesOf(const pv_modfile& file) {
  Titles titles;
  for (int i = 0; i < file.getNumberOfModifications(); ++i) titles.push_back(file.getModificationByNumber(i)->getTitle());
  return titles;
}

const char* const kCarbamidomethyl = "Title:Carbamidomethyl (C)\nResidues:C 160.030649 160.1942\n*\n";

TEST(ModFile, ResiduesRecordGivesTypeFlagsAndDelta) {
  TempFolder folder;
  // The records stand in reverse order of title, so the titles checked below show that the read
  // sorts them.
  const std::string text = std::string("Title:Oxidation (M)\nHidden\nResidues:M 147.035400 147.1955\n"
                                       "NeutralLoss:63.998285 64.1069 1\nIgnore:1.0 2.0\n*\n") +
                           kCarbamidomethyl + "Title:Acetyl (Protein N-term)\nProteinNterm:43.018390 43.0446\n*\n";
  pv_modfile file(folder.write("mod_file", text).c_str(), nullptr, false, nullptr);
  ASSERT_EQ(codesOf(file), std::vector<int>{});
  ASSERT_EQ(titlesOf(file), (Titles{"Acetyl (Protein N-term)", "Carbamidomethyl (C)", "Oxidation (M)"}));
  // The look-up by name ignores letter case.
  const pv_modification* c = file.getModificationByName("carbamidomethyl (c)");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->getModificationType(), 0);
  EXPECT_TRUE(c->isResidueModified('C'));
  EXPECT_FALSE(c->isHidden());
  EXPECT_NEAR(c->getDelta(MASS_TYPE_MONO), 57.021464, 1e-9);
  EXPECT_NEAR(c->getDelta(MASS_TYPE_AVE), 57.0513, 1e-9);
  // A record points to the mass table of its file and has none of its own.
  EXPECT_EQ(c->getMassFile(), file.getMassFile());

  const pv_modification* ox = file.getModificationByNumber(2);
  EXPECT_TRUE(ox->isHidden());
  // The trailing 1 on the NeutralLoss line marks the loss as not required.
  EXPECT_EQ(ox->getNeutralLossRequired(), std::vector<bool>{false});
  EXPECT_EQ(ox->getIgnoreMass(MASS_TYPE_AVE, 0), 2.0);
  const pv_modification* acetyl = file.getModificationByNumber(0);
  // Type 3 is the protein N-terminus and type 0 above is a residue modification. The end group
  // replaces a hydrogen, so the delta is 43.01839 - 1.007825 = 42.010565.
  EXPECT_EQ(acetyl->getModificationType(), 3);
  EXPECT_NEAR(acetyl->getDelta(MASS_TYPE_MONO), 43.01839 - 1.007825, 1e-9);
}

// One file text with the codes, titles and validity its read must give. Titles matter for bad
// input too: complete records before the error are kept, and the one at fault is dropped.
struct StopCase {
  const char* text;
  std::vector<int> codes;
  Titles titles;  // in the order held after the read
  bool valid;
};

TEST(ModFile, MalformedRecordsAreReportedAsTheRulesSay) {
  // Error 1024, a repeated title, does not end the read: both records stay, yet the file counts as
  // invalid. After 1025, for residues and a terminus in one record, the later record is not read.
  // A comma in the title gives 1027, and a last record without its "*" line gives 1029 while "Zeta
  // (C)" before it is kept. A blank after "Residues:" or text after "*" gives 1028.
  const StopCase cases[] = {
      {"Title:Carbamidomethyl (C)\nResidues: C 160.03 160.19\n*\n", {1028}, {}, false},
      {"Title:Mixed (C)\nResidues:C 160.03 160.19\nNterm:43.0 43.1\n*\nTitle:Later (K)\nResidues:K 170.0 170.1\n*\n",
       {1025}, {}, false},
      {"Title:Oxidation (M)\nResidues:M 147.0354 147.1955\n*\nTitle:oxidation (m)\nResidues:M 147.0354 147.1955\n*\n",
       {1024}, {"Oxidation (M)", "oxidation (m)"}, false},
      {"Title:Foo, Bar\nResidues:C 160.03 160.19\n*\n", {1027}, {}, false},
      {"Title:Zeta (C)\nResidues:C 160.03 160.19\n*\nTitle:Alpha (K)\nResidues:K 170.0 170.1\n", {1029}, {"Zeta (C)"}, false},
      {"Title:Star (C)\nResidues:C 160.03 160.19\n* not the end\n", {1028}, {}, false},
      {"Title:Heavy loss (C)\nResidues:C 160.03 160.19\nNeutralLoss:8000.5 1\n*\n", {1028}, {}, false},
      {"Title:Half (C)\nResidues:C 160.03 60.0\n*\n", {1028}, {}, false},
      {"Residues:C 160.03 160.19\n", {1028}, {}, false},
      {"<BODY><H1>Parvex search status page</H1>\n", {2307}, {}, false},
      {"# a comment\n\nTitle:B (C)\n# inside\nResidues:c 160.03 160.19\n*\n# trailing\n", {}, {"B (C)"}, true},
  };
  for (const StopCase& c : cases) {
    TempFolder folder;
    pv_modfile file(folder.write("mod_file", c.text).c_str(), nullptr, false, nullptr);
    EXPECT_EQ(codesOf(file), c.codes) << c.text;
    EXPECT_EQ(titlesOf(file), c.titles) << c.text;
    EXPECT_EQ(file.isValid(), c.valid) << c.text;
  }
}

// A record whose title an earlier record has, letter case aside, gives one error 1024 of its
// own title, however many earlier records have it; the read goes on and keeps them all.
TEST(ModFile, RepeatedTitlesGiveOneErrorPerRepeatingRecordInFileOrder) {
  // The fifth title differs from the first only by a blank at its end and counts as a repeat. The
  // sixth has two blanks inside and counts as a title of its own.
  const std::string text = std::string("Title:Ox (M)\nResidues:M 147.0 147.1\n*\nTitle:ox (m)\nResidues:M 147.0 147.1\n*\n") +
                           kCarbamidomethyl + "Title:OX (M)\nResidues:M 147.0 147.1\n*\n" +
                           "Title:Ox (M) \nResidues:M 147.0 147.1\n*\nTitle:Ox  (M)\nResidues:M 147.0 147.1\n*\n";
  TempFolder folder;
  const std::string path = folder.write("mod_file", text);
  pv_modfile file(path.c_str(), nullptr, false, nullptr);
  const halvorn::pv_errs& errors = *file.getErrorHandler();
  std::vector<std::string> seen;
  // Errors are numbered from 1, unlike modifications, which are numbered from 0.
  for (int n = 1; n <= errors.getNumberOfErrors(); ++n) {
    ASSERT_EQ(errors.getErrorNumber(n), 1024);
    seen.push_back(errors.getErrorString(n));
  }
  const auto twice = [&path](const char* title) {
    return "Two modifications with the name '" + std::string(title) + "' in modification file " + path;
  };
  // One error each for the second, fourth and fifth records; after two entries of one code
  // the list counts further ones on the last entry.
  EXPECT_EQ(seen, (std::vector<std::string>{twice("ox (m)"), twice("OX (M)") + " (Error repeated 2 times)"}));
  // The repeat count leaves out the occurrence that made the entry, so it is 1 where the text says
  // 2 times.
  EXPECT_EQ(errors.getErrorRepeats(2), 1);
  EXPECT_EQ(file.getNumberOfModifications(), 6);
}

// Records that all have one title give one error each past the first, not one per pair of
// them (40,000 records took minutes when each named every earlier one): four times the records
// cost about four times as much, not sixteen, and the errors are counted on one entry.
TEST(ModFile, ManyRecordsOfOneTitleGiveOneErrorEachPastTheFirst) {
  constexpr int kRecords = 40000;
  TempFolder folder;
  const auto pathOf = [&](std::size_t records) { return folder.file("mod_file" + std::to_string(records)); };
  // Both files are written before the measurement, so the cost covers reading alone.
  for (const int records : {kRecords / 4, kRecords})
    folder.write("mod_file" + std::to_string(records), mod_test::oneTitleModifications(records));
  const double growth = costGrowth(kRecords / 4, kRecords, [&](std::size_t records) {
    const pv_modfile file(pathOf(records).c_str(), nullptr, false, nullptr);
    // A failed ASSERT leaves only this lambda; the test itself goes on to the growth check.
    ASSERT_EQ(file.getNumberOfModifications(), static_cast<int>(records));
    const halvorn::pv_errs& errors = *file.getErrorHandler();
    ASSERT_EQ(errors.getNumberOfErrors(), 2);
    EXPECT_EQ(errors.getErrorNumber(2), 1024);
    // Two entries stand for one error each and the repeats for the rest: with 10,000 records, 1 +
    // 1 + 9,997 = 9,999.
    EXPECT_EQ(1 + 1 + errors.getErrorRepeats(2), static_cast<int>(records) - 1);
  });
  EXPECT_LT(growth, linearGrowthBound(kRecords / 4, kRecords));
}

// Each title read is looked up among those read before it without comparing it with every
// one (84,000 records, a 4 MB file, took 80 s of processor time when it was): four times the
// records cost about four times as much, not sixteen.
TEST(ModFile, ManyModificationsAreReadWithoutComparingEveryPairOfTitles) {
  constexpr int kRecords = 84000;
  TempFolder folder;
  const auto pathOf = [&](std::size_t records) { return folder.file("mod_file" + std::to_string(records)); };
  for (const int records : {kRecords / 4, kRecords})
    folder.write("mod_file" + std::to_string(records), mod_test::manyModifications(records));
  const double growth = costGrowth(kRecords / 4, kRecords, [&](std::size_t records) {
    const pv_modfile file(pathOf(records).c_str(), nullptr, false, nullptr);
    ASSERT_EQ(file.getNumberOfModifications(), static_cast<int>(records));
    // A repeated title would make the file invalid, so this also shows that the look-up finds no
    // false match among distinct titles.
    EXPECT_TRUE(file.isValid());
    EXPECT_EQ(file.getModificationByNumber(0)->getTitle(), "Shape 0000001 (K)");
  });
  EXPECT_LT(growth, linearGrowthBound(kRecords / 4, kRecords));
}

TEST(ModFile, CommentBlocksKeepTheirPlacesWhileRecordsAreSorted) {
  TempFolder folder;
  // Comments between records belong to a position, comments inside a record to that record. After
  // sorting, "# before B" therefore stands before A, while "# kept inside" moves along with A.
  const std::string text = std::string("# before B\nTitle:B (K)\nResidues:K 170.000000 170.1000\n*\n") +
                           "\n# before A\nTitle:A (C)\n# kept inside\nResidues:C 160.030649 160.1942\n*\n# the end\n";
  const std::string path = folder.write("mod_file", text);
  pv_modfile file(path.c_str(), nullptr, false, nullptr);
  ASSERT_EQ(titlesOf(file), (Titles{"A (C)", "B (K)"}));
  ASSERT_TRUE(file.save_file());
  EXPECT_EQ(TempFolder::read(path),
            "# before B\nTitle:A (C)\n# kept inside\nResidues:C 160.030649 160.1942\n*\n"
            "\n# before A\nTitle:B (K)\nResidues:K 170.000000 170.1000\n*\n# the end\n");

  // These records are already in order of title, so number 0 is also the first in the file.
  // Deleting it leaves its comment block behind, and "# one" and "# two" then both stand before
  // the next record.
  const std::string sorted = std::string("# one\n") + kCarbamidomethyl + "# two\nTitle:Deamidated (NQ)\n"
                             "Residues:N 115.026943 115.0874\nResidues:Q 129.042594 129.1140\n*\n# three\n" +
                             "Title:Oxidation (M)\nResidues:M 147.035400 147.1955\n*\n";
  const std::string other = folder.write("sorted", sorted);
  pv_modfile three(other.c_str(), nullptr, false, nullptr);
  ASSERT_TRUE(three.deleteModificationByNumber(0));
  // An unknown name returns false and changes nothing.
  EXPECT_FALSE(three.deleteModificationByName("Nothing (X)"));
  ASSERT_TRUE(three.save_file());
  EXPECT_EQ(TempFolder::read(other), "# one\n# two\nTitle:Deamidated (NQ)\nResidues:N 115.026943 115.0874\n"
                                     "Residues:Q 129.042594 129.1140\n*\n# three\nTitle:Oxidation (M)\n"
                                     "Residues:M 147.035400 147.1955\n*\n");
}

TEST(ModFile, ReadThatStoppedEarlyRefusesToSave) {
  TempFolder folder;
  // "Residues K" lacks its colon and ends the read with 1028. The third record would repeat the
  // first title, but no 1024 comes first and one title is held, as it is never reached.
  const std::string text = std::string(kCarbamidomethyl) + "Title:Broken (K)\nResidues K\n*\n" + kCarbamidomethyl;
  const std::string path = folder.write("mod_file", text);
  pv_modfile file(path.c_str(), nullptr, false, nullptr);
  EXPECT_EQ(titlesOf(file), Titles{"Carbamidomethyl (C)"});
  EXPECT_FALSE(file.save_file());
  // The first code is the one from the read, whatever the refused save may add behind it.
  EXPECT_EQ(codesOf(file).front(), 1028);
  EXPECT_EQ(TempFolder::read(path), text);

  // The comment line has 602 characters and ends the read with 265, although the record before it
  // is complete.
  const std::string longLine = std::string(kCarbamidomethyl) + "# " + std::string(600, 'x') + "\n";
  const std::string cut = folder.write("cut", longLine);
  pv_modfile cutFile(cut.c_str(), nullptr, false, nullptr);
  EXPECT_EQ(codesOf(cutFile), std::vector<int>{265});
  EXPECT_FALSE(cutFile.save_file());
  EXPECT_EQ(TempFolder::read(cut), longLine);
}

TEST(ModFile, XmlNamesAreNotReadAndUrlsAreNotWritten) {
  TempFolder folder;
  // The name alone decides: the content is a well-formed text record, yet nothing is read and no
  // error is reported.
  pv_modfile xml(folder.write("mods.xml", kCarbamidomethyl).c_str(), nullptr, false, nullptr);
  EXPECT_EQ(xml.getNumberOfModifications(), 0);
  EXPECT_EQ(codesOf(xml), std::vector<int>{});

  pv_modfile local(folder.write("mod_file", kCarbamidomethyl).c_str(), nullptr, false, nullptr);
  // Saving to a URL fails without an error entry, so the return value is the only sign a caller
  // gets.
  local.setFileName("http://127.0.0.1:1/cgi/");
  EXPECT_FALSE(local.save_file());
  EXPECT_EQ(codesOf(local), std::vector<int>{});

  pv_modfile missing(folder.file("absent").c_str(), nullptr, false, nullptr);
  EXPECT_FALSE(missing.isValid());
  EXPECT_EQ(codesOf(missing), std::vector<int>{256});
}

TEST(ModFile, CallerMassesAreSharedAndOwnMassesAreNot) {
  TempFolder folder;
  // Declared before the objects that borrow it, since they keep a pointer to it. With C at 100.0
  // instead of 103.009185 the delta becomes 160.030649 - 100.0 = 60.030649.
  halvorn::pv_masses heavy;
  heavy.setResidueMasses('C', 100.0, 100.0);
  pv_modfile borrowing(folder.write("mod_file", kCarbamidomethyl).c_str(), &heavy, false, nullptr);
  EXPECT_NEAR(borrowing.getModificationByNumber(0)->getDelta(MASS_TYPE_MONO), 60.030649, 1e-9);
  // Copying a file that borrows its masses passes on the same pointer, and the copied records
  // follow it.
  const pv_modfile shared(borrowing);
  EXPECT_EQ(shared.getMassFile(), &heavy);
  EXPECT_EQ(shared.getModificationByNumber(0)->getMassFile(), &heavy);

  const pv_modfile own(folder.file("mod_file").c_str(), nullptr, false, nullptr);
  // Copying a file that owns its masses makes a second table, and the copied records must point to
  // that one. Left on the first, they would depend on the lifetime of the object copied from.
  const pv_modfile copy(own);
  EXPECT_NE(copy.getMassFile(), own.getMassFile());
  EXPECT_EQ(copy.getModificationByNumber(0)->getMassFile(), copy.getMassFile());

  pv_modfile edited;
  // Appending null adds nothing, as the single title below shows.
  edited.appendModification(nullptr);
  edited.appendModification(own.getModificationByNumber(0));
  EXPECT_EQ(titlesOf(edited), Titles{"Carbamidomethyl (C)"});
  pv_modification renamed(*own.getModificationByNumber(0));
  renamed.setTitle("Renamed (C)");
  EXPECT_TRUE(edited.updateModificationByName("CARBAMIDOMETHYL (C)", renamed));
  // One record is held, so 0 is the only valid number and 1 is refused without a change.
  EXPECT_FALSE(edited.updateModificationByNumber(1, renamed));
  EXPECT_EQ(titlesOf(edited), Titles{"Renamed (C)"});
}

TEST(ModFile, FetchesTheModFileOrTheSubstitutionsList) {
  TempFolder folder;
  const std::string path = folder.write("mod_file", kCarbamidomethyl);
  // The peer serves the same file for either list, so the titles cannot tell the two requests
  // apart; only the query in its log can.
  halvorn_test::PeerProcess peer("parvex_dat_peer.py", folder.path(), {"--file", path});
  ASSERT_NE(peer.port(), 0);
  halvorn::pv_connection_settings settings;
  // With no proxy the requests go straight to the local peer.
  settings.setProxyServerType(halvorn::pv_connection_settings::PROXY_TYPE_NO_PROXY);
  const pv_modfile mods((peer.baseUrl() + "/cgi/").c_str(), nullptr, false, &settings);
  EXPECT_NE(peer.log().find("Show=PV_MOD_FILE"), std::string::npos);
  EXPECT_EQ(titlesOf(mods), Titles{"Carbamidomethyl (C)"});
  const pv_modfile substitutions((peer.baseUrl() + "/cgi/").c_str(), nullptr, true, &settings);
  EXPECT_NE(peer.log().find("Show=PV_SUBSTITUTIONS"), std::string::npos);
  EXPECT_EQ(titlesOf(substitutions), Titles{"Carbamidomethyl (C)"});
  // A status page in place of the file is recognised by its content and gives 2307, just as it
  // does when read from disk.
  const pv_modfile status((peer.baseUrl() + "/status/cgi/").c_str(), nullptr, false, &settings);
  EXPECT_EQ(codesOf(status), std::vector<int>{2307});
}

}  // namespace
