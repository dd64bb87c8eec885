// What documents of many small nodes cost each XML reader, against valid documents: one read per
// process, so that the peak resident size /usr/bin/time reports belongs to that read alone
// (bench/xml_node_budget.sh runs them all and prints the peak as a multiple of the file).
//
//   bench_xml_node_budget make FOLDER      writes the documents into FOLDER
//   bench_xml_node_budget read KIND FILE   reads FILE as KIND and prints "refused" or "read"
//
// Kinds: options, archive, project, status (the engine's readers, from a file stream), method
// (method files), unimod (the parser library's file reader with the Unimod schema), reply (the
// parser library's buffer reader, as for server replies). Documents: 16 MiB of "<a/>", "<?a?>"
// or "<!---->" inside the root element of a small valid document of each kind, and valid ones:
// an archive of 100,000 lists, a method file of a million children, the public Unimod file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "../tests/export/export_fixtures.h"
#include "core/pv_errs.h"
#include "eng/pkl_archive_reader.h"
#include "eng/pkl_archive_writer.h"
#include "eng/proc_opts.h"
#include "eng/project.h"
#include "eng/search_status_colln.h"
#include "ntb/xml_navigator.h"
#include "pal/exception.h"
#include "pal/progress.h"
#include "xml/pv_umod_configfile.h"
#include "xml/pv_xml_dom_helper.h"

