// The key index against an independent reader: Python's email package splits the generated
// multi-part files into the same parts and the same key=value lines (first line of a key
// wins) that the results file gives.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>

#include "results/pv_parvexresfile.h"
#include "results_fixture.h"

using halvorn::pv_parvexresfile;
using halvorn_test::TempFolder;

namespace {

// Prints one "name, tab, key, tab, value" line for each key of the leaf parts. A line splits at
// its first '=', so a value may hold further '=' signs, and a key repeated in other letter case is
// dropped, while the printed key keeps the case of its first line.
const char* const kEmailReader =
    "import email, sys\n"
    "with open(sys.argv[1], 'rb') as f:\n"
    "    msg = email.message_from_binary_file(f)\n"
    "for part in msg.walk():\n"
    "    if part.is_multipart():\n"
    "        continue\n"
    "    name = part.get_param('name')\n"
    "    seen = set()\n"
    "    for line in part.get_payload(decode=False).split('\\n'):\n"
    "        line = line.rstrip('\\r')\n"
    "        if '=' not in line:\n"
    "            continue\n"
    "        key, value = line.split('=', 1)\n"
    "        if key.upper() in seen:\n"
    "            continue\n"
    "        seen.add(key.upper())\n"
    "        print('%s\\t%s\\t%s' % (name, key, value))\n";

// Query parts are handled apart from this table. A part whose name is neither here nor starts with
// "query" ends the comparison with a failure, so a new part needs its entry.
const std::map<std::string, pv_parvexresfile::section> kNamed = {
    {"parameters", pv_parvexresfile::SECTION_PARAMETERS}, {"header", pv_parvexresfile::SECTION_HEADER},
    {"masses", pv_parvexresfile::SECTION_MASSES},         {"summary", pv_parvexresfile::SECTION_SUMMARY},
    {"peptides", pv_parvexresfile::SECTION_PEPTIDES},     {"proteins", pv_parvexresfile::SECTION_PROTEINS},
    {"index", pv_parvexresfile::SECTION_INDEX}};

void compareWithEmail(const TempFolder& folder, const std::string& path) {
  const std::string script = folder.write("email_reader.py", kEmailReader);
  const export_test::ToolResult result =
      export_test::runTool({"/usr/bin/python3", script, path}, folder.file("email.out"));
  ASSERT_EQ(result.exitCode, 0) << result.output;

  pv_parvexresfile file(path.c_str(), 0, nullptr);
  ASSERT_TRUE(file.isValid()) << file.getLastErrorString();
  std::map<std::string, std::set<std::string>> keysByPart;
  std::istringstream lines(result.output);
  std::string line;
  int ions1 = 0;
  while (std::getline(lines, line)) {
    // For "header\tQUERIES\t3" the tabs are at 6 and 14, so the key is the 7 characters from 7 and
    // the value starts at 15. Later tabs stay in the value.
    const std::string::size_type tab1 = line.find('\t');
    const std::string::size_type tab2 = line.find('\t', tab1 + 1);
    const std::string name = line.substr(0, tab1);
    const std::string key = line.substr(tab1 + 1, tab2 - tab1 - 1);
    const std::string value = line.substr(tab2 + 1);
    // Searching backwards from position 0 tests the prefix alone; "query12" then gives 12.
    if (name.rfind("query", 0) == 0) {
      const int query = std::stoi(name.substr(5));
      EXPECT_EQ(file.getQuerySectionValueStr(query, key.c_str()), value) << name << " " << key;
      ions1 += key == "Ions1" ? 1 : 0;
      continue;
    }
    const auto section = kNamed.find(name);
    ASSERT_NE(section, kNamed.end()) << name;
    EXPECT_EQ(file.getSectionValueStr(section->second, key.c_str()), value) << name << " " << key;
    keysByPart[name].insert(key);
  }
  // Every query must have contributed an Ions1 line, so a reader that printed nothing cannot pass
  // for a file with queries.
  EXPECT_EQ(ions1, file.getNumQueries());
  // The values above show that Python's keys are found; comparing whole sets also shows that the
  // index holds no extra ones. Spelling counts here, unlike in the look-ups.
  for (const auto& [name, keys] : keysByPart) {
    std::set<std::string> enumerated;
    for (int n = 1; !file.enumerateSectionKeys(kNamed.at(name), n).empty(); ++n)
      enumerated.insert(file.enumerateSectionKeys(kNamed.at(name), n));
    EXPECT_EQ(enumerated, keys) << name;
  }
}

}  // namespace

// Both rounds share one folder, with the files kept apart by their names, q3.dat and q3000.dat.
TEST(ResultsFileEmail, SmallAndLargeFilesAgree) {
  if (!results_test::haveGenerator()) GTEST_SKIP() << "python3 not installed";
  TempFolder folder;
  for (const char* queries : {"3", "3000"}) {
    const std::string path = results_test::generate(folder, std::string("q") + queries + ".dat", {"--queries", queries});
    ASSERT_FALSE(path.empty());
    compareWithEmail(folder, path);
  }
}
