// The search server's own files, read and saved as the code does now. Each input under
// inputs/<kind>/ (hand-edited files: comments, tabs, CR LF, CR CR LF, blanks at line ends,
// unusual headers) and each generated larger one is copied to a temporary folder, read, dumped
// through the library's getters (expected/<kind>/<case>.dump) and saved (the bytes written,
// expected/<kind>/<case>.saved). A save the object refuses records "(save refused)".
//
// Token: the temporary folder's path in error texts is written as "<folder>" (it differs on
// every run).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "../../parser/temp_folder.h"
#include "generate_inputs.h"
#include "golden_file.h"
#include "server_file_dumps.h"

namespace {

namespace fs = std::filesystem;
using halvorn_test::TempFolder;

struct Outcome {
    std::string dump;
    std::string saved;
};

// Reads `path`, dumps it, saves it as `out`, and gives both.
using ReadAndSave = std::function<Outcome(const std::string& path, const std::string& out)>;

template <typename File>
Outcome outcomeOf(File& file, const std::string& out, const std::function<std::string(const File&)>& dump) {
    Outcome outcome;
    outcome.dump = dump(file);
    file.setFileName(out.c_str());
    const bool saved = file.save_file();
    golden::Dump after;
    after.put("save", saved);
    if (!saved) after.put("saveError", file.getLastErrorString());
    outcome.dump += after.text();
    outcome.saved = saved ? TempFolder::read(out) : std::string("(save refused)\n");
    return outcome;
}

const ReadAndSave kMainFile = [](const std::string& path, const std::string& out) {
    halvorn::pv_datfile file(path.c_str(), 0, nullptr);
    return outcomeOf<halvorn::pv_datfile>(file, out, golden_server::dumpMainFile);
};
const ReadAndSave kEnzymes = [](const std::string& path, const std::string& out) {
    halvorn::pv_enzymefile file(path.c_str(), nullptr);
    return outcomeOf<halvorn::pv_enzymefile>(file, out, golden_server::dumpEnzymes);
};
const ReadAndSave kFragmentationRules = [](const std::string& path, const std::string& out) {
    halvorn::pv_fragrulesfile file(path.c_str(), nullptr);
    return outcomeOf<halvorn::pv_fragrulesfile>(file, out, golden_server::dumpFragmentationRules);
};
const ReadAndSave kMasses = [](const std::string& path, const std::string& out) {
    halvorn::pv_masses file(path.c_str(), nullptr);
    return outcomeOf<halvorn::pv_masses>(file, out, golden_server::dumpMasses);
};
const ReadAndSave kModFile = [](const std::string& path, const std::string& out) {
    halvorn::pv_modfile file(path.c_str(), nullptr, false, nullptr);
    return outcomeOf<halvorn::pv_modfile>(file, out, golden_server::dumpModFile);
};
const ReadAndSave kTaxonomy = [](const std::string& path, const std::string& out) {
    halvorn::pv_taxonomyfile file(path.c_str(), nullptr);
    return outcomeOf<halvorn::pv_taxonomyfile>(file, out, golden_server::dumpTaxonomyFile);
};

// The inputs of one kind: the files under inputs/<kind>/ by name, then the generated ones.
std::vector<std::pair<std::string, std::string>> inputsOf(const std::string& kind,
                                                          std::vector<std::pair<std::string, std::string>> generated) {
    std::vector<std::pair<std::string, std::string>> cases;
    const fs::path folder = golden::root() / "server_files" / "inputs" / kind;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file()) cases.emplace_back(entry.path().filename().string(), golden::readWhole(entry.path()));
    }
    std::sort(cases.begin(), cases.end());
    for (auto& g : generated) cases.push_back(std::move(g));
    return cases;
}

void expectGolden(const std::string& kind, const ReadAndSave& readAndSave,
                  std::vector<std::pair<std::string, std::string>> generated = {}) {
    const auto cases = inputsOf(kind, std::move(generated));
    ASSERT_FALSE(cases.empty()) << kind;
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(kind + "/" + name);
        TempFolder folder;
        const Outcome outcome = readAndSave(folder.write(name, text), folder.file("saved"));
        const std::string base = "server_files/expected/" + kind + "/" + name;
        golden::expectMatches(base + ".dump", golden::replaceAll(outcome.dump, folder.path(), "<folder>"));
        golden::expectMatches(base + ".saved", outcome.saved);
    }
}

TEST(GoldenServerFiles, MainConfigurationFiles) {
    expectGolden("main", kMainFile, {{"generated_300_databases.dat", golden_server::largeMainFile(300)}});
}

TEST(GoldenServerFiles, EnzymesFiles) { expectGolden("enzymes", kEnzymes); }

TEST(GoldenServerFiles, FragmentationRulesFiles) { expectGolden("fragmentation_rules", kFragmentationRules); }

TEST(GoldenServerFiles, MassesFiles) { expectGolden("masses", kMasses); }

TEST(GoldenServerFiles, ModFiles) {
    expectGolden("mod_file", kModFile, {{"generated_400_records.txt", golden_server::largeModFile(400)}});
}

TEST(GoldenServerFiles, TaxonomyFiles) { expectGolden("taxonomy", kTaxonomy); }

}  // namespace
