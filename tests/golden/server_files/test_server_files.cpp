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
#include "config/pv_databases.h"
#include "config/pv_installer_update.h"
#include "config/pv_unigeneoptions.h"
#include "core/pv_errs.h"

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

// A machine of a known name and processor layout, for the installer's update.
class GoldenInstaller : public halvorn::pv_installer_update {
public:
    GoldenInstaller() : pv_installer_update(2) {}

protected:
    std::string hostName() const override { return "searchhost"; }
    int logicalProcessorsPerPhysical() const override { return 2; }
};

// The installer's update of a hand-edited file from the template (every flag but the cluster's),
// and a fresh installation: the template's placeholders in new Options lines and twice on one
// line are all filled. The messages and the file saved.
TEST(GoldenServerFiles, InstallerUpdate) {
    const std::string templ = golden::input("server_files/inputs/installer/not.parvex.dat");
    const std::string existing = golden::input("server_files/inputs/installer/parvex.dat");
    const uint32_t flags = 1 | 2 | 4 | 16 | 32 | 64 | 128;
    for (const bool fresh : {false, true}) {
        SCOPED_TRACE(fresh ? "fresh" : "update");
        TempFolder folder;
        const std::string templPath = folder.write("not.parvex.dat", templ);
        const std::string existingPath = fresh ? std::string() : folder.write("parvex.dat", existing);
        halvorn::pv_datfile file;
        halvorn::pv_errs errs;
        errs.setLoggingLevel(halvorn::pv_errs::sev_info);
        golden::Dump d;
        d.put("run", GoldenInstaller().run(file, errs, templPath.c_str(), existingPath.c_str(), "/srv/parvex",
                                           "http://searchhost/parvex", "/srv/sequence", false, 0, "Parvex Users",
                                           nullptr, flags));
        d.open("messages");
        for (int i = 1; i <= errs.getNumberOfErrors(); ++i)
            d.line(std::to_string(errs.getErrorNumber(i)) + " \"" + golden::escaped(errs.getErrorString(i)) + "\"");
        d.close();
        file.setFileName(folder.file("saved").c_str());
        d.put("save", file.save_file());
        const std::string base = std::string("server_files/expected/installer/") + (fresh ? "fresh" : "update");
        golden::expectMatches(base + ".dump", golden::replaceAll(d.text(), folder.path(), "<folder>"));
        golden::expectMatches(base + ".saved", TempFolder::read(folder.file("saved")));
    }
}

// The installer's update of a file without a WWW or an Options section: the sections it makes
// (SwissProt's web lines, the Options lines it adds and sets) are in the file saved.
TEST(GoldenServerFiles, InstallerUpdateOfAFileWithoutOptionsOrWww) {
    const std::string templ = golden::input("server_files/inputs/installer/not.parvex.dat");
    const std::string existing = golden::input("server_files/inputs/installer_bare/parvex.dat");
    const uint32_t flags = 1 | 2 | 4 | 16 | 32 | 64 | 128;
    TempFolder folder;
    const std::string templPath = folder.write("not.parvex.dat", templ);
    const std::string existingPath = folder.write("parvex.dat", existing);
    halvorn::pv_datfile file;
    halvorn::pv_errs errs;
    errs.setLoggingLevel(halvorn::pv_errs::sev_info);
    golden::Dump d;
    d.put("run", GoldenInstaller().run(file, errs, templPath.c_str(), existingPath.c_str(), "/srv/parvex",
                                       "http://searchhost/parvex", "/srv/sequence", false, 0, "Parvex Users", nullptr,
                                       flags));
    d.open("messages");
    for (int i = 1; i <= errs.getNumberOfErrors(); ++i)
        d.line(std::to_string(errs.getErrorNumber(i)) + " \"" + golden::escaped(errs.getErrorString(i)) + "\"");
    d.close();
    file.setFileName(folder.file("saved").c_str());
    d.put("save", file.save_file());
    golden::expectMatches("server_files/expected/installer_bare/update.dump",
                          golden::replaceAll(d.text(), folder.path(), "<folder>"));
    golden::expectMatches("server_files/expected/installer_bare/update.saved", TempFolder::read(folder.file("saved")));
}

