/*
 * Wraps eight different ways of storing a number behind one pair of calls, so that a test can
 * drive them all alike. A save builds its objects afresh, writes `n` and lets them go; a read
 * builds new ones, so nothing but the files on disk carries the value from one to the other.
 * Results are texts, and an empty one means success, so a failure path has to yield some words.
 * The rows for the project, the archive and the options build their paths from `root` and turn
 * exceptions into text through `guarded`; the others ignore `root` and need the working and
 * registry folders set before they are called.
 */
#pragma once
// Every saver of the system, each as one row: where its files lie below a server-like folder
// (the folder a search server or a user keeps: cgi, config, sessions, registry, and the user's
// own files beside them), how it saves a value, and how a fresh reader reads the value back.
// Each step runs in a child whose working folder is `<root>/cgi` and whose registry folder is
// `<root>/registry`, as the programs run.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "chemistry/pv_enzyme.h"
#include "chemistry/pv_enzymefile.h"
#include "config/pv_clusterparams.h"
#include "config/pv_datfile.h"
#include "core/pv_errs.h"
#include "eng/datasource_params.h"
#include "eng/ds_colln.h"
#include "eng/ds_spec.h"
#include "eng/proc_opts.h"
#include "eng/project.h"
#include "pal/app_error.h"
#include "pal/exception.h"
#include "pal/file_path.h"
#include "pal/utf8_lenient.h"
#include "platform/registry/key.h"
#include "platform/registry/value.h"
#include "replacement_file.h"
#include "security/pv_security.h"
#include "security/pv_session_params.h"
#include "zip_storage/storage.h"

