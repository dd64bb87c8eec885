// Round trips are stable: a configuration file that is read and saved, and the saved file
// read and saved again, gives the same bytes both times. Checked over hand-made main
// configuration, taxonomy, enzymes, fragmentation-rules, masses and mod files and
// line-by-line mutations of them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../parser/temp_folder.h"
#include "parvex_dat_fixture.h"
#include "config/pv_datfile.h"
#include "chemistry/pv_enzymefile.h"
#include "chemistry/pv_fragrulesfile.h"
#include "chemistry/pv_masses.h"
#include "chemistry/pv_modfile.h"
#include "taxonomy/pv_taxonomyfile.h"

namespace {

using halvorn::pv_datfile;
using halvorn::pv_taxonomyfile;
using halvorn_test::TempFolder;

// WWW lines whose own name differs from the name of their entry's line, with others.
const char* const kOddWww =
    "WWW\n"
    "NCBInr_SEQUENCE\t\"1\"\t\"localhost\"\t\"80\"\t\"/p\"\n"
    "db:x_REP\t\"2\"\t\"localhost\"\t\"80\"\t\"/r\"\n"
    "NCBInr_SEQ   \"3\"  \"host name\" \"8080\"   \"/q\"\n"
    "ncbinr_SEQ\t\"4\"\t\"other\"\t\"81\"\t\"/s\"\n"
    "Bad_TYPE\t\"1\"\t\"h\"\t\"1\"\t\"/t\"\n"
    "  # indented comment\n"
    "\n"
    "EST_human_REP\t\"5\"\t\"h\"\t\"80\"\t\"/u\"  \n"
    "end\n";

const char* const kOddLayout =
    "  \n"
    "Options\r\n"
    "MassDecimalPlaces 2\r\n"
    "ReportNumberChoices 0,Auto,0\n"
    "ReportNumberChoices 5\n"
    "end\n"
    "ignored top-level line\n"
    "Files\n"
    "never written\n"
    "end\n"
    "Databases\n"
    "#SwissProt\t/p\tAA\t1\t1\t1\t1\t1\t0\t0\t1\t1\t1\t-1\n"
    "short line\n"
    "end\n"
    "Taxonomy_3\n"
    "TaxID 9606\n"
    "end\n"
    "Taxonomy_3\n"
    "TaxID 10090\n"
    "end\n"
    "# last words\n";

const char* const kSections =
    "# head\n"
    "Databases\n"
    "## comment\n"
    "NCBInr /n AA 1234 32 1 1 2 0 0 1 2 11\n"
    "# EST\t/e\tNA\t1\t1\t1\t0\t1\t0\t0\t4\t5\t11\t10\n"
    "end\n"
    "PARSE\n"
    "RULE_1\t\">\\([^ ]*\\)\"\n"
    "rule_2 \">[^ ]* \\(.*\\)\"\n"
    "end\n"
    "Cluster\n"
    "Enabled 0\n"
    "SubClusterSet 0 ###THREADS###\n"
    "end\n"
    "UniGene\n"
    "EST_human ../unigene/Hs.data\n"
    "end\n"
    "Processor\n"
    "ProcessorSet=0,1\n"
    "NCBInr=0,1\n"
    "end\n"
    "Cron\n"
    "CronEnable 1\n"
    "15 2 * * 0 ../bin/clean_logs.pl --days 30\n"
    "end\n";

const char* const kTaxonomy =
    "# Taxonomy choices\n"
    "Title:All entries\n"
    "*\n"
    "\n"
    "title: Mammals\n"
    "Include: 40674, 12abc\n"
    "Exclude:9606\n"
    "# inside a record\n"
    "end\n"
    "Title:Broken ids\n"
    "Include: abc\n"
    "*\n"
    "# trailing\n";

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::size_t stop = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, stop - start));
    start = stop;
  }
  return lines;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line;
  return text;
}

