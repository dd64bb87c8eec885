// Every reader of the parser library refuses a named pipe at once, with its own error, instead
// of waiting in the open for a writer that never comes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>

#include "../parser/temp_folder.h"
#include "chemistry/pv_enzymefile.h"
#include "chemistry/pv_fragrulesfile.h"
#include "chemistry/pv_masses.h"
#include "chemistry/pv_modfile.h"
#include "config/pv_datfile.h"
#include "config/pv_installer_update.h"
#include "core/pv_config_file_errors.h"
#include "core/pv_errs.h"
#include "core/pv_open_config_file.h"
#include "results/pv_parvexresfile.h"
#include "results/pv_unigene.h"
#include "taxonomy/pv_taxonomyfile.h"
#include "xml/pv_quant_configfile.h"
#include "xml/pv_umod_configfile.h"
#include "xml/pv_xml_dom_helper.h"

namespace {

using halvorn::PV_ERR_NOT_REGULAR_FILE;
using halvorn_test::TempFolder;

// Every entry of `errs` as "code: message" lines.
std::string errorsOf(const halvorn::pv_errs* errs) {
  std::string text;
  for (int i = 1; i <= errs->getNumberOfErrors(); ++i)
    text += std::to_string(errs->getErrorNumber(i)) + ": " + errs->getErrorString(i) + "\n";
  return text;
}

std::string errorsOf(const halvorn::pv_errors& object) { return errorsOf(object.getErrorHandler()); }

// Runs `read` on a worker thread and tells whether it ended within the bound. Should it still
// wait in the open, writers that leave at once let it go on (it then reads an empty pipe), so
// that the test ends either way.
bool endsWithoutWaiting(const std::string& pipe, const std::function<void()>& read) {
  auto reading = std::async(std::launch::async, read);
  if (reading.wait_for(std::chrono::seconds(10)) == std::future_status::ready) {
    reading.get();
    return true;
  }
  for (int i = 0; i < 600 && reading.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready; ++i) {
    const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
  }
  return false;
}

// Reads the machine's processor list as the installer update does.
struct InstallerProbe : halvorn::pv_installer_update {
  using pv_installer_update::logicalProcessorsPerPhysical;
};

struct PipeCase {
  const char* reader;
  // Reads `pipe` (in `folder`) and gives the errors the reader recorded.
  std::function<std::string(const TempFolder& folder, const std::string& pipe)> read;
  // Text the errors must hold: the library's own error naming the pipe.
  std::function<std::string(const std::string& pipe)> expected;
};

// A case's reading for a file kind whose constructor reads the file named first, followed by
// `rest` (null settings and the like).
template <typename File, typename... Rest>
std::function<std::string(const TempFolder&, const std::string&)> errorsOfRead(Rest... rest) {
  return [=](const TempFolder&, const std::string& pipe) {
    File file(pipe.c_str(), rest...);
    return errorsOf(file);
  };
}

std::string notRegular(const std::string& pipe) {
  return std::to_string(PV_ERR_NOT_REGULAR_FILE) + ": The file " + pipe + " is not a regular file";
}

std::string xmlNotRegular(const std::string& pipe) {
  return "2049: XML library failure with error: " + pipe +
         ": line 0, col 0 - not a regular file (a named pipe, a device or a folder)";
}

const PipeCase kPipeCases[] = {
    {"main configuration",
     [](const TempFolder&, const std::string& pipe) {
       halvorn::pv_datfile file(pipe.c_str(), 0, nullptr);
       EXPECT_FALSE(file.isReadWhole());
       return errorsOf(file);
     },
     notRegular},
    {"main configuration's @include",
     [](const TempFolder& folder, const std::string& pipe) {
       const std::string path = folder.write("parvex.dat", "Cluster\nEnabled 0\n@include " + pipe + "\nend\n");
       halvorn::pv_datfile file(path.c_str(), 0, nullptr);
       EXPECT_FALSE(file.isReadWhole());
       return errorsOf(file);
     },
     notRegular},
    {"node role file of the main configuration",
     [](const TempFolder& folder, const std::string& pipe) {
       // "../config/iam.dat" seen from the working folder "work" is the pipe.
       ::mkdir(folder.file("work").c_str(), 0700);
       ::mkdir(folder.file("config").c_str(), 0700);
       EXPECT_EQ(::rename(pipe.c_str(), folder.file("config/iam.dat").c_str()), 0);
       EXPECT_EQ(::symlink(folder.file("config/iam.dat").c_str(), pipe.c_str()), 0);
       const std::string path = folder.write("parvex.dat",
                                             "Cluster\nEnabled 1\nend\nOptions\nParvexControlFile a\n"
                                             "ParvexNodeControlFile b\nend\n");
       char previous[4096] = {};
       EXPECT_NE(::getcwd(previous, sizeof previous), nullptr);
       EXPECT_EQ(::chdir(folder.file("work").c_str()), 0);
       halvorn::pv_datfile file(path.c_str(), 0, nullptr);
       EXPECT_EQ(::chdir(previous), 0);
       // A node role that cannot be read is no node role: the file's own value stays.
       EXPECT_EQ(file.getParvexOptions()->getParvexControlFile(), "a");
       return std::string("none");
     },
     [](const std::string&) { return std::string("none"); }},
    {"taxonomy", errorsOfRead<halvorn::pv_taxonomyfile>(nullptr), notRegular},
    {"enzymes", errorsOfRead<halvorn::pv_enzymefile>(nullptr), notRegular},
    {"fragmentation rules", errorsOfRead<halvorn::pv_fragrulesfile>(nullptr), notRegular},
    {"masses", errorsOfRead<halvorn::pv_masses>(nullptr), notRegular},
    {"mod file", errorsOfRead<halvorn::pv_modfile>(nullptr, false, nullptr), notRegular},
    {"Unimod", errorsOfRead<halvorn::pv_umod_configfile>(nullptr, nullptr), xmlNotRegular},
    {"quantitation", errorsOfRead<halvorn::pv_quant_configfile>(nullptr, nullptr), xmlNotRegular},
    {"XML file of the security store",
     [](const TempFolder&, const std::string& pipe) {
       halvorn::pv_errs errs;
       halvorn::pv_xml_dom_helper helper(&errs);
       EXPECT_FALSE(helper.parseFile(pipe.c_str(), nullptr));
       return errorsOf(&errs);
     },
     xmlNotRegular},
    {"results file",
     [](const TempFolder&, const std::string& pipe) {
       halvorn::pv_parvexresfile file(pipe.c_str(), 0, nullptr);
       EXPECT_FALSE(file.isValid());
       return std::to_string(file.getLastError()) + ": " + file.getLastErrorString();
     },
     [](const std::string&) { return std::string("2: The results file could not be opened"); }},
    {"UniGene file",
     [](const TempFolder& folder, const std::string& pipe) {
       halvorn::pv_parvexresfile results(folder.file("absent.dat").c_str(), 0, nullptr);
       halvorn::pv_unigene unigene(results, pipe.c_str());
       return std::to_string(results.getLastError()) + ": " + results.getLastErrorString();
     },
     [](const std::string& pipe) { return "23: Failed to open the unigene file " + pipe; }},
    {"processor list of the installer update",
     [](const TempFolder&, const std::string& pipe) {
       const char* before = std::getenv("HALVORN_CPUINFO");
       const std::string kept = before == nullptr ? std::string() : std::string(before);
       ::setenv("HALVORN_CPUINFO", pipe.c_str(), 1);
       // An unreadable processor list describes no processors.
       EXPECT_EQ(InstallerProbe().logicalProcessorsPerPhysical(), 0);
       if (before == nullptr) {
         ::unsetenv("HALVORN_CPUINFO");
       } else {
         ::setenv("HALVORN_CPUINFO", kept.c_str(), 1);
       }
       return std::string("none");
     },
     [](const std::string&) { return std::string("none"); }},
};

TEST(ReadersRefusePipes, EveryReaderRefusesANamedPipeAtOnceWithItsOwnError) {
  for (const PipeCase& c : kPipeCases) {
    SCOPED_TRACE(c.reader);
    TempFolder folder;
    const std::string pipe = folder.file("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::string errors;
    EXPECT_TRUE(endsWithoutWaiting(pipe, [&] { errors = c.read(folder, pipe); }));
    EXPECT_NE(errors.find(c.expected(pipe)), std::string::npos) << errors;
  }
}

TEST(ReadersRefusePipes, DevicesAndFoldersAreRefusedAsNotRegularFiles) {
  TempFolder folder;
  for (const std::string& path : {std::string("/dev/zero"), folder.path()}) {
    SCOPED_TRACE(path);
    halvorn::pv_taxonomyfile file(path.c_str(), nullptr);
    EXPECT_NE(errorsOf(file).find(notRegular(path)), std::string::npos) << errorsOf(file);
    EXPECT_FALSE(file.save_file());
  }
}


// Runs `write` on a worker thread and tells whether it ended within the bound. Should it still
// wait in the open, a reader kept open until it ends lets it go on, so that the test ends
// either way.
bool writingEndsWithoutWaiting(const std::string& pipe, const std::function<void()>& write) {
  auto writing = std::async(std::launch::async, write);
  if (writing.wait_for(std::chrono::seconds(10)) == std::future_status::ready) {
    writing.get();
    return true;
  }
  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  writing.wait();
  if (reader >= 0) ::close(reader);
  return false;
}

// Every writer of the parser library refuses a named pipe at once with 272, instead of waiting
// in the open for a reader that never comes, or putting a file in the pipe's place.
TEST(WritersRefusePipes, EveryWriterRefusesANamedPipeAtOnceWithItsOwnError) {
  const struct {
    const char* writer;
    std::function<std::string(const std::string& pipe)> write;
  } cases[] = {
      {"file opened for appending",
       [](const std::string& pipe) {
         halvorn::pv_errs errs;
         FILE* file = halvorn::openConfigFile(pipe.c_str(), "a", &errs);
         if (file != nullptr) std::fclose(file);
         return errorsOf(&errs);
       }},
      {"file opened for reading and writing",
       [](const std::string& pipe) {
         halvorn::pv_errs errs;
         FILE* file = halvorn::openConfigFile(pipe.c_str(), "r+", &errs);
         if (file != nullptr) std::fclose(file);
         return errorsOf(&errs);
       }},
      {"save of a configuration file",
       [](const std::string& pipe) {
         halvorn::pv_errs errs;
         FILE* file = halvorn::openConfigFile(pipe.c_str(), "w", &errs);
         if (file != nullptr) std::fclose(file);
         return errorsOf(&errs);
       }},
      {"save of an XML file",
       [](const std::string& pipe) {
         halvorn::pv_errs errs;
         halvorn::pv_xml_dom_helper helper(&errs);
         helper.createDocumentNoNamespace("root", "");
         EXPECT_FALSE(helper.saveFile(pipe.c_str()));
         return errorsOf(&errs);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.writer);
    TempFolder folder;
    const std::string pipe = folder.file("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::string errors;
    EXPECT_TRUE(writingEndsWithoutWaiting(pipe, [&] { errors = c.write(pipe); }));
    EXPECT_NE(errors.find("272: The file " + pipe + " has not been written: it is not a regular file"), std::string::npos)
        << errors;
    struct stat status {};
    ASSERT_EQ(::lstat(pipe.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));  // nothing was put in its place
  }
}

}  // namespace
