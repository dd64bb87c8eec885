// Unimod and quantitation configuration files as the code reads and saves them now. Each input
// (hand-written files under inputs/ and a larger generated Unimod file) is copied beside its
// schema in a temporary folder, read, dumped (errors, the entries' titles and the mod-file
// names it yields) and saved; the saved file is compared byte for byte.
//
// Token: the temporary folder's path in error texts is written "<folder>" (it differs on every
// run).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "../../parser/temp_folder.h"
#include "../../xmlconf/quant_support.h"
#include "core/pv_errs.h"
#include "generate_unimod.h"
#include "golden_dump.h"
#include "golden_file.h"
#include "xml/pv_quant_configfile.h"
#include "xml/pv_quant_method.h"
#include "xml/pv_umod_aminoacid.h"
#include "xml/pv_umod_configfile.h"
#include "xml/pv_umod_element.h"
#include "xml/pv_umod_modbrick.h"
#include "xml/pv_umod_modification.h"

namespace {

namespace fs = std::filesystem;
using golden::Dump;
using halvorn_test::TempFolder;

void dumpErrors(Dump& d, const halvorn::pv_errors& holder) {
    const halvorn::pv_errs* errs = holder.getErrorHandler();
    d.open("errors");
    for (int i = 1; i <= errs->getNumberOfErrors(); ++i) {
        d.line(std::to_string(errs->getErrorNumber(i)) + " \"" + golden::escaped(errs->getErrorString(i)) + "\"");
    }
    d.close();
}

std::vector<std::pair<std::string, std::string>> inputsOf(const std::string& prefix) {
    std::vector<std::pair<std::string, std::string>> cases;
    for (const auto& entry : fs::directory_iterator(golden::root() / "xml_config" / "inputs")) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0) cases.emplace_back(name, golden::readWhole(entry.path()));
    }
    std::sort(cases.begin(), cases.end());
    return cases;
}

std::string schema(const char* name) { return golden::readWhole(fs::path(HALVORN_SOURCE_DIR) / "src/parser/schemas" / name); }

TEST(GoldenXmlConfig, UnimodFilesAreReadAndSaved) {
    auto cases = inputsOf("unimod_");
    cases.emplace_back("generated_unimod_300.xml", golden_xml::generatedUnimod(300));
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        TempFolder folder;
        const std::string schemaPath = folder.write("unimod_2.xsd", schema("unimod_2.xsd"));
        const std::string path = folder.write(name, text);
        halvorn::pv_umod_configfile file(path.c_str(), schemaPath.c_str(), nullptr);
        Dump d;
        dumpErrors(d, file);
        d.put("elements", file.getNumberOfElements());
        for (int i = 0; i < file.getNumberOfElements(); ++i) {
            const halvorn::pv_umod_element* e = file.getElementByNumber(i);
            d.line("element \"" + golden::escaped(e->getTitle()) + "\" mono \"" + e->getMonoMass() + "\" avge \"" + e->getAvgeMass() + "\"");
        }
        d.put("modifications", file.getNumberOfModifications());
        for (int i = 0; i < file.getNumberOfModifications(); ++i) d.put("modification", file.getModificationByNumber(i)->getTitle());
        d.put("aminoAcids", file.getNumberOfAminoAcids());
        d.put("modBricks", file.getNumberOfModBricks());
        for (const std::string& modFileName : file.getModFileList(7)) d.put("modFileName", modFileName);
        d.put("validateDocument", file.validateDocument());
        file.save_file();
        d.open("after save");
        dumpErrors(d, file);
        d.close();
        golden::expectMatches("xml_config/expected/" + name + ".dump", golden::replaceAll(d.text(), folder.path(), "<folder>"));
        golden::expectMatches("xml_config/expected/" + name + ".saved", golden::replaceAll(TempFolder::read(path), folder.path(), "<folder>"));
    }
}

TEST(GoldenXmlConfig, QuantitationFilesAreReadAndSaved) {
    // The methods of the quantitation tests (reporter, precursor and average protocols), as
    // written and with CR LF line ends and a comment.
    auto cases = inputsOf("quantitation_");
    std::string crlf = golden::replaceAll(quant_test::fixture(), "\n", "\r\n");
    crlf.insert(crlf.find("<quantitation"), "<!-- edited by hand -->\r\n");
    cases.emplace_back("quantitation_01_three_methods.xml", quant_test::fixture());
    cases.emplace_back("quantitation_02_crlf_and_comment.xml", crlf);
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        TempFolder folder;
        const std::string schemaPath = folder.write("quantitation_1.xsd", schema("quantitation_1.xsd"));
        const std::string path = folder.write(name, text);
        halvorn::pv_quant_configfile file(path.c_str(), schemaPath.c_str(), nullptr);
        Dump d;
        dumpErrors(d, file);
        d.put("methods", file.getNumberOfMethods());
        for (int i = 0; i < file.getNumberOfMethods(); ++i) d.put("method", file.getMethodByNumber(i)->getName());
        file.save_file();
        d.open("after save");
        dumpErrors(d, file);
        d.close();
        golden::expectMatches("xml_config/expected/" + name + ".dump", golden::replaceAll(d.text(), folder.path(), "<folder>"));
        golden::expectMatches("xml_config/expected/" + name + ".saved", golden::replaceAll(TempFolder::read(path), folder.path(), "<folder>"));
    }
}

}  // namespace
