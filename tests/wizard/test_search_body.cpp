#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "server/search_submission.h"

using namespace wizard;

namespace {

struct Fixture {
  std::shared_ptr<ServerConnectionSettings> settings = std::make_shared<ServerConnectionSettings>();
  std::shared_ptr<SearchParameters> parameters = std::make_shared<SearchParameters>();
  std::shared_ptr<SearchPeakList> peaks = std::make_shared<SearchPeakList>();

  Fixture() {
    peaks->appendPeak(1000.5, 20);
    peaks->appendPeak(2000.25, 3);
    parameters->peaks = peaks;
  }

  std::string body() {
    SearchSubmission submission(settings, std::make_shared<ServerMessageTarget>(nullptr), parameters);
    submission.buildBody();
    return submission.body();
  }
};

std::string keyLines(const std::string& charge, const std::string& mods, const std::string& peakLines) {
  return "--ParvexSearchFromParvexWizard\n"
         "Content-Disposition: form-data; name=\"QUE\"\n"
         "\n"
         "FORMAT=Parvex generic\nFORMVER=1.01\nSEARCH=PMF\nREPTYPE=Protein\nUSERNAME=\nUSEREMAIL=\n"
         "COM=Parvex Wizard\nDB=NCBlnr\nTAXONOMY=All entries\nCLE=Trypsin\nPFA=1\n" +
         mods + "TOL=1.000\nTOLU=Da\n" + charge + "\nMASS=Monoisotopic\nREPORT=AUTO\n" + peakLines +
         "\n--ParvexSearchFromParvexWizard--\n";
}

const std::string kBothPeaks = "1000.500 20.000\n2000.250 3.000\n";

}  // namespace

TEST(SearchBody, DefaultsGiveTheFormByteForByte) {
  const struct {
    int polarity;
    const char* charge;
  } cases[] = {{0, "CHARGE=1+"}, {-1, "CHARGE=1+"}, {1, "CHARGE=1-"}};
  for (const auto& c : cases) {
    Fixture f;
    f.peaks->setIonPolarity(c.polarity);
    EXPECT_EQ(f.body(), keyLines(c.charge, "", kBothPeaks)) << c.polarity;
  }
}

TEST(SearchBody, ExcludedPeaksAreLeftOut) {
  Fixture f;
  f.peaks->peaks()[0].excluded = 1;
  EXPECT_EQ(f.body(), keyLines("CHARGE=1+", "", "2000.250 3.000\n"));
  f.peaks->peaks()[1].excluded = 1;
  EXPECT_EQ(f.body(), keyLines("CHARGE=1+", "", ""));
}

TEST(SearchBody, ModificationsInListOrder) {
  Fixture f;
  f.parameters->fixedModifications = {L"Carbamidomethyl (C)", L"Oxidation (M)"};
  f.parameters->variableModifications = {L"Phospho (ST)"};
  EXPECT_EQ(f.body(), keyLines("CHARGE=1+", "MODS=Carbamidomethyl (C)\nMODS=Oxidation (M)\nIT_MODS=Phospho (ST)\n",
                               kBothPeaks));
}

TEST(SearchBody, LineBreaksInValuesBecomeBlanks) {
  Fixture f;
  f.parameters->title = L"sample\r\nDB=evil\n--ParvexSearchFromParvexWizard--";
  f.settings->userName = L"a\nb";
  f.parameters->reportType = 2;
  const std::string body = f.body();
  EXPECT_NE(body.find("\nCOM=sample  DB=evil --ParvexSearchFromParvexWizard--\n"), std::string::npos) << body;
  EXPECT_NE(body.find("\nUSERNAME=a b\n"), std::string::npos);
  EXPECT_NE(body.find("\nREPTYPE=concise\n"), std::string::npos);
  EXPECT_EQ(body.find("\nDB=evil"), std::string::npos);
}

TEST(SearchBody, SearchObjectEncodesTheSessionId) {
  const struct {
    const wchar_t* session;
    const char* object;
  } cases[] = {
      {L"", "/cgi/nph-parvex.exe?1%0A"},
      {L"S1", "/cgi/nph-parvex.exe?1%0A+--sessionID+S1"},
      {L"a-b._~Z9", "/cgi/nph-parvex.exe?1%0A+--sessionID+a-b._~Z9"},
      {L"x\r\nHost: y", "/cgi/nph-parvex.exe?1%0A+--sessionID+x%0D%0AHost%3A%20y"},
  };
  for (const auto& c : cases) EXPECT_EQ(SearchSubmission::searchObject("/cgi", c.session), c.object);
}

TEST(SearchBody, CrackUrlTellsTheServiceByScheme) {
  const struct {
    const char* url;
    bool ok;
    ServiceType service;
    const char* host;
    int port;
    const char* path;
  } cases[] = {
      {"http://h.example/parvex/cgi", true, ServiceType::Http, "h.example", 80, "/parvex/cgi"},
      {"HTTPS://u:p@h:8443/cgi", true, ServiceType::Https, "h", 8443, "/cgi"},
      {"ftp://127.0.0.1:21/cgi", true, ServiceType::Other, "127.0.0.1", 21, "/cgi"},
      {"http://h.example", false, ServiceType::Other, "", 0, ""},
      {"no scheme/cgi", false, ServiceType::Other, "", 0, ""},
  };
  for (const auto& c : cases) {
    CrackedUrl parts;
    ASSERT_EQ(ServerRequest::crackUrl(c.url, parts), c.ok) << c.url;
    if (!c.ok) continue;
    EXPECT_EQ(parts.service, c.service) << c.url;
    EXPECT_EQ(parts.host, c.host);
    EXPECT_EQ(parts.port, c.port);
    EXPECT_EQ(parts.objectPath, c.path);
  }
  CrackedUrl parts;
  ASSERT_TRUE(ServerRequest::crackUrl("https://u:p@h/x", parts));
  EXPECT_EQ(parts.userName, "u");
  EXPECT_EQ(parts.password, "p");
}
