// A reply without any record (empty, line ends only, comments only, or beginning with a NUL
// byte), given as a buffer or fetched from the server, is not the file it stands for: no file
// kind saves it over the file on disk. A list file (taxonomy, enzymes, fragmentation rules,
// mod file) reads it as a valid list of none; the other kinds refuse it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "../parser/temp_folder.h"
#include "../peers/peer_process.h"
#include "chemistry/pv_enzymefile.h"
#include "chemistry/pv_fragrulesfile.h"
#include "chemistry/pv_masses.h"
#include "chemistry/pv_modfile.h"
#include "config/pv_datfile.h"
#include "core/pv_config_file_errors.h"
#include "core/pv_errors.h"
#include "taxonomy/pv_taxonomyfile.h"
#include "xml/pv_quant_configfile.h"
#include "xml/pv_umod_configfile.h"

namespace {

using halvorn::PV_ERR_SAVE_NOT_READ_WHOLE;
using halvorn_test::TempFolder;

struct Reply {
  const char* name;
  std::string text;  // handed over as a C string: a NUL byte ends it
  bool damaged;      // fetched, the text is a damaged file (error 267), not an empty one
};

const Reply kReplies[] = {
    {"empty", "", false},
    {"line ends only", "\r\n\r\n\n", false},
    {"comments only", "# choices are kept on the server\n#\n\n", false},
    {"NUL byte first", std::string(1, '\0') + "Title:A\nCleavage:K\nCterm\n*\n", true},
};

bool recorded(const halvorn::pv_errors& object, int code) {
  const halvorn::pv_errs* errs = object.getErrorHandler();
  for (int i = 1; i <= errs->getNumberOfErrors(); ++i) {
    if (errs->getErrorNumber(i) == code) return true;
  }
  return false;
}

// One file kind with a buffer read and a save.
struct Kind {
  const char* name;
  int readError;  // what the read records: the kind's own error for a text that is not the file;
                  // 0 for a list, which reads such a text as a valid list of none
  std::function<std::unique_ptr<halvorn::pv_errors>(const std::string& path)> make;
  std::function<void(halvorn::pv_errors&, const char* reply)> read;
  std::function<void(halvorn::pv_errors&)> save;
};

template <typename File>
Kind kind(const char* name, int readError) {
  return {name, readError,
          [](const std::string& path) {
            auto file = std::make_unique<File>();
            file->setFileName(path.c_str());
            return std::unique_ptr<halvorn::pv_errors>(std::move(file));
          },
          [](halvorn::pv_errors& file, const char* reply) { static_cast<File&>(file).read_buffer(reply); },
          [](halvorn::pv_errors& file) { static_cast<File&>(file).save_file(); }};
}

const Kind kKinds[] = {
    kind<halvorn::pv_taxonomyfile>("taxonomy", 0),
    kind<halvorn::pv_enzymefile>("enzymes", 0),
    kind<halvorn::pv_umod_configfile>("Unimod", 5376),
    kind<halvorn::pv_quant_configfile>("quantitation", 5120),
};

TEST(EmptyReplies, ABufferWithoutAnyRecordIsNotSavedOverTheFile) {
  for (const Kind& kind : kKinds) {
    for (const Reply& reply : kReplies) {
      SCOPED_TRACE(std::string(kind.name) + ", " + reply.name);
      TempFolder folder;
      const std::string kept = "the file as it was\n";
      const std::string path = folder.write("file", kept);
      const auto file = kind.make(path);
      kind.read(*file, reply.text.c_str());
      EXPECT_EQ(file->isValid(), kind.readError == 0);
      if (kind.readError != 0) EXPECT_TRUE(recorded(*file, kind.readError));
      kind.save(*file);
      EXPECT_TRUE(recorded(*file, PV_ERR_SAVE_NOT_READ_WHOLE));
      EXPECT_EQ(TempFolder::read(path), kept);
    }
  }
}

// A list without records is read without an error; the refused save says why.
TEST(EmptyReplies, TheRefusedSaveNamesWhatIsMissing) {
  halvorn::pv_taxonomyfile choices;
  EXPECT_TRUE(choices.read_buffer("\r\n"));
  EXPECT_EQ(choices.getNumberOfEntries(), 0);
  EXPECT_EQ(choices.getErrorHandler()->getNumberOfErrors(), 0);
  halvorn::pv_enzymefile enzymes;
  EXPECT_TRUE(enzymes.read_buffer(nullptr));
  EXPECT_EQ(enzymes.getNumberOfEnzymes(), 0);
  EXPECT_EQ(enzymes.getErrorHandler()->getNumberOfErrors(), 0);
  EXPECT_FALSE(enzymes.save_file());
  EXPECT_EQ(enzymes.getErrorHandler()->getErrorString(1),
            "The first line should be 'Title:...' instead of the end of the text");
}

// `file`, read from a reply without records, is a valid list of none when `list` (else it is
// refused), and refuses to save over the file `name` of `folder` after being pointed at it.
template <typename File, typename Save>
void expectNotSavedOver(File& file, const TempFolder& folder, const char* name, bool list, Save save) {
  SCOPED_TRACE(name);
  EXPECT_EQ(file.isValid(), list);
  const std::string kept = "the file as it was\n";
  file.setFileName(folder.write(name, kept).c_str());
  EXPECT_FALSE(save());
  EXPECT_TRUE(recorded(file, PV_ERR_SAVE_NOT_READ_WHOLE));
  EXPECT_EQ(TempFolder::read(folder.file(name)), kept);
}

// The same replies fetched from the server, for every kind the server hands out: a copy saved
// under a local name would empty that file or fill it with defaults.
TEST(EmptyReplies, AFetchedReplyWithoutAnyRecordIsNotSavedOverTheFile) {
  for (const Reply& reply : kReplies) {
    SCOPED_TRACE(reply.name);
    TempFolder folder;
    const std::string served = folder.write("served", reply.text);
    halvorn_test::PeerProcess peer("parvex_dat_peer.py", folder.path(), {"--file", served});
    ASSERT_NE(peer.port(), 0);
    halvorn::pv_connection_settings settings;
    settings.setProxyServerType(halvorn::pv_connection_settings::PROXY_TYPE_NO_PROXY);
    const std::string url = peer.baseUrl() + "/cgi/";
    const std::string kept = "the file as it was\n";

    const bool list = !reply.damaged;
    halvorn::pv_taxonomyfile choices(url.c_str(), &settings);
    EXPECT_EQ(choices.getNumberOfEntries(), 0);
    expectNotSavedOver(choices, folder, "taxonomy", list, [&] { return choices.save_file(); });
    halvorn::pv_enzymefile enzymes(url.c_str(), &settings);
    EXPECT_EQ(enzymes.getNumberOfEnzymes(), 0);
    expectNotSavedOver(enzymes, folder, "enzymes", list, [&] { return enzymes.save_file(); });
    halvorn::pv_fragrulesfile rules(url.c_str(), &settings);
    EXPECT_EQ(rules.getNumberOfInstruments(), 0);
    expectNotSavedOver(rules, folder, "fragmentation_rules", list, [&] { return rules.save_file(); });
    halvorn::pv_modfile modifications(url.c_str(), nullptr, false, &settings);
    EXPECT_EQ(modifications.getNumberOfModifications(), 0);
    expectNotSavedOver(modifications, folder, "mod_file", list, [&] { return modifications.save_file(); });
    // Not lists: the defaults of the masses and an empty main configuration stand for nothing.
    halvorn::pv_masses masses(url.c_str(), &settings);
    expectNotSavedOver(masses, folder, "masses", false, [&] { return masses.save_file(); });
    halvorn::pv_datfile main(url.c_str(), 0, &settings);
    EXPECT_TRUE(recorded(main, 1537));
    expectNotSavedOver(main, folder, "parvex.dat", false, [&] { return main.save_file(); });
  }
}

// A local file without records is what it is: read whole, and saved back as it was.
TEST(EmptyReplies, ALocalFileWithoutRecordsIsReadWhole) {
  TempFolder folder;
  const std::string comments = "# no choices yet\n\n";
  const std::string path = folder.write("taxonomy", comments);
  halvorn::pv_taxonomyfile choices(path.c_str(), nullptr);
  EXPECT_TRUE(choices.isValid());
  EXPECT_TRUE(choices.save_file());
  EXPECT_EQ(TempFolder::read(path), comments);

  halvorn::pv_enzymefile enzymes(folder.write("enzymes", "").c_str(), nullptr);
  EXPECT_TRUE(enzymes.isValid());
  EXPECT_TRUE(enzymes.save_file());

  // A caller who wants an empty file says so by resetting the object.
  choices.read_buffer("");
  choices.defaultValues();
  EXPECT_TRUE(choices.save_file());
  EXPECT_EQ(TempFolder::read(path), "");
}

}  // namespace
