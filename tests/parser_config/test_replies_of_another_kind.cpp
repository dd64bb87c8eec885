// A reply of the server that is a text of another kind (a login page, a one-line error text, an
// XML or JSON error, all with status 200) is an error for every list kind: only a text of
// nothing but blank and comment lines is an empty list. A fetched Unimod file is bounded by the
// settings' reply bound after it is unpacked and by their entry bound while it is read.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../parser/temp_folder.h"
#include "../peers/peer_process.h"
#include "../xmlconf/umod_support.h"
#include "chemistry/pv_enzymefile.h"
#include "chemistry/pv_fragrulesfile.h"
#include "chemistry/pv_modfile.h"
#include "core/pv_config_file_errors.h"
#include "core/pv_zip.h"
#include "taxonomy/pv_taxonomyfile.h"
#include "xml/pv_umod_configfile.h"

namespace {

using halvorn::pv_connection_settings;
using halvorn_test::TempFolder;

pv_connection_settings direct() {
  pv_connection_settings settings;
  settings.setProxyServerType(pv_connection_settings::PROXY_TYPE_NO_PROXY);
  return settings;
}

bool recorded(const halvorn::pv_errors& object, int code) {
  const halvorn::pv_errs* errs = object.getErrorHandler();
  for (int i = 1; i <= errs->getNumberOfErrors(); ++i) {
    if (errs->getErrorNumber(i) == code) return true;
  }
  return false;
}

struct ListKind {
  const char* name;
  int error;  // the kind's own error for a text that is not the file
  // Reads `url` with `settings`; the object, and its number of records.
  std::function<std::pair<std::unique_ptr<halvorn::pv_errors>, int>(const std::string&, const pv_connection_settings&)>
      read;
};

template <typename File>
std::pair<std::unique_ptr<halvorn::pv_errors>, int> made(std::unique_ptr<File> file, int count) {
  return {std::unique_ptr<halvorn::pv_errors>(std::move(file)), count};
}

const std::vector<ListKind>& listKinds() {
  static const std::vector<ListKind> kinds = {
      {"taxonomy", 2817,
       [](const std::string& url, const pv_connection_settings& s) {
         auto file = std::make_unique<halvorn::pv_taxonomyfile>(url.c_str(), &s);
         const int count = file->getNumberOfEntries();
         return made(std::move(file), count);
       }},
      {"enzymes", 1281,
       [](const std::string& url, const pv_connection_settings& s) {
         auto file = std::make_unique<halvorn::pv_enzymefile>(url.c_str(), &s);
         const int count = file->getNumberOfEnzymes();
         return made(std::move(file), count);
       }},
      {"fragmentation rules", 512,
       [](const std::string& url, const pv_connection_settings& s) {
         auto file = std::make_unique<halvorn::pv_fragrulesfile>(url.c_str(), &s);
         const int count = file->getNumberOfInstruments();
         return made(std::move(file), count);
       }},
      {"mod file", 1028,
       [](const std::string& url, const pv_connection_settings& s) {
         auto file = std::make_unique<halvorn::pv_modfile>(url.c_str(), nullptr, false, &s);
         const int count = file->getNumberOfModifications();
         return made(std::move(file), count);
       }},
  };
  return kinds;
}

TEST(RepliesOfAnotherKind, AreAnErrorForEveryListKind) {
  const char* const replies[] = {
      "<!DOCTYPE html>\n<html><head><title>Log in</title></head>\n<body><form action=\"login.pl\"></form></body>\n</html>\n",
      "Error: your session has expired\n",
      "<?xml version=\"1.0\"?>\n<error><code>403</code><text>Forbidden</text></error>\n",
      "{\"error\": \"not logged in\", \"code\": 401}\n",
      "# a comment first\n\nSomething went wrong\n",
  };
  for (const char* reply : replies) {
    TempFolder folder;
    const std::string served = folder.write("served", reply);
    halvorn_test::PeerProcess peer("parvex_dat_peer.py", folder.path(), {"--file", served});
    ASSERT_NE(peer.port(), 0);
    const std::string url = peer.baseUrl() + "/cgi/";
    for (const ListKind& kind : listKinds()) {
      SCOPED_TRACE(std::string(kind.name) + ": " + reply);
      const auto file = kind.read(url, direct());
      EXPECT_FALSE(file.first->isValid());
      EXPECT_TRUE(recorded(*file.first, kind.error)) << file.first->getLastErrorString();
      EXPECT_EQ(file.second, 0);
    }
  }
}

// A packed Unimod reply of `plain`.
std::string packed(const std::string& plain) { return halvorn::pv_zip(false, plain).getZipped(); }

std::string modifications(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += "<umod:mod title=\"M" + std::to_string(i) + "\" full_name=\"M" + std::to_string(i) +
            "\"><umod:specificity hidden=\"0\" site=\"M\" position=\"Anywhere\" classification=\"Post-translational\" "
            "spec_group=\"1\"/><umod:delta composition=\"O\" avge_mass=\"15.9994\" mono_mass=\"15.994915\">"
            "<umod:element symbol=\"O\" number=\"1\"/></umod:delta></umod:mod>";
  }
  return text;
}

TEST(FetchedUnimodBounds, HoldOnWhatIsUnpackedAndRead) {
  TempFolder folder;
  const std::string schema = umod_test::copySchema(folder);
  const std::string plain = umod_test::document(
      "<umod:elem title=\"O\" full_name=\"Oxygen\" avge_mass=\"15.9994\" mono_mass=\"15.99491463\"/>",
      modifications(40).c_str(), "", "");
  const std::string served = folder.write("served", packed(plain));
  halvorn_test::PeerProcess peer("parvex_dat_peer.py", folder.path(), {"--file", served});
  ASSERT_NE(peer.port(), 0);
  const std::string url = peer.baseUrl() + "/cgi/";

  struct Case {
    const char* name;
    std::size_t replyBound;
    int entryBound;
    int error;             // 0: read
    const char* boundText;  // named by the error
  };
  const std::size_t packedSize = packed(plain).size();
  const std::size_t small = packedSize + 100;  // the packed reply passes, the unpacked text does not
  ASSERT_LT(small, plain.size());
  const Case cases[] = {
      {"within both bounds", 0, 0, 0, ""},
      {"unpacked past the reply bound", small, 0, 2305, "larger than the reply bound"},
      {"more modifications than entries allowed", 0, 30, halvorn::PV_ERR_READ_STOPPED, "more than 30 entries"},
      {"exactly the entries allowed", 0, 41, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pv_connection_settings settings = direct();
    if (c.replyBound != 0) settings.setMaxReplyBytes(c.replyBound);
    if (c.entryBound != 0) settings.setMaxEntries(c.entryBound);
    halvorn::pv_umod_configfile unimod(url.c_str(), schema.c_str(), &settings);
    if (c.error == 0) {
      EXPECT_TRUE(unimod.isValid()) << unimod.getLastErrorString();
      EXPECT_EQ(unimod.getNumberOfModifications(), 40);
      continue;
    }
    EXPECT_FALSE(unimod.isValid());
    EXPECT_TRUE(recorded(unimod, c.error));
    const halvorn::pv_errs* errs = unimod.getErrorHandler();
    bool named = false;
    for (int i = 1; i <= errs->getNumberOfErrors(); ++i) {
      named = named || errs->getErrorString(i).find(c.boundText) != std::string::npos;
    }
    EXPECT_TRUE(named) << unimod.getLastErrorString();
    EXPECT_EQ(unimod.getNumberOfModifications(), 0);
    EXPECT_FALSE(unimod.isReadWhole());
  }
}

}  // namespace