namespace {

using namespace export_test;

const std::size_t kShapeBytes = std::size_t(16) << 20;
const char* const kPublicUnimod = "/usr/share/openms/CHEMISTRY/unimod.xml";

std::string unimodSchema() { return std::string(HALVORN_SOURCE_DIR) + "/src/parser/schemas/unimod_2.xsd"; }

std::string archive(std::size_t lists)
{
  Source s;
  ListVector all;
  for (std::size_t i = 1; i <= lists; ++i) {
    SmartPtr<PeakList> list(new PeakList(s.pool, s.group(static_cast<uint32_t>(i), {10}, 2), peaks({}), 500.25,
                                         static_cast<int16_t>(2)));
    list->setId(static_cast<uint32_t>(i));
    all.push_back(list);
  }
  std::ostringstream out;
  raxoeng::PklArchiveWriter::writeArchive(out, *s.options, all, {}, {});
  return out.str();
}

std::string options()
{
  std::ostringstream out;
  raxoeng::ProcOpts().save(out, {}, {});
  return out.str();
}

std::string project()
{
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<raxoProject xmlns=\"http://www.halvorn.com/xmlns/schema/raxo_project_1\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" majorVersion=\"1\" minorVersion=\"3\" "
         "endian=\"little\"><properties><raxoVersion>2.1.1.0</raxoVersion><controllerId>0</controllerId>"
         "</properties><projectStreams count=\"0\"/><dataSources count=\"0\"/></raxoProject>";
}

std::string status()
{
  std::ostringstream out;
  raxoeng::ParvexSearchStatusColln().saveToStream(out, {}, {});
  return out.str();
}

std::string unimod()
{
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<umod:unimod xmlns:umod=\"http://www.unimod.org/xmlns/schema/"
         "unimod_2\" majorVersion=\"2\" minorVersion=\"0\">\n<umod:elements><umod:elem title=\"H\" "
         "full_name=\"Hydrogen\" avge_mass=\"1.00794\" mono_mass=\"1.007825035\"/></umod:elements>\n"
         "<umod:modifications><umod:mod title=\"Phospho\" full_name=\"Phosphorylation\" approved=\"1\">"
         "<umod:specificity site=\"S\" position=\"Anywhere\" hidden=\"0\" spec_group=\"1\" "
         "classification=\"Post-translational\"/><umod:delta composition=\"H O(3) P\" avge_mass=\"79.9663\" "
         "mono_mass=\"79.966331\"><umod:element symbol=\"H\" number=\"1\"/></umod:delta></umod:mod>"
         "</umod:modifications>\n<umod:amino_acids><umod:aa title=\"A\" three_letter=\"Ala\" avge_mass=\"71.0779\" "
         "mono_mass=\"71.037114\"/></umod:amino_acids>\n<umod:mod_bricks><umod:brick title=\"H\" "
         "avge_mass=\"1.0079\" mono_mass=\"1.007825\"/></umod:mod_bricks>\n</umod:unimod>\n";
}

void write(const std::string& folder, const std::string& name, const std::string& bytes)
{
  std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
}

// The document with `shape` repeated to 16 MiB just inside its root element.
std::string filled(const std::string& document, const std::string& shape)
{
  std::size_t at = document.find("?>");
  at = document.find('<', at == std::string::npos ? 0 : at + 2);
  at = document.find('>', at) + 1;
  std::string nodes;
  nodes.reserve(kShapeBytes + shape.size());
  while (nodes.size() < kShapeBytes) nodes += shape;
  return document.substr(0, at) + nodes + document.substr(at);
}

int make(const std::string& folder)
{
  const struct {
    const char* kind;
    std::string document;
  } kinds[] = {
      {"options", options()},
      {"archive", archive(1)},
      {"project", project()},
      {"status", status()},
      {"method", "<FASTCalib version=\"2\"><URefFull>20</URefFull></FASTCalib>"},
      {"unimod", unimod()},
      {"reply", "<r a=\"1\"><v>2</v></r>"},
  };
  const struct {
    const char* name;
    const char* shape;
  } shapes[] = {{"elements", "<a/>"}, {"instructions", "<?a?>"}, {"comments", "<!---->"}};
  for (const auto& k : kinds) {
    write(folder, std::string(k.kind) + "-valid-small.xml", k.document);
    for (const auto& s : shapes) {
      write(folder, std::string(k.kind) + "-16MiB-" + s.name + ".xml", filled(k.document, s.shape));
    }
  }
  write(folder, "archive-valid-100000-lists.xml", archive(100000));
  std::string wide = "<FASTCalib version=\"2\">";
  for (int i = 0; i < 1000000; ++i) wide += "<OCPCalibrationConstantPlaceholder/>";
  write(folder, "method-valid-1000000-children.xml", wide + "</FASTCalib>");
  std::ifstream publicFile(kPublicUnimod, std::ios::binary);
  if (publicFile) {
    std::ostringstream bytes;
    bytes << publicFile.rdbuf();
    write(folder, "unimod-valid-public.xml", bytes.str());
  }
  return 0;
}

bool read(const std::string& kind, const std::string& file)
{
  if (kind == "method") return ZDAL::AIDA::CXmlNavigator().Load(file);
  if (kind == "unimod") {
    halvorn::pv_umod_configfile umod(file.c_str(), unimodSchema().c_str(), nullptr);
    return umod.isValid();
  }
  if (kind == "reply") {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string text = bytes.str();
    halvorn::pv_errs errs;
    halvorn::pv_xml_dom_helper helper(&errs);
    return helper.parseBuffer(file.c_str(), text.data(), static_cast<int>(text.size()));
  }
  std::ifstream in(file, std::ios::binary);
  try {
    if (kind == "options") {
      raxoeng::ProcOpts().load(in, PAL::FilePath(), {}, {});
    } else if (kind == "archive") {
      Source s;
      ListTarget target;
      PAL::SmartPtr<raxoeng::ScanPool> pool = s.pool;
      raxoeng::PklArchiveReader::load(in, target, [pool]() { return pool; }, PAL::FilePath(), {}, {});
    } else if (kind == "project") {
      raxoeng::Project p;
      PAL::SmartPtr<PAL::Progress> node(new PAL::Progress(0, PAL::Message(0x4C021393), {}, 1, 1));
      p.readXml(in, PAL::FilePath(), {}, node);
    } else if (kind == "status") {
      raxoeng::ParvexSearchStatusColln().loadFromStream(in, PAL::FilePath(), {}, {});
    }
    return true;
  } catch (const PAL::Exception&) {
    return false;
  }
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc == 3 && std::strcmp(argv[1], "make") == 0) return make(argv[2]);
  if (argc != 4 || std::strcmp(argv[1], "read") != 0) {
    std::fprintf(stderr, "usage: %s make FOLDER | read KIND FILE\n", argv[0]);
    return 2;
  }
  bool ok = false;
  try {
    ok = read(argv[2], argv[3]);
  } catch (...) {
    std::printf("failed\n");
    return 1;
  }
  std::printf("%s\n", ok ? "read" : "refused");
  return 0;
}