// The file itself, and one mutation for every line, the kinds taking turns: the line left out,
// doubled, ended by CR LF, or given a colon before its first blank or tab. (Each save is
// flushed to disk, so the set stays small.)
std::vector<std::string> withMutations(const std::string& text) {
  std::vector<std::string> files{text};
  const std::vector<std::string> lines = linesOf(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::vector<std::string> changed = lines;
    const auto at = changed.begin() + static_cast<std::ptrdiff_t>(i);
    std::string& line = changed[i];
    const std::size_t gap = line.find_first_of(" \t");
    switch (i % 4) {
      case 0: changed.erase(at); break;
      case 1: changed.insert(at, lines[i]); break;
      case 2: line.insert(line.back() == '\n' ? line.size() - 1 : line.size(), "\r"); break;
      default: line.insert(gap == std::string::npos ? line.size() : gap, ":");
    }
    files.push_back(joined(changed));
  }
  return files;
}

const char* const kNotSaved = "(not saved)";

// A folder for the files saved over and over: in memory where the machine offers /dev/shm,
// since every save is flushed to disk; removed afterwards.
class ScratchFolder {
 public:
  ScratchFolder() {
    struct stat status {};
    const bool inMemory =
        ::stat("/dev/shm", &status) == 0 && S_ISDIR(status.st_mode) && ::access("/dev/shm", W_OK) == 0;
    if (inMemory) {
      std::string name = "/dev/shm/halvorn-round-trip-XXXXXX";
      if (::mkdtemp(name.data()) != nullptr) path_ = name;
    }
    if (path_.empty()) path_ = fallback_.path();
  }
  ~ScratchFolder() {
    std::error_code ignored;
    if (path_ != fallback_.path()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  std::string file(const std::string& name) const { return path_ + "/" + name; }
  std::string write(const std::string& name, const std::string& content) const {
    std::ofstream(file(name), std::ios::binary) << content;
    return file(name);
  }

 private:
  TempFolder fallback_;
  std::string path_;
};

// Reads `path` into a fresh object, saves it to `out` and gives the text saved, or kNotSaved.
using SaveOnce = std::function<std::string(const std::string& path, const std::string& out)>;

// Each of `originals` and each of its mutations. A file whose save is refused (it was not read
// whole) is not compared; the originals themselves must all be compared, and so must most of
// the mutations, or the test compared too little to say anything.
void expectStableRoundTrips(const std::vector<std::string>& originals, const SaveOnce& saveOnce) {
  ScratchFolder folder;
  const std::string first = folder.file("first");
  const std::string second = folder.file("second");
  std::vector<std::string> files;
  for (const std::string& original : originals) {
    for (const std::string& text : withMutations(original)) files.push_back(text);
  }
  std::size_t compared = 0;
  for (const std::string& text : files) {
    const std::string saved = saveOnce(folder.write("input", text), first);
    if (saved == kNotSaved) {
      // A file not read whole is refused, not round-tripped; an original never is.
      for (const std::string& original : originals) {
        EXPECT_NE(text, original) << "the original was not saved:\n" << text;
      }
      continue;
    }
    const std::string savedAgain = saveOnce(first, second);
    if (savedAgain == kNotSaved) {
      ADD_FAILURE() << "the saved file of this one was not saved again:\n" << text << "\nfirst save:\n" << saved;
      return;
    }
    ++compared;
    if (saved == savedAgain) continue;
    ADD_FAILURE() << "unstable round trip of:\n" << text << "\nfirst save:\n" << saved << "\nsecond save:\n"
                  << savedAgain;
    return;
  }
  EXPECT_GT(compared * 2, files.size()) << compared << " of " << files.size() << " files compared";
}

TEST(ConfigRoundTrip, MainConfigurationFilesSaveTheSameBytesTwice) {
  expectStableRoundTrips({kOddWww, kOddLayout, kSections, halvorn_test::parvexDatText("")},
                         [](const std::string& path, const std::string& out) {
                           pv_datfile file(path.c_str(), 0, nullptr);
                           file.setFileName(out.c_str());
                           EXPECT_TRUE(file.save_file()) << file.getLastErrorString();
                           return file.isReadWhole() ? TempFolder::read(out) : std::string(kNotSaved);
                         });
}

// Reads `path` into a file object of type File (made by `make`), saves it as `out` and gives
// the text saved, or kNotSaved when the save was refused.
template <typename File, typename Make>
SaveOnce savedBy(Make make) {
  return [make](const std::string& path, const std::string& out) {
    File file = make(path);
    file.setFileName(out.c_str());
    if (!file.save_file()) return std::string(kNotSaved);
    return TempFolder::read(out);
  };
}

TEST(ConfigRoundTrip, TaxonomyFilesSaveTheSameBytesTwice) {
  expectStableRoundTrips({kTaxonomy},
                         savedBy<pv_taxonomyfile>([](const std::string& path) { return pv_taxonomyfile(path.c_str(), nullptr); }));
}

const char* const kEnzymes =
    "# Enzymes of the server\n"
    "Title:Trypsin\nCleavage:KR\nRestrict:P\nCterm\n*\n"
    "\n"
    "  Title:Asp-N_ambic\nCleavage[0]:DE\nNterm[0]\nCleavage[1]:K\nRestrict[1]:P\nCterm[1]\nIndependent:1\n*\n"
    "Title:semiTrypsin\nCleavage : KR\nCterm\nSemiSpecific:1\n# kept inside\n*\n"
    "# the end\n";

TEST(ConfigRoundTrip, EnzymesFilesSaveTheSameBytesTwice) {
  expectStableRoundTrips({kEnzymes}, savedBy<halvorn::pv_enzymefile>([](const std::string& path) {
                           return halvorn::pv_enzymefile(path.c_str(), nullptr);
                         }));
}

const char* const kFragmentationRules =
    "# Fragmentation rules\n"
    "title:Default\n1\n2\n8\n9\n13\n*\n"
    "\n"
    "title: ESI-QUAD-TOF\n1\n2\n5\n8\n13\n17\nminInternalMass 20\nmaxInternalMass 500\n# inside\n*\n"
    "# trailing\n";

TEST(ConfigRoundTrip, FragmentationRulesFilesSaveTheSameBytesTwice) {
  expectStableRoundTrips({kFragmentationRules}, savedBy<halvorn::pv_fragrulesfile>([](const std::string& path) {
                           return halvorn::pv_fragrulesfile(path.c_str(), nullptr);
                         }));
}

const char* const kMasses =
    "# Masses\n"
    "A: 71.037114, 71.0779\n"
    "c: 103.009185 103.1429\n"
    "\n"
    "HYDROGEN: 1.007825,,1.00794\n"
    "Oxygen: 15.99491, 15.9994\n"
    "ELECTRON: 0.00549, 0.00549\n";

TEST(ConfigRoundTrip, MassesFilesSaveTheSameBytesTwice) {
  expectStableRoundTrips({kMasses}, savedBy<halvorn::pv_masses>([](const std::string& path) {
                           return halvorn::pv_masses(path.c_str(), nullptr);
                         }));
}

const char* const kModFile =
    "# Modifications\n"
    "Title:Oxidation (M)\nResidues:M 147.035400 147.1955\nNeutralLoss:63.998285 64.1069\n*\n"
    "# N-terminal\n"
    "Title:Acetyl (N-term)\nNterm:43.018390 43.0247\n*\n"
    "Title:Phospho (ST)\nHidden\nResidues:S 166.998359 167.0572\nResidues:T 181.014009 181.0838\n"
    "NeutralLoss:97.976896 97.9952 1\nIgnore: 1.0 2.0\n*\n";

TEST(ConfigRoundTrip, ModFilesSaveTheSameBytesTwice) {
  expectStableRoundTrips({kModFile}, savedBy<halvorn::pv_modfile>([](const std::string& path) {
                           return halvorn::pv_modfile(path.c_str(), nullptr, false, nullptr);
                         }));
}

// A comment line ending in several carriage returns keeps them all, save after save, in every
// file that keeps its comment lines.
TEST(ConfigRoundTrip, CommentLinesKeepEveryCarriageReturn) {
  struct Case {
    const char* name;
    std::string records;
    SaveOnce save;
  };
  const std::vector<Case> cases = {
      {"taxonomy", "Title:Mammals\nInclude: 40674\n*\n",
       savedBy<pv_taxonomyfile>([](const std::string& path) { return pv_taxonomyfile(path.c_str(), nullptr); })},
      {"enzymes", "Title:Trypsin\nCleavage:KR\nRestrict:P\nCterm\n*\n",
       savedBy<halvorn::pv_enzymefile>([](const std::string& path) { return halvorn::pv_enzymefile(path.c_str(), nullptr); })},
      {"fragmentation rules", "title:ESI-QUAD\n1\n2\n8\n13\n*\n",
       savedBy<halvorn::pv_fragrulesfile>(
           [](const std::string& path) { return halvorn::pv_fragrulesfile(path.c_str(), nullptr); })},
      {"mod file", "Title:Carbamidomethyl (C)\nResidues:C 160.030649 160.1942\n*\n",
       savedBy<halvorn::pv_modfile>(
           [](const std::string& path) { return halvorn::pv_modfile(path.c_str(), nullptr, false, nullptr); })},
      {"main configuration", "Options\nMassDecimalPlaces 2\nend\n",
       [](const std::string& path, const std::string& out) {
         pv_datfile file(path.c_str(), 0, nullptr);
         file.setFileName(out.c_str());
         return file.save_file() ? TempFolder::read(out) : std::string(kNotSaved);
       }},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    const std::string text = "# two\r\r\n" + c.records + "# three\r\r\r\n";
    const std::string first = c.save(folder.write("input", text), folder.file("first"));
    // The fragmentation rules file names its series on the lines of its records.
    EXPECT_EQ(first.substr(0, 8), "# two\r\r\n") << c.name;
    EXPECT_GE(first.size(), 11u) << c.name;
    if (first.size() >= 11) EXPECT_EQ(first.substr(first.size() - 11), "# three\r\r\r\n") << c.name;
    EXPECT_EQ(c.save(folder.file("first"), folder.file("second")), first) << c.name;
  }
}

TEST(ConfigRoundTrip, WwwLinesOfAnotherNameStayAsRead) {
  TempFolder folder;
  pv_datfile file(folder.write("parvex.dat", kOddWww).c_str(), 0, nullptr);
  const halvorn::pv_wwwoptions* www = file.getWWWOptions();
  ASSERT_NE(www->getSeqEntryByName("NCBInr"), nullptr);
  EXPECT_EQ(www->getSeqEntryByName("NCBInr")->getParseRule(), 1);
  ASSERT_NE(www->getRepEntryByName("db:x"), nullptr);
  EXPECT_EQ(www->getNumberOfEntries(), 5);
  // Each NCBInr_SEQ line takes the canonical value of its own entry, whatever the letter case.
  const std::string saved = halvorn_test::savedText(folder, file);
  EXPECT_EQ(saved,
            "WWW\n"
            "NCBInr_SEQUENCE\t\"1\"\t\"localhost\"\t\"80\"\t\"/p\"\n"
            "db:x_REP\t\"2\"\t\"localhost\"\t\"80\"\t\"/r\"\n"
            "NCBInr_SEQ   \"3\"\t\"host name\"\t\"8080\"\t\"/q\"\n"
            "ncbinr_SEQ\t\"4\"\t\"other\"\t\"81\"\t\"/s\"\n"
            "Bad_TYPE\t\"1\"\t\"h\"\t\"1\"\t\"/t\"\n"
            "# indented comment\n"
            "\n"
            "EST_human_REP\t\"5\"\t\"h\"\t\"80\"\t\"/u\"\n"
            "end\n");
}

}  // namespace
