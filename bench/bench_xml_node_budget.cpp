// What documents of many small nodes cost each XML reader, against valid documents: one read per
// process, so that the peak resident size /usr/bin/time reports belongs to that read alone
// (bench/xml_node_budget.sh runs them all and prints the peak as a multiple of the file).
//
//   bench_xml_node_budget make FOLDER      writes the documents into FOLDER
//   bench_xml_node_budget read KIND FILE   reads FILE as KIND and prints "refused" or "read"
//
// Kinds: options, archive, project, status (the engine's readers, from a file stream), method
// (method files), unimod (the parser library's file reader with the Unimod schema), reply (the
// parser library's buffer reader, as for server replies), users (the security store: FILE is the
// store's cgi folder; its size is that of config/user.xml). Documents: 16 MiB of each of eight
// kinds of small node inside the root element of a small valid document of each kind ("<a/>",
// "<?a?>", "<!---->", "x<a/>", "<![CDATA[]]>", "<a b=\"\" c=\"\" d=\"\"/>", "<a>&#945;</a>",
// "<a>1</a>"), elements nested 300 deep, and valid ones: an archive of 100,000 lists, a method file
// of a million children, the public Unimod file; and the capacity rows: a security store of
// 200,000 users written by the library's save, a Unimod file of 25 MB shaped like the public one,
// a method file of 64 MiB of parameter elements of three attributes, a note of 80,000 "&#945;", the
// densest document the node bound lets through (16 MB of "\n  <v>123456</v>") and an archive of
// 100,000 lists.
//   bench_xml_node_budget make-capacity FOLDER   writes only the capacity rows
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
#include "../tests/xmlconf/umod_documents.h"
#include "security_bench_store.h"
#include <filesystem>
#include <unistd.h>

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

// The document with `content` just inside its root element.
std::string inside(const std::string& document, const std::string& content)
{
  std::size_t at = document.find("?>");
  at = document.find('<', at == std::string::npos ? 0 : at + 2);
  at = document.find('>', at) + 1;
  return document.substr(0, at) + content + document.substr(at);
}

// The document with `shape` repeated to 16 MiB just inside its root element.
std::string filled(const std::string& document, const std::string& shape)
{
  std::string nodes;
  nodes.reserve(kShapeBytes + shape.size());
  while (nodes.size() < kShapeBytes) nodes += shape;
  return inside(document, nodes);
}

// A security store of `users` users (about 465 bytes each) and one group, in the folders of a
// server below `root`, written by the library's own save.
bool makeStore(const std::string& root, int users)
{
  for (const char* folder : {"cgi", "config", "sessions", "logs"}) std::filesystem::create_directories(root + "/" + folder);
  std::filesystem::copy_file(std::string(HALVORN_SOURCE_DIR) + "/src/parser/schemas/parvex_security_1_0.xsd",
                             root + "/config/parvex_security_1_0.xsd", std::filesystem::copy_options::overwrite_existing);
  std::ofstream(root + "/config/security_tasks.xml") << bench_security::kTasksFile;
  char here[4096];
  if (::getcwd(here, sizeof here) == nullptr || ::chdir((root + "/cgi").c_str()) != 0) return false;
  bench_security::BenchStore store;
  halvorn::pv_group readers(1001, "readers");
  for (int id = 1001; id < 1001 + users; ++id) {
    store.put(halvorn::pv_user(id, "user" + std::to_string(id), "secret1", 0, "User " + std::to_string(id),
                               "user" + std::to_string(id) + "@example.org", halvorn::pv_user::USER_NORMAL, true));
    readers.addUser(id);
  }
  store.put(readers);
  const bool saved = store.save();
  return ::chdir(here) == 0 && saved;
}

// The capacity rows.
int makeCapacity(const std::string& folder)
{
  std::string method = "<?xml version=\"1.0\"?>\n<method>\n";
  const std::size_t most = (std::size_t(64) << 20) - 64;
  for (int i = 0;; ++i) {
    const std::string line = " <param name=\"P" + std::to_string(1000000 + i) + "\" value=\"0.125\" unit=\"V\"/>\n";
    if (method.size() + line.size() + 10 > most) break;
    method += line;
  }
  write(folder, "method-valid-64MiB.xml", method + "</method>\n");
  method = std::string();
  write(folder, "unimod-valid-25MB.xml", umod_test::publicShapedDocument(15000));
  std::string note = "<r><note>";
  for (int i = 0; i < 80000; ++i) note += "&#945;";
  write(folder, "reply-valid-escaped-note.xml", note + "</note></r>");
  // The densest document the node bound lets through: a node for every 8 bytes.
  std::string dense = "<r>";
  for (int i = 0; i < 1000000; ++i) dense += "\n  <v>" + std::to_string(100000 + i) + "</v>";
  write(folder, "reply-valid-dense-16MB.xml", dense + "\n</r>");
  write(folder, "archive-valid-100000-lists.xml", archive(100000));
  return makeStore(folder + "/users-valid-200000", 200000) ? 0 : 1;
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
  } shapes[] = {{"elements", "<a/>"},         {"instructions", "<?a?>"},
                {"comments", "<!---->"},      {"texts", "x<a/>"},
                {"cdata", "<![CDATA[]]>"},    {"attributes", "<a b=\"\" c=\"\" d=\"\"/>"},
                {"references", "<a>&#945;</a>"}, {"text-elements", "<a>1</a>"}};
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "<a>";
  for (int i = 0; i < 300; ++i) deep += "</a>";
  for (const auto& k : kinds) {
    write(folder, std::string(k.kind) + "-valid-small.xml", k.document);
    for (const auto& s : shapes) {
      write(folder, std::string(k.kind) + "-16MiB-" + s.name + ".xml", filled(k.document, s.shape));
    }
    write(folder, std::string(k.kind) + "-depth-300.xml", inside(k.document, deep));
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
  if (kind == "users") {
    if (::chdir(file.c_str()) != 0) return false;
    halvorn::pv_security store;
    return store.isValid() && !store.getAllUserIDs().empty();
  }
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
    const bool parsed = helper.parseBuffer(file.c_str(), text.data(), static_cast<int>(text.size()));
    if (!parsed) std::fprintf(stderr, "%s\n", errs.getLastErrorString().c_str());
    return parsed;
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
  if (argc == 3 && std::strcmp(argv[1], "make-capacity") == 0) return makeCapacity(argv[2]);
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
