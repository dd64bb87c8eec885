// What hostile XML documents cost to read: one read per process, so that the peak resident size
// that /usr/bin/time reports belongs to that read alone (bench/xml_value_bounds.sh runs them all).
//
//   bench_xml_value_bounds make FOLDER      writes the documents into FOLDER
//   bench_xml_value_bounds read KIND FILE   reads FILE as KIND (project, archive, method, config)
//                                           and prints "refused" or "read"
//
// The documents: values far longer than any real one (a 60 MiB path, 64 MiB attributes in UTF-8,
// EBCDIC and UTF-16, method files with entities and with a quote in a DOCTYPE's instruction), and
// a small valid one of each kind for comparison.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "../tests/export/export_fixtures.h"
#include "../tests/support/encoded_text.h"
#include "eng/pkl_archive_reader.h"
#include "eng/pkl_archive_writer.h"
#include "eng/project.h"
#include "ntb/xml_navigator.h"
#include "pal/code_cvt.h"
#include "pal/exception.h"
#include "zip_storage/storage.h"
#include "core/pv_errs.h"
#include "xml/pv_xml_dom_helper.h"

namespace {

using namespace export_test;

PAL::FilePath posixPath(const std::string& text)
{
  return PAL::FilePath(PAL::fromUtf8(text), PAL::FilePath::kNameSpacePosix);
}

// The three arguments go into the text unescaped, so callers must pass characters that XML allows
// as they are. Each can be grown alone: version and relative as element text, alt as an attribute
// value.
std::string projectDocument(const std::string& version, const std::string& relative, const std::string& alt)
{
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<raxoProject xmlns=\"http://www.halvorn.com/xmlns/schema/raxo_project_1\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" majorVersion=\"1\" minorVersion=\"3\" "
         "endian=\"little\"><properties><raxoVersion>" +
         version +
         "</raxoVersion><controllerId>0</controllerId></properties><projectStreams count=\"0\"/>"
         "<dataSources count=\"1\"><dataSource id=\"0\"><format>0</format><path><relativeWin>" +
         relative + "</relativeWin><fullWin alt=\"" + alt +
         "\">/data/run.txt</fullWin></path><sample>1</sample><verifyHash>abc</verifyHash></dataSource>"
         "</dataSources></raxoProject>";
}

// The document in `encoding`, declared so.
std::string in(const std::string& utf8, const std::string& encoding)
{
  // UTF-8 text is returned untouched, so a document without a declaration stays without one.
  if (encoding == "UTF-8") return utf8;
  std::string text = utf8;
  // The 16 characters replaced are exactly encoding="UTF-8", quotes included. A text without them,
  // such as the bare method and config documents, gets a whole declaration put in front instead.
  // This happens before the conversion, so the declaration is converted along with the rest.
  const std::size_t at = text.find("encoding=\"UTF-8\"");
  if (at != std::string::npos) text.replace(at, 16, "encoding=\"" + encoding + "\"");
  else text = "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>" + text;
  return encodedAs(text, encoding.c_str());
}

// The name picks the container: a "project-" prefix wraps the bytes in a ZIP archive, and other
// names give a plain file. The size printed is that of the document, not of the archive around it.
void write(const std::string& folder, const std::string& name, const std::string& bytes)
{
  if (name.compare(0, 8, "project-") == 0) {
    // A project file: the document as the project member of a ZIP archive.
    zipstor::ZipStorage storage;
    storage.open(posixPath(folder + "/" + name), zipstor::ZipStorage::Create);
    PAL::SmartPtr<zipstor::StorageOutStream> out = storage.openOutStream(raxoeng::Project::kProjectMember, -1);
    out->write(bytes.data(), static_cast<unsigned>(bytes.size()));
    // The member stream is closed before the commit, so the archive is committed with the member
    // complete.
    out->close();
    storage.commit(PAL::SmartPtr<PAL::Progress>());
    std::printf("%s %zu bytes\n", name.c_str(), bytes.size());
    return;
  }
  // The temporary stream is flushed and closed at the end of this statement, before the size is
  // printed. It creates no directories, so the folder must already exist.
  std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
  std::printf("%s %zu bytes\n", name.c_str(), bytes.size());
}

int make(const std::string& folder)
{
  const std::string mib60(std::size_t(60) << 20, 'p');
  write(folder, "project-valid.xml", projectDocument("2.1.1.0", "run.txt", ""));
  write(folder, "project-relative-60MiB.xml", projectDocument("2.1.1.0", mib60, ""));
  write(folder, "project-version-60MiB.xml", projectDocument(mib60, "run.txt", ""));
  write(folder, "project-alt-60MiB-IBM037.xml", in(projectDocument("2.1.1.0", "run.txt", mib60), "IBM037"));
  {
    Source s;
    std::ostringstream out;
    PAL::SmartPtr<raxoeng::PeakList> list = msmsList(s);
    raxoeng::PklArchiveWriter::writeArchive(out, *s.options, {list}, {}, {});
    const std::string archive = out.str();
    // The valid archive is also the template for the three variants below, which differ from it
    // just in the endian value and the encoding.
    write(folder, "archive-valid.xml", archive);
    for (const char* encoding : {"UTF-8", "IBM037", "UTF-16"}) {
      std::string text = archive;
      const std::string endian = "endian=\"little\"";
      // UTF-16 spends two bytes on each of these characters, so 32 Mi of them fill the same 64 MiB
      // in the file as in the other two encodings. The file name carries the character count,
      // hence "32MiB" for UTF-16.
      const std::size_t length = std::strcmp(encoding, "UTF-16") == 0 ? std::size_t(32) << 20 : std::size_t(64) << 20;
      // The search text must match the writer's output exactly; if it is not found, replace throws
      // std::out_of_range.
      text.replace(text.find(endian), endian.size(), "endian=\"" + std::string(length, 'e') + "\"");
      write(folder, std::string("archive-attribute-") + std::to_string(length >> 20) + "MiB-" + encoding + ".xml",
            in(text, encoding));
    }
  }
  // Expansion is the cost here: 300 references to a 1 MiB entity stand for 300 MiB of text, while
  // the file itself is little more than 1 MiB.
  const std::string entity = "<!DOCTYPE x [<!ENTITY e \"" + std::string(std::size_t(1) << 20, 'e') + "\">]>";
  std::string references;
  for (int i = 0; i < 300; ++i) references += "&e;";
  write(folder, "method-valid.xml", "<xmass><parameter id=\"7\"><name>A</name></parameter></xmass>");
  write(folder, "method-entity-1MiB-x300.xml", entity + "<x>" + references + "</x>");
  // The lone quote inside the instruction opens no literal. A scan that took it for one would run
  // past the end of the DOCTYPE, up to the quote that starts the 60 MiB attribute.
  write(folder, "method-pi-quote-attribute-60MiB.xml", "<!DOCTYPE x [<?pi \"?>]><x a=\"" + mib60 + "\"/>");
  write(folder, "method-attribute-60MiB-IBM037.xml", in("<x a=\"" + mib60 + "\"/>", "IBM037"));
  write(folder, "config-valid.xml", "<r a=\"1\"><v>2</v></r>");
  write(folder, "config-attribute-60MiB-IBM037.xml", in("<r a=\"" + mib60 + "\"/>", "IBM037"));
  write(folder, "config-text-60MiB.xml", "<r><v>" + mib60 + "</v></r>");
  return 0;
}

// Opens a project file holding the document, as a client does.
bool readProject(const std::string& file)
{
  raxoeng::Project project;
  try {
    // A PAL::Exception counts as a refusal; any other exception passes on to main, which reports
    // "failed".
    project.open(posixPath(file), 1, PAL::FilePath(), {}, {});
    return true;
  } catch (const PAL::Exception& e) {
    // The reason goes to stderr on request, leaving stdout with the one-word result.
    if (std::getenv("BENCH_VERBOSE") != nullptr) std::fprintf(stderr, "%ls\n", e.text().c_str());
    return false;
  }
}

bool readArchive(const std::string& file)
{
  std::ifstream stream(file, std::ios::binary);
  Source s;
  ListTarget target;
  PAL::SmartPtr<raxoeng::ScanPool> pool = s.pool;
  try {
    // The document is parsed from the file stream, not from a buffer filled beforehand as in
    // readConfig. The callback hands out the fixture's own scan pool.
    raxoeng::PklArchiveReader::load(stream, target, [pool]() { return pool; }, PAL::FilePath(), {}, {});
    return true;
  } catch (const PAL::Exception&) {
    return false;
  }
}

bool readConfig(const std::string& file)
{
  // Opening at the end lets tellg give the size, and the seek back to 0 must come before the read.
  // For a file that cannot be opened tellg gives -1, the string's constructor throws, and main
  // prints "failed".
  std::ifstream stream(file, std::ios::binary | std::ios::ate);
  std::string bytes(static_cast<std::size_t>(stream.tellg()), '\0');
  stream.seekg(0);
  stream.read(&bytes[0], static_cast<std::streamsize>(bytes.size()));
  halvorn::pv_errs errs;
  halvorn::pv_xml_dom_helper helper(&errs);
  // The whole file is already in memory at this point, so the measured peak includes its size,
  // about 60 MiB for the large documents, on top of what parsing takes.
  return helper.parseBuffer(file.c_str(), bytes.data(), static_cast<int>(bytes.size()));
}

}  // namespace

// Exit codes: 0 for both "read" and "refused", 1 when an unexpected exception ends the read, 2 for
// wrong usage or an unknown kind. Scripts must therefore tell a refusal from a read by the printed
// word.
int main(int argc, char** argv)
{
  if (argc == 3 && std::strcmp(argv[1], "make") == 0) return make(argv[2]);
  if (argc != 4 || std::strcmp(argv[1], "read") != 0) {
    std::fprintf(stderr, "usage: %s make FOLDER | read project|archive|method|config FILE\n", argv[0]);
    return 2;
  }
  const std::string kind = argv[2];
  const std::string file = argv[3];
  bool read = false;
  try {
    if (kind == "project") read = readProject(file);
    else if (kind == "archive") read = readArchive(file);
    else if (kind == "method") read = ZDAL::AIDA::CXmlNavigator().Load(file);
    else if (kind == "config") read = readConfig(file);
    else return 2;
  } catch (...) {
    std::printf("failed\n");
    return 1;
  }
  std::printf("%s\n", read ? "read" : "refused");
  return 0;
}