namespace setups {

// The rows below fill this aggregate by position, so the order of the fields is part of its use. A
// row may stop after `read`, because the fields that follow have defaults.
struct Saver {
  // Also a key: the tests pick savers and treat the session specially by comparing this text, so a
  // new wording has to be carried over there.
  const char* name;
  // The files it saves, relative to the root; a link layout links each of them.
  std::vector<std::string> files;
  // Saves the value `n` (n >= 1); "" when it saved, else what it said.
  std::function<std::string(const std::string& root, int n)> save;
  // The value its files hold now, read by a fresh reader; 0 when it has none yet; "" when read.
  std::function<std::string(const std::string& root, int& value)> read;
  // A link layout links the folder of the files rather than each file (files that the system
  // alone makes and names, as sessions, are reached through a linked folder, never each by a link).
  bool linkTheFolder = false;
  // Where the saver's saves do not remove what saves cut short left, the road of the system that
  // does (run after a save); "" when it ran. Null: the saves themselves do.
  std::function<std::string(const std::string& root)> sweep = nullptr;
  // Where the saver's files are also opened the default way by a reader (a project opened with
  // flags 0, an archive opened to read and write), the value read so; null where the default
  // open is the read above.
  std::function<std::string(const std::string& root, int& value)> readByDefaultOpen = nullptr;
};

// The text of a regular file; "" for anything else (a named pipe is never waited on).
inline std::string textOf(const std::string& path) {
  // O_NONBLOCK lets the open of a pipe without a writer return at once instead of waiting for one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::string();
  struct stat info {};
  std::string text;
  // The type is asked of the open descriptor, not of the path, so the file checked is the file
  // read even if the name is given to another file in between.
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    char buffer[4096];
    // Ends at the end of the file and on a read error alike; the text is then what had been read
    // up to there.
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

// Follows links, so a link whose target is gone counts as missing, as does a path that cannot be
// examined. A folder or a pipe counts as existing.
inline bool exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

inline PAL::FilePath posix(const std::string& path) {
  return PAL::FilePath(PAL::fileNameToWide(path), PAL::FilePath::kNameSpacePosix);
}

// A failure of the engine or the storage, as its text (an AppError with its code).
inline std::string guarded(const std::function<std::string()>& work) {
  // Handlers are tried from the top, so the one that can tell the most, with a code and arguments,
  // stands first and the catch-all last.
  try {
    return work();
  } catch (const PAL::AppError& error) {
    char code[16];
    // The cast to unsigned shows a negative code by its bits: -2147024891 becomes "0x80070005 ".
    // That is 11 characters and the terminator, which fits the 16 bytes.
    std::snprintf(code, sizeof code, "0x%08X ", static_cast<unsigned>(error.hresult()));
    std::string text = code + PAL::wideToUtf8Lenient(error.text());
    // Held in a local because a range-for written over `error.message().arguments()` would destroy
    // the temporary message before the loop ran, leaving nothing behind a reference into it.
    const PAL::Message message = error.message();
    for (const std::wstring& argument : message.arguments()) text += " | " + PAL::wideToUtf8Lenient(argument);
    return text;
  } catch (const PAL::Exception& error) {
    return PAL::wideToUtf8Lenient(error.text());
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "an unknown exception";
  }
}

inline std::string errorsOf(const halvorn::pv_errs& errs) {
  std::string text;
  // Errors are numbered from 1, and the last number is included. Two errors "a" and "b" give "a;
  // b; ".
  for (int i = 1; i <= errs.getNumberOfErrors(); ++i) text += errs.getErrorString(i) + "; ";
  // A holder without errors still gives words here, since an empty text would be taken for success
  // by whoever receives it.
  return text.empty() ? "failed without a message" : text;
}

// For the objects that carry their own error handler, such as the main file and the store. The
// handler is dereferenced unchecked, so it must not be null.
inline std::string errorsOf(const halvorn::pv_errors& holder) { return errorsOf(*holder.getErrorHandler()); }

// ---- the savers ----

inline std::string readProjectValue(const PAL::FilePath& path, int& value, int32_t flags) {
  // Nothing is caught here: both callers run this inside `guarded`. They also set `value` to 0
  // beforehand, which is what remains if the open or the read throws.
  raxoeng::Project project;
  project.open(path, flags, PAL::FilePath(), {}, {});
  PAL::SmartPtr<raxoeng::ProjectStream> stream = project.openStream(raxoeng::kProjectStmDrevo, 0,
                                                                    raxoeng::kProjectStmFlagRead);
  std::string bytes;
  unsigned char buffer[256];
  for (uint32_t n; (n = stream->read(buffer, sizeof buffer)) > 0;) bytes.append(reinterpret_cast<char*>(buffer), n);
  stream->close();
  // Text that does not start with a number gives 0, which cannot be mistaken for a saved value, as
  // those start at 1.
  value = std::atoi(bytes.c_str());
  return "";
}

inline Saver projectSaver() {
  return {"project",
          {"study.rxp"},
          [](const std::string& root, int n) {
            return guarded([&] {
              const PAL::FilePath path = posix(root + "/study.rxp");
              raxoeng::Project project;
              // The first save in a folder has to create the project from a data source; later
              // ones open what is there and replace the number in its stream.
              if (!exists(root + "/study.rxp")) {
                PAL::SmartPtr<raxoeng::DataSourceCollection> sources(new raxoeng::DataSourceCollection());
                raxoeng::DataSourceParams params;
                params.setScanType(raxoeng::ScanType(0, 1, 0));
                params.setCentroided(false);
                // The data file has to be in place before the first save; the tests put it there
                // when they seed the root.
                raxoeng::DataSourceSpec spec(0, posix(root + "/data/run.txt"), 1, params);
                sources->open(spec, {}, {});
                project.create(path, 0, sources, {}, {});
              } else {
                project.open(path, 0, PAL::FilePath(), {}, {});
              }
              PAL::SmartPtr<raxoeng::ProjectStream> stream =
                  project.openStream(raxoeng::kProjectStmDrevo, 0, raxoeng::kProjectStmFlagWrite);
              const std::string text = std::to_string(n);
              // Writes the digits alone, without a terminator: 12 is two bytes. The reader
              // collects them in a string, which supplies the terminator that `atoi` needs.
              stream->write(reinterpret_cast<const unsigned char*>(text.data()), static_cast<uint32_t>(text.size()));
              stream->close();
              project.save({}, {});
              project.close();
              return std::string();
            });
          },
          [](const std::string& root, int& value) {
            value = 0;
            // No file yet is a valid state with the value 0, not a failure.
            if (!exists(root + "/study.rxp")) return std::string();
            return guarded([&] { return readProjectValue(posix(root + "/study.rxp"), value, raxoeng::kProjectFlagReadOnly); });
          },
          false,
          nullptr,
          [](const std::string& root, int& value) {
            value = 0;
            // Flags 0 are those the save opens an existing project with. There is no check for a
            // missing file here, so this road is meant for use after a save.
            return guarded([&] { return readProjectValue(posix(root + "/study.rxp"), value, 0); });
          }};
}

// Declared ahead because the lambdas of `archiveSaver` call it and its definition follows them.
inline std::string readArchiveValue(const std::string& root, int& value, int mode);

inline Saver archiveSaver() {
  return {"peak-list archive",
          {"peaks.pka"},
          [](const std::string& root, int n) {
            return guarded([&] {
              zipstor::ZipStorage storage;
              storage.open(posix(root + "/peaks.pka"),
                           exists(root + "/peaks.pka") ? zipstor::ZipStorage::ReadWrite : zipstor::ZipStorage::Create);
              PAL::SmartPtr<zipstor::StorageOutStream> out = storage.openOutStream(L"peaklists", -1);
              // A peak-list archive's size: a few hundred kilobytes of lists.
              std::string text = std::to_string(n) + "\n" + std::string(200000, 'p');
              // The length is what the reader checks: for 12 it is two digits, a newline and
              // 200000 letters, 200003 bytes in all.
              out->write(text.data(), static_cast<unsigned>(text.size()));
              out->close();
              storage.commit(PAL::SmartPtr<PAL::Progress>());
              storage.close();
              return std::string();
            });
          },
          [](const std::string& root, int& value) { return readArchiveValue(root, value, zipstor::ZipStorage::ReadOnly); },
          false,
          nullptr,
          [](const std::string& root, int& value) { return readArchiveValue(root, value, zipstor::ZipStorage::ReadWrite); }};
}

inline std::string readArchiveValue(const std::string& root, int& value, int mode) {
  value = 0;
  if (!exists(root + "/peaks.pka")) return std::string();
  return guarded([&] {
    zipstor::ZipStorage storage;
    // The mode is the sole difference between the plain read and the read by default open, so a
    // difference in their results comes from how the archive was opened.
    storage.open(posix(root + "/peaks.pka"), mode);
    PAL::SmartPtr<zipstor::StorageInStream> in = storage.openInStream(L"peaklists");
    std::string bytes;
    char buffer[4096];
    for (unsigned got; (got = in->read(buffer, sizeof buffer)) > 0;) bytes.append(buffer, got);
    in->close();
    // The newline's position tells how long the number is. For "12\n" it is 2, so 2 + 1 + 200000
    // bytes are expected. Without a newline, `npos + 1` wraps to 0 and 200000 is expected, which
    // an empty or short stream does not meet either.
    if (bytes.size() != bytes.find('\n') + 1 + 200000) return std::string("a torn peak-list archive");
    value = std::atoi(bytes.c_str());
    return std::string();
  });
}

inline Saver mainFileSaver() {
  return {"main file",
          {"config/parvex.dat"},
          [](const std::string& root, int n) {
            (void)root;
            // Resolved against the working folder, which must therefore be the `cgi` folder beside
            // `config`.
            halvorn::pv_datfile file("../config/parvex.dat", 0, nullptr);
            if (!file.isValid()) return "read: " + errorsOf(file);
            // Works on a copy of the current parameters, so that the timeout changes and the other
            // settings go back as they were read.
            halvorn::pv_clusterparams cluster(*file.getClusterParams());
            cluster.setIPCTimeout(n);
            file.setClusterParams(&cluster);
            if (!file.save_file()) return errorsOf(file);
            // Spelled `std::string()` because the lambda's return type is deduced: a plain ""
            // beside the `std::string` returns above would not compile.
            return std::string();
          },
          [](const std::string& root, int& value) {
            (void)root;
            halvorn::pv_datfile file("../config/parvex.dat", 0, nullptr);
            if (!file.isValid()) return "read: " + errorsOf(file);
            // Gives whatever timeout the file holds. In a freshly seeded root that is the seed's
            // 10, not 0, until a first save replaces it.
            value = file.getClusterParams()->getIPCTimeout();
            return std::string();
          }};
}

inline Saver listFileSaver() {
  return {"list file (enzymes)",
          {"config/enzymes"},
          [](const std::string& root, int n) {
            (void)root;
            halvorn::pv_enzymefile file("../config/enzymes", nullptr);
            if (!file.isValid() || file.getNumberOfEnzymes() < 1) return "read: " + errorsOf(file);
            // Copied before the deletion below, because the new enzyme is the old one with another
            // title.
            halvorn::pv_enzyme enzyme(*file.getEnzymeByNumber(0));
            enzyme.setTitle(("Trypsin" + std::to_string(n)).c_str());
            // Deleting and appending puts the new enzyme at the end. The reader looks at number 0,
            // so the list must hold exactly one enzyme for the two to meet; the seeded list does.
            // If the deletion fails, nothing is appended.
            if (!file.deleteEnzymeByNumber(0) || !file.appendEnzyme(&enzyme)) return "change: " + errorsOf(file);
            if (!file.save_file()) return errorsOf(file);
            return std::string();
          },
          [](const std::string& root, int& value) {
            (void)root;
            halvorn::pv_enzymefile file("../config/enzymes", nullptr);
            if (!file.isValid() || file.getNumberOfEnzymes() < 1) return "read: " + errorsOf(file);
            const std::string title = file.getEnzymeByNumber(0)->getTitle();
            // "Trypsin" has 7 characters, so the number starts at offset 7: "Trypsin12" gives 12.
            // The bare title is the seed's, before any save, and counts as 0.
            value = title == "Trypsin" ? 0 : std::atoi(title.c_str() + 7);
            return std::string();
          }};
}

// Saves add users and do not replace them, so the value is the highest number among the "setup"
// names, whatever order the IDs come in. "setup12" gives 12; a bare "setup" and other accounts are
// passed over.
inline int latestStoreUser(halvorn::pv_security& store) {
  int latest = 0;
  for (int id : store.getAllUserIDs()) {
    const std::string name = store.getUserFromID(id).getName();
    if (name.size() > 5 && name.compare(0, 5, "setup") == 0) latest = std::max(latest, std::atoi(name.c_str() + 5));
  }
  return latest;
}

inline Saver storeSaver() {
  return {"security store",
          {"config/user.xml", "config/group.xml"},
          [](const std::string& root, int n) {
            (void)root;
            halvorn::pv_security store;
            // No separate save call follows: the row relies on adding a user to write the store's
            // files. The number goes into the user's name, where `latestStoreUser` finds it again.
            if (!store.addNewUser("", -1, "setup" + std::to_string(n), "secret1", 0, "", "",
                                  halvorn::pv_user::USER_NORMAL, true))
              return errorsOf(store);
            return std::string();
          },
          [](const std::string& root, int& value) {
            (void)root;
            value = 0;
            // Looked for before a store object is built, so a folder without a store reads as 0
            // and the store's code does not run at all.
            if (!exists("../config/user.xml")) return std::string();
            halvorn::pv_security store;
            if (!store.isValid()) return "read: " + errorsOf(store);
            value = latestStoreUser(store);
            return std::string();
          }};
}

// One fixed name, so that the save, the read and the row's file list all mean the same session
// file.
constexpr const char* kSessionId = "0123456789abcdef0123456789abcdef";

inline Saver sessionSaver() {
  return {"session",
          {std::string("sessions/") + kSessionId},
          [](const std::string& root, int n) {
            (void)root;
            halvorn::pv_session_params params;
            params.setInt("setupValue", n);
            halvorn::pv_errs errs;
            if (!params.saveToFile(errs, kSessionId)) return errorsOf(errs);
            return std::string();
          },
          [](const std::string& root, int& value) {
            (void)root;
            value = 0;
            if (!exists(std::string("../sessions/") + kSessionId)) return std::string();
            halvorn::pv_session_params params;
            halvorn::pv_errs errs;
            int32_t read = 0;
            // A session that loads but lacks the value is a failure too. The error list may then
            // be empty, and `errorsOf` supplies its fixed phrase.
            if (!params.loadFromFile(errs, kSessionId) || !params.getInt("setupValue", read))
              return "read: " + errorsOf(errs);
            value = read;
            return std::string();
          },
          true,
          // The sessions folder is swept when the administration's refresh of the sessions runs.
          [](const std::string& root) {
            (void)root;
            // Gives no result to pass on, so the empty text below says that the sweep ran, not
            // that it removed something.
            halvorn::pv_session_params::removeSaveLeftovers();
            return std::string();
          }};
}

inline Saver hiveSaver() {
  return {"registry hive",
          {"registry/HKEY_LOCAL_MACHINE.hive"},
          [](const std::string& root, int n) {
            (void)root;
            registry::Key key;
            LONG result = registry::Key::create(registry::Hive::LocalMachine, L"Software\\Halvorn\\Setups", key);
            // Runs only if the key was made, so `result` holds the first error and one check below
            // serves both steps.
            if (result == ERROR_SUCCESS) result = key.setValue(L"Value", registry::Value::dword(static_cast<DWORD>(n)));
            // The tests recognise a write-protected medium by the words "registry error 19", so
            // this wording and the bare number must stay.
            if (result != ERROR_SUCCESS) return "registry error " + std::to_string(result);
            return std::string();
          },
          [](const std::string& root, int& value) {
            (void)root;
            value = 0;
            registry::Key key;
            LONG result = registry::Key::open(registry::Hive::LocalMachine, L"Software\\Halvorn\\Setups", key);
            // Has to come before the query: a missing key means that nothing was saved yet and
            // gives 0, while any failure to read the value in a key that exists is reported as an
            // error.
            if (result == ERROR_FILE_NOT_FOUND) return std::string();
            DWORD read = 0;
            if (result == ERROR_SUCCESS) result = key.queryDword(L"Value", read);
            if (result != ERROR_SUCCESS) return "registry error " + std::to_string(result);
            value = static_cast<int>(read);
            return std::string();
          }};
}

// Declared ahead for the lambda in `optionsSaver`, like the archive's reader above.
inline std::string readOptionsValue(const std::string& root, int& value);

inline Saver optionsSaver() {
  return {"processing options",
          {"options.xml"},
          [](const std::string& root, int n) {
            return guarded([&] {
              raxoeng::ProcOpts options;
              options.setMaxIterations(static_cast<uint32_t>(n));
              std::ostringstream out;
              // A new stream takes the global locale, which could group digits (1000 as "1,000").
              // The classic one keeps the text the same in every process, as the reader's
              // comparison needs.
              out.imbue(std::locale::classic());
              options.save(out, {}, {});
              raxoapi::ReplacementFile target(PAL::fileNameToWide(root + "/options.xml"));
              target.write(out.str());
              // The options are serialised in memory first, so an exception while they are
              // produced comes before the target is touched.
              target.commit();
              return std::string();
            });
          },
          [](const std::string& root, int& value) {
            return guarded([&] { return readOptionsValue(root, value); });
          }};
}

inline std::string readOptionsValue(const std::string& root, int& value) {
  value = 0;
  if (!exists(root + "/options.xml")) return std::string();
  const std::string text = textOf(root + "/options.xml");
  const std::size_t at = text.find("<maxIterations>");
  // "<maxIterations>" is 15 characters long, so `atoi` starts at the digits and stops at the next
  // tag: "<maxIterations>7<" gives 7. A missing tag gives 0.
  const int n = at == std::string::npos ? 0 : std::atoi(text.c_str() + at + 15);
  raxoeng::ProcOpts options;
  options.setMaxIterations(static_cast<uint32_t>(n));
  std::ostringstream out;
  out.imbue(std::locale::classic());
  // Serialises fresh options with the number just found, in the same locale as the save, to get
  // the exact text that a save of that number makes.
  options.save(out, {}, {});
  // The whole text must match byte for byte, so a cut or mixed file is refused even when its
  // number can be read. Requiring `n > 0` refuses a file without the tag.
  if (n > 0 && out.str() == text) {
    value = n;
    return std::string();
  }
  return std::string("the options file holds no options this test saved");
}

// Builds new rows on each call. The tests name each saver's scratch folder by its position here
// but select savers by name, so the order may change.
inline std::vector<Saver> allSavers() {
  return {projectSaver(), archiveSaver(), mainFileSaver(), listFileSaver(),
          storeSaver(),   sessionSaver(), hiveSaver(),     optionsSaver()};
}

}  // namespace setups