// UniGene lines in the forms users write ("name file", "name:file", "name: file", a name that
// holds a colon; a path with blanks after the colon): each found by its name, then each set by
// that name, and the file saved.
void unigeneFoundAndSet(const std::string& stem, const std::vector<const char*>& names,
                        const std::vector<const char*>& setNames) {
    TempFolder folder;
    halvorn::pv_datfile file(
        folder.write("parvex.dat", golden::input("server_files/inputs/unigene/" + stem)).c_str(), 0, nullptr);
    golden::Dump d;
    d.open("found");
    for (const char* name : names) d.put(name, file.getUniGeneOptions()->getPropValStringByName(name));
    d.close();
    halvorn::pv_unigeneoptions unigene(*file.getUniGeneOptions());
    d.open("set");
    for (const char* name : setNames)
        d.put(name, unigene.setPropValStringByName(name, (std::string("../unigene/new/") + name).c_str(), false));
    d.put("lines", unigene.getNumberOfProperties());
    d.close();
    file.setUniGeneOptions(&unigene);
    d.put("save", file.save_file());
    const halvorn::pv_datfile reread(folder.file("parvex.dat").c_str(), 0, nullptr);
    d.open("read back");
    for (const char* name : names) d.put(name, reread.getUniGeneOptions()->getPropValStringByName(name));
    d.close();
    golden::expectMatches("server_files/expected/unigene/" + stem + ".dump",
                          golden::replaceAll(d.text(), folder.path(), "<folder>"));
    golden::expectMatches("server_files/expected/unigene/" + stem + ".saved",
                          TempFolder::read(folder.file("parvex.dat")));
}

TEST(GoldenServerFiles, UniGeneLinesFoundAndSetByName) {
    unigeneFoundAndSet("parvex.dat", {"EST_human", "EST_mouse", "EST_rat", "IPI:human", "IPI", "EST"},
                       {"EST_human", "EST_mouse", "EST_rat", "IPI:human"});
}

TEST(GoldenServerFiles, UniGenePathsWithBlanksAfterTheColon) {
    unigeneFoundAndSet("paths.dat",
                       {"EST_mouse", "EST_rat", "EST_human", "EST_cow", "IPI:human", "IPI:mouse", "IPI"},
                       {"EST_mouse", "EST_rat", "EST_human", "EST_cow", "IPI:human", "IPI:mouse"});
}

// Deletes from a Databases section with a comment block above each database: the first by
// number, an inner one by name (a name with a colon), the last; each saved file.
TEST(GoldenServerFiles, DatabasesDeletes) {
    const std::string text = golden::input("server_files/inputs/databases_delete/parvex.dat");
    const struct {
        const char* name;
        std::function<bool(halvorn::pv_databases&)> remove;
    } cases[] = {
        {"first_by_number", [](halvorn::pv_databases& s) { return s.deleteDatabaseByNumber(0); }},
        {"inner_by_name", [](halvorn::pv_databases& s) { return s.deleteDatabaseByName("IPI:human"); }},
        {"last_by_number", [](halvorn::pv_databases& s) { return s.deleteDatabaseByNumber(4); }},
        {"two_in_a_row", [](halvorn::pv_databases& s) {
             return s.deleteDatabaseByNumber(1) && s.deleteDatabaseByName("EST_human");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        halvorn::pv_datfile file(folder.write("parvex.dat", text).c_str(), 0, nullptr);
        halvorn::pv_databases databases(*file.getDatabases());
        golden::Dump d;
        d.put("deleted", c.remove(databases));
        file.setDatabases(&databases);
        d.put("save", file.save_file());
        const std::string base = std::string("server_files/expected/databases_delete/") + c.name;
        golden::expectMatches(base + ".dump", golden::replaceAll(d.text(), folder.path(), "<folder>"));
        golden::expectMatches(base + ".saved", TempFolder::read(folder.file("parvex.dat")));
    }
}

}  // namespace
