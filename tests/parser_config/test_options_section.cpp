// The Options section: every key from one table of cases, the special lists and limits,
// the reading rules' corrections and errors, and writing back.

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/pv_filesource.h"
#include "config/pv_parvexoptions.h"
#include "config/pv_section_source.h"
#include "config/pv_section_writer.h"

using halvorn::pv_errs;
using halvorn::pv_filesource;
using halvorn::pv_parvexoptions;
using halvorn::pv_section_source;
using halvorn::pv_section_writer;

namespace {

// These overloads turn each getter's result into text, so that one table can compare keys of
// different types with plain strings.
std::string textOf(bool value) { return value ? "1" : "0"; }
std::string textOf(int32_t value) { return std::to_string(value); }
std::string textOf(int64_t value) { return std::to_string(value); }
// Getters used with this helper have to return std::string. A const char* would convert to bool in
// preference to std::string, and the text would be "1" whatever the value is.
std::string textOf(const std::string& value) { return value; }
// Gives the shortest text that reads back as the same double: 0.25 stays "0.25". A value that went
// through a float shows it, as 0.1 becomes "0.10000000149011612".
std::string textOf(double value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  // to_chars writes no terminating zero, so the end pointer sets the length.
  return std::string(text, result.ptr);
}

// Reads `body` (the lines after the section's header, its end line included) into `options`.
void readOptions(pv_parvexoptions& options, const std::string& body, pv_errs& errs) {
  // The source and the section reader report into the same list. A caller that passes one list to
  // several reads therefore collects the errors of them together.
  pv_filesource source(&errs, nullptr);
  // ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper; the
  // calling test goes on with its own checks.
  ASSERT_TRUE(source.readBuffer(body.c_str(), static_cast<int>(body.size())));
  // The file name given here turns up in the error texts, which the test of the messages compares
  // word for word.
  pv_section_source in(source, errs, "parvex.dat", halvorn::pv_connection_settings());
  // Starts from the defaults whatever the object held before, which lets a test read twice into
  // one object.
  options.defaultValues();
  options.readSection(in);
}

// Gives the whole section as text, from the "Options" header to the closing line. That line comes
// out as lower-case "end" even if the section was read with "END" or "end" and a tab.
std::string written(const pv_parvexoptions& options) {
  std::string out;
  pv_section_writer::writeProperties(out, "Options", options);
  return out;
}

std::vector<int> codes(const pv_errs& errs) {
  // Errors are numbered from 1, hence the inclusive upper bound. The codes keep the order of
  // reporting, so the comparisons also check that order.
  std::vector<int> list;
  for (int i = 1; i <= errs.getNumberOfErrors(); ++i) list.push_back(errs.getErrorNumber(i));
  return list;
}

// One row serves four tests: the default, the reading of a line, a setter on an empty section, and
// a setter on a section that already has the line. A new key needs only a new row.
struct KeyCase {
  const char* key;
  std::function<std::string(const pv_parvexoptions&)> get;
  std::function<void(pv_parvexoptions&)> set;
  const char* defaultText;  // null: checked elsewhere
  // Rows with a null line are passed over by the two tests that read; their default and their
  // setter are still checked.
  const char* line;         // null: the key is not read from the file
  // Differs from the text in the line where the key has a reading rule of its own:
  // "LastQueryAscFile q.asc extra" gives "q.asc".
  const char* readText;
  // What the setter leaves in the line. Floating-point keys are written with seven decimals, so
  // 1.5 becomes "1.5000000".
  const char* writtenValue;
};

// The rows also record how values are cut. File names, passwords and addresses end at the first
// blank, while group names, messages and profiles keep theirs ("Power Users"). EmailProfile drops
// a leading colon, EmailFromTextName drops surrounding quotes, and ICATFilter ends at a colon, so
// "CM:x" gives "CM". A change to one of these rules shows up here first.
const std::vector<KeyCase>& keyCases() {
  // Built once, at the first call, and then shared by the tests. Vmemory is set to 4294967296, one
  // more than 32 unsigned bits can hold, so a narrowing anywhere on its way would fail its row.
  static const std::vector<KeyCase> cases = {
    {"SaveLastQueryAsc", [](const pv_parvexoptions& o) { return textOf(o.isSaveLastQueryAsc()); },
     [](pv_parvexoptions& o) { o.setSaveLastQueryAsc(true); },
     "0", "SaveLastQueryAsc 1", "1", "1"},
    {"SaveEveryLastQueryAsc", [](const pv_parvexoptions& o) { return textOf(o.isSaveEveryLastQueryAsc()); },
     [](pv_parvexoptions& o) { o.setSaveEveryLastQueryAsc(false); },
     "1", "SaveEveryLastQueryAsc 0", "0", "0"},
    {"LastQueryAscFile", [](const pv_parvexoptions& o) { return textOf(o.getLastQueryAscFile()); },
     [](pv_parvexoptions& o) { o.setLastQueryAscFile("x.asc"); },
     "../logs/lastquery.asc", "LastQueryAscFile q.asc extra", "q.asc", "x.asc"},
    {"ErrorLogFile", [](const pv_parvexoptions& o) { return textOf(o.getErrorLogFile()); },
     [](pv_parvexoptions& o) { o.setErrorLogFile("f.txt"); },
     "../logs/errorlog.txt", "ErrorLogFile e.txt", "e.txt", "f.txt"},
    {"SearchLogFile", [](const pv_parvexoptions& o) { return textOf(o.getSearchLogFile()); },
     [](pv_parvexoptions& o) { o.setSearchLogFile("t.log"); },
     "../logs/searches.log", "SearchLogFile s.log", "s.log", "t.log"},
    {"MonitorLogFile", [](const pv_parvexoptions& o) { return textOf(o.getMonitorLogFile()); },
     [](pv_parvexoptions& o) { o.setMonitorLogFile("n.log"); },
     "../logs/monitor.log", "MonitorLogFile m.log", "m.log", "n.log"},
    {"InterFileBasePath", [](const pv_parvexoptions& o) { return textOf(o.getInterFileBasePath()); },
     [](pv_parvexoptions& o) { o.setInterFileBasePath("/d"); },
     "C:/InetPub/Parvex/data", "InterFileBasePath /srv/data", "/srv/data", "/d"},
    {"InterFileRelPath", [](const pv_parvexoptions& o) { return textOf(o.getInterFileRelPath()); },
     [](pv_parvexoptions& o) { o.setInterFileRelPath("../d3"); },
     "../data", "InterFileRelPath ../d2", "../d2", "../d3"},
    {"ParvexCmdLine", [](const pv_parvexoptions& o) { return textOf(o.getParvexCmdLine()); },
     [](pv_parvexoptions& o) { o.setParvexCmdLine("../cgi/q"); },
     "../cgi/nph-parvex.exe", "ParvexCmdLine ../cgi/p", "../cgi/p", "../cgi/q"},
    {"TestDirectory", [](const pv_parvexoptions& o) { return textOf(o.getTestDirectory()); },
     [](pv_parvexoptions& o) { o.setTestDirectory("../u"); },
     "../data/test", "TestDirectory ../t", "../t", "../u"},
    {"ParvexControlFile", [](const pv_parvexoptions& o) { return textOf(o.getParvexControlFile()); },
     [](pv_parvexoptions& o) { o.setParvexControlFile("d.ctl"); },
     "../data/parvex.control", "ParvexControlFile c.ctl", "c.ctl", "d.ctl"},
    {"ParvexNodeControlFile", [](const pv_parvexoptions& o) { return textOf(o.getParvexNodeCtrlFile()); },
     [](pv_parvexoptions& o) { o.setParvexNodeCtrlFile("o.ctl"); },
     "../data/parvexnode.control", "ParvexNodeControlFile n.ctl", "n.ctl", "o.ctl"},
    {"ParvexJobIdFile", [](const pv_parvexoptions& o) { return textOf(o.getParvexJobIdFile()); },
     [](pv_parvexoptions& o) { o.setParvexJobIdFile("k.job"); },
     "../data/parvex.job", "ParvexJobIdFile j.job", "j.job", "k.job"},
    {"GetSeqJobIdFile", [](const pv_parvexoptions& o) { return textOf(o.getGetSeqJobIdFile()); },
     [](pv_parvexoptions& o) { o.setGetSeqJobIdFile("h.job"); },
     "../data/getseq.job", "GetSeqJobIdFile g.job", "g.job", "h.job"},
    {"UniqueJobStartNumber", [](const pv_parvexoptions& o) { return textOf(o.getUniqueJobStartNumber()); },
     [](pv_parvexoptions& o) { o.setUniqueJobStartNumber(7); },
     "1", "UniqueJobStartNumber 500", "500", "7"},
    {"ResultsPerlScript", [](const pv_parvexoptions& o) { return textOf(o.getResultsPerlScript()); },
     [](pv_parvexoptions& o) { o.setResultsPerlScript("s.pl"); },
     "../cgi/master_results.pl", "ResultsPerlScript r.pl", "r.pl", "s.pl"},
    {"NoResultsScript", [](const pv_parvexoptions& o) { return textOf(o.getNoResultsScript()); },
     [](pv_parvexoptions& o) { o.setNoResultsScript("o.pl"); },
     "../cgi/master_results.pl", "NoResultsScript n.pl", "n.pl", "o.pl"},
    {"ResultsFullURL", [](const pv_parvexoptions& o) { return textOf(o.getResultsFullURL()); },
     [](pv_parvexoptions& o) { o.setResultsFullURL("http://i/r.pl"); },
     nullptr, "ResultsFullURL http://h/cgi/r.pl", "http://h/cgi/r.pl", "http://i/r.pl"},
    {"LogoImageFile", [](const pv_parvexoptions& o) { return textOf(o.getLogoImageFile()); },
     [](pv_parvexoptions& o) { o.setLogoImageFile("m.gif"); },
     "../images/88x31_logo_white.gif", "LogoImageFile l.gif", "l.gif", "m.gif"},
    {"MassDecimalPlaces", [](const pv_parvexoptions& o) { return textOf(o.getMassDecimalPlaces()); },
     [](pv_parvexoptions& o) { o.setMassDecimalPlaces(5); },
     "2", "MassDecimalPlaces -4", "-4", "5"},
    {"IonsDecimalPlaces", [](const pv_parvexoptions& o) { return textOf(o.getIonsDecimalPlaces()); },
     [](pv_parvexoptions& o) { o.setIonsDecimalPlaces(4); },
     "2", "IonsDecimalPlaces 3", "3", "4"},
    {"IntensitySigFigs", [](const pv_parvexoptions& o) { return textOf(o.getIntensitySigFigs()); },
     [](pv_parvexoptions& o) { o.setIntensitySigFigs(1); },
     "2", "IntensitySigFigs 6", "6", "1"},
    {"EmailUsersEnabled", [](const pv_parvexoptions& o) { return textOf(o.isEmailUsersEnabled()); },
     [](pv_parvexoptions& o) { o.setEmailUsersEnabled(true); },
     "0", "EmailUsersEnabled 1", "1", "1"},
    {"EmailErrorsEnabled", [](const pv_parvexoptions& o) { return textOf(o.isEmailErrorsEnabled()); },
     [](pv_parvexoptions& o) { o.setEmailErrorsEnabled(true); },
     "0", "EmailErrorsEnabled 1", "1", "1"},
    {"MailTransport", [](const pv_parvexoptions& o) { return textOf(o.getMailTransport()); },
     [](pv_parvexoptions& o) { o.setMailTransport(0); },
     "2", "MailTransport 3", "3", "0"},
    {"EmailService", [](const pv_parvexoptions& o) { return textOf(o.getEmailService()); },
     [](pv_parvexoptions& o) { o.setEmailService("mx"); },
     "", "EmailService smtp.host", "smtp.host", "mx"},
    {"EmailPassword", [](const pv_parvexoptions& o) { return textOf(o.getEmailPassword()); },
     [](pv_parvexoptions& o) { o.setEmailPassword("pw3"); },
     "", "EmailPassword pw pw2", "pw", "pw3"},
    {"EmailProfile", [](const pv_parvexoptions& o) { return textOf(o.getEmailProfile()); },
     [](pv_parvexoptions& o) { o.setEmailProfile("P 2"); },
     "", "EmailProfile : My Profile", "My Profile", "P 2"},
    {"sendmailPath", [](const pv_parvexoptions& o) { return textOf(o.getSendmailPath()); },
     [](pv_parvexoptions& o) { o.setSendmailPath("/bin/m"); },
     "/usr/lib/sendmail", "sendmailPath /usr/sbin/sendmail", "/usr/sbin/sendmail", "/bin/m"},
    {"EmailFromUser", [](const pv_parvexoptions& o) { return textOf(o.getEmailFromUser()); },
     [](pv_parvexoptions& o) { o.setEmailFromUser("c@d"); },
     "", "EmailFromUser a@b", "a@b", "c@d"},
    {"EmailFromTextName", [](const pv_parvexoptions& o) { return textOf(o.getEmailFromTextName()); },
     [](pv_parvexoptions& o) { o.setEmailFromTextName("Name"); },
     "", "EmailFromTextName \"Search Server\"", "Search Server", "Name"},
    {"EmailTimeOutPeriod", [](const pv_parvexoptions& o) { return textOf(o.getEmailTimeOutPeriod()); },
     [](pv_parvexoptions& o) { o.setEmailTimeOutPeriod(30); },
     "120", "EmailTimeOutPeriod 60", "60", "30"},
    {"MonitorEmailCheckFreq", [](const pv_parvexoptions& o) { return textOf(o.getMonitorEmailCheckFreq()); },
     [](pv_parvexoptions& o) { o.setMonitorEmailCheckFreq(50); },
     "300", "MonitorEmailCheckFreq 100", "100", "50"},
    {"MailTempFile", [](const pv_parvexoptions& o) { return textOf(o.getMailTempFile()); },
     [](pv_parvexoptions& o) { o.setMailTempFile("/tmp/MY"); },
     "C:/TEMP/MXXXXXX", "MailTempFile /tmp/MX", "/tmp/MX", "/tmp/MY"},
    {"ErrMessageEmailTo", [](const pv_parvexoptions& o) { return textOf(o.getErrMessageEmailTo()); },
     [](pv_parvexoptions& o) { o.setErrMessageEmailTo("b@y"); },
     "", "ErrMessageEmailTo admin@x", "admin@x", "b@y"},
    {"MonitorTestTimeout", [](const pv_parvexoptions& o) { return textOf(o.getMonitorTestTimeout()); },
     [](pv_parvexoptions& o) { o.setMonitorTestTimeout(300); },
     "1200", "MonitorTestTimeout 600", "600", "300"},
    {"NTMonitorGroup", [](const pv_parvexoptions& o) { return textOf(o.getNTMonitorGroup()); },
     [](pv_parvexoptions& o) { o.setNTMonitorGroup("Ops"); },
     "Administrators", "NTMonitorGroup Power Users", "Power Users", "Ops"},
    {"NTIUserGroup", [](const pv_parvexoptions& o) { return textOf(o.getNTIUserGroup()); },
     [](pv_parvexoptions& o) { o.setNTIUserGroup("IUSR"); },
     "Guests", "NTIUserGroup Web Users", "Web Users", "IUSR"},
    {"UnixWebUserGroup", [](const pv_parvexoptions& o) { return textOf(o.getUnixWebUserGroup()); },
     [](pv_parvexoptions& o) { o.setUnixWebUserGroup(48); },
     "-1", "UnixWebUserGroup 33", "33", "48"},
    {"ForkForUnixApache", [](const pv_parvexoptions& o) { return textOf(o.isForkForUnixApache()); },
     [](pv_parvexoptions& o) { o.setForkForUnixApache(true); },
     "0", "ForkForUnixApache 1", "1", "1"},
    {"SeparateLockMem", [](const pv_parvexoptions& o) { return textOf(o.getSeparateLockMem()); },
     [](pv_parvexoptions& o) { o.setSeparateLockMem(2); },
     "0", "SeparateLockMem 1", "1", "2"},
    {"FormVersion", [](const pv_parvexoptions& o) { return textOf(o.getFormVersion()); },
     [](pv_parvexoptions& o) { o.setFormVersion("2.1"); },
     "1.01", "FormVersion 2.0", "2.0", "2.1"},
    {"MaxSequenceLen", [](const pv_parvexoptions& o) { return textOf(o.getMaxSequenceLen()); },
     [](pv_parvexoptions& o) { o.setMaxSequenceLen(60000); },
     "50000", "MaxSequenceLen 40000", "40000", "60000"},
    {"MaxConcurrentSearches", [](const pv_parvexoptions& o) { return textOf(o.getMaxConcurrentSearches()); },
     [](pv_parvexoptions& o) { o.setMaxConcurrentSearches(8); },
     "10", "MaxConcurrentSearches 4", "4", "8"},
    {"MaxSearchesPerUser", [](const pv_parvexoptions& o) { return textOf(o.getMaxSearchesPerUser()); },
     [](pv_parvexoptions& o) { o.setMaxSearchesPerUser(5); },
     "0", "MaxSearchesPerUser 3", "3", "5"},
    {"CentroidWidth", [](const pv_parvexoptions& o) { return textOf(o.getCentroidWidth()); },
     [](pv_parvexoptions& o) { o.setCentroidWidth(1.5); },
     "0.25", "CentroidWidth 0.5", "0.5", "1.5000000"},
    {"MaxDescriptionLen", [](const pv_parvexoptions& o) { return textOf(o.getMaxDescriptionLen()); },
     [](pv_parvexoptions& o) { o.setMaxDescriptionLen(300); },
     "100", "MaxDescriptionLen 200", "200", "300"},
    {"MaxNumPeptides", [](const pv_parvexoptions& o) { return textOf(o.getMaxNumPeptides()); },
     [](pv_parvexoptions& o) { o.setMaxNumPeptides(8000); },
     "12500", "MaxNumPeptides 9000", "9000", "8000"},
    {"Vmemory", [](const pv_parvexoptions& o) { return textOf(o.getVmemory()); },
     [](pv_parvexoptions& o) { o.setVmemory(int64_t{4294967296}); },
     "-1", "Vmemory 1048576", "1048576", "4294967296"},
    {"proxy_server", [](const pv_parvexoptions& o) { return textOf(o.getProxyServer()); },
     [](pv_parvexoptions& o) { o.setProxyServer("p:1"); },
     "", "proxy_server proxy:8080", "proxy:8080", "p:1"},
    {"proxy_username", [](const pv_parvexoptions& o) { return textOf(o.getProxyUsername()); },
     [](pv_parvexoptions& o) { o.setProxyUsername("u2"); },
     "", "proxy_username user", "user", "u2"},
    {"proxy_password", [](const pv_parvexoptions& o) { return textOf(o.getProxyPassword()); },
     [](pv_parvexoptions& o) { o.setProxyPassword("s2"); },
     "", "proxy_password secret", "secret", "s2"},
    {"MinPepLenInPepSummary", [](const pv_parvexoptions& o) { return textOf(o.getMinPepLenInPepSummary()); },
     [](pv_parvexoptions& o) { o.setMinPepLenInPepSummary(6); },
     "5", "MinPepLenInPepSummary 7", "7", "6"},
    {"MaxQueries", [](const pv_parvexoptions& o) { return textOf(o.getMaxQueries()); },
     [](pv_parvexoptions& o) { o.setMaxQueries(50); },
     "10000", "MaxQueries 20000", "20000", "50"},
    {"RequireBoldRed", [](const pv_parvexoptions& o) { return textOf(o.isRequireBoldRed()); },
     [](pv_parvexoptions& o) { o.setRequireBoldRed(true); },
     "0", "RequireBoldRed 1", "1", "1"},
    {"SigThreshold", [](const pv_parvexoptions& o) { return textOf(o.getSigThreshold()); },
     [](pv_parvexoptions& o) { o.setSigThreshold(0.1); },
     "0.05", "SigThreshold 0.01", "0.01", "0.1000000"},
    {"MaxVarMods", [](const pv_parvexoptions& o) { return textOf(o.getMaxVarMods()); },
     [](pv_parvexoptions& o) { o.setMaxVarMods(3); },
     "9", "MaxVarMods 4", "4", "3"},
    {"MaxEtVarMods", [](const pv_parvexoptions& o) { return textOf(o.getMaxEtVarMods()); },
     [](pv_parvexoptions& o) { o.setMaxEtVarMods(0); },
     "2", "MaxEtVarMods 1", "1", "0"},
    {"ErrTolMaxAccessions", [](const pv_parvexoptions& o) { return textOf(o.getErrTolMaxAccessions()); },
     [](pv_parvexoptions& o) { o.setErrTolMaxAccessions(50); },
     "0", "ErrTolMaxAccessions 100", "100", "50"},
    {"IgnoreIonsScoreBelow", [](const pv_parvexoptions& o) { return textOf(o.getIgnoreIonsScoreBelow()); },
     [](pv_parvexoptions& o) { o.setIgnoreIonsScoreBelow(1.25); },
     "0", "IgnoreIonsScoreBelow 2.5", "2.5", "1.2500000"},
    {"MonitorPidFile", [](const pv_parvexoptions& o) { return textOf(o.getMonitorPidFile()); },
     [](pv_parvexoptions& o) { o.setMonitorPidFile("n.pid"); },
     "../bin/monitor.pid", "MonitorPidFile m.pid", "m.pid", "n.pid"},
    {"StoreModPermutations", [](const pv_parvexoptions& o) { return textOf(o.isStoreModPermutations()); },
     [](pv_parvexoptions& o) { o.setStoreModPermutations(false); },
     "1", "StoreModPermutations 0", "0", "0"},
    {"ProteinsInResultsFile", [](const pv_parvexoptions& o) { return textOf(o.getProteinsInResultsFile()); },
     [](pv_parvexoptions& o) { o.setProteinsInResultsFile(1); },
     "2", "ProteinsInResultsFile 3", "3", "1"},
    {"ParvexMessage", [](const pv_parvexoptions& o) { return textOf(o.getParvexMessage()); },
     [](pv_parvexoptions& o) { o.setParvexMessage("Up"); },
     "", "ParvexMessage Down at 5 pm", "Down at 5 pm", "Up"},
    {"SplitNumberOfQueries", [](const pv_parvexoptions& o) { return textOf(o.getSplitNumberOfQueries()); },
     [](pv_parvexoptions& o) { o.setSplitNumberOfQueries(250); },
     "1000", "SplitNumberOfQueries 500", "500", "250"},
    {"SplitDataFileSize", [](const pv_parvexoptions& o) { return textOf(o.getSplitDataFileSize()); },
     [](pv_parvexoptions& o) { o.setSplitDataFileSize(6000); },
     "10000000", "SplitDataFileSize 5000", "5000", "6000"},
    {"MoveOldDbToOldDir", [](const pv_parvexoptions& o) { return textOf(o.isMoveOldDbToOldDir()); },
     [](pv_parvexoptions& o) { o.setMoveOldDbToOldDir(false); },
     "1", "MoveOldDbToOldDir 0", "0", "0"},
    {"RemoveOldIndexFiles", [](const pv_parvexoptions& o) { return textOf(o.isRemoveOldIndexFiles()); },
     [](pv_parvexoptions& o) { o.setRemoveOldIndexFiles(false); },
     "1", "RemoveOldIndexFiles 0", "0", "0"},
    {"FeatureTableLength", [](const pv_parvexoptions& o) { return textOf(o.getFeatureTableLength()); },
     [](pv_parvexoptions& o) { o.setFeatureTableLength(200); },
     "30000", "FeatureTableLength 100", "100", "200"},
    {"FeatureTableMinScore", [](const pv_parvexoptions& o) { return textOf(o.getFeatureTableMinScore()); },
     [](pv_parvexoptions& o) { o.setFeatureTableMinScore(15); },
     "13", "FeatureTableMinScore 20", "20", "15.0000000"},
    {"ICATLight", [](const pv_parvexoptions& o) { return textOf(o.getICATLight()); },
     [](pv_parvexoptions& o) { o.setICATLight("L"); },
     "ICAT_light", "ICATLight ICAT light", "ICAT light", "L"},
    {"ICATHeavy", [](const pv_parvexoptions& o) { return textOf(o.getICATHeavy()); },
     [](pv_parvexoptions& o) { o.setICATHeavy("H"); },
     "ICAT_heavy", "ICATHeavy H 2", "H 2", "H"},
    {"ICATFilter", [](const pv_parvexoptions& o) { return textOf(o.getICATFilter()); },
     [](pv_parvexoptions& o) { o.setICATFilter("K"); },
     "C", "ICATFilter CM:x", "CM", "K"},
    {"ICATQuantitationMethod", [](const pv_parvexoptions& o) { return textOf(o.getICATQuantitationMethod()); },
     [](pv_parvexoptions& o) { o.setICATQuantitationMethod("Q"); },
     "ICAT", "ICATQuantitationMethod ICAT 2", "ICAT 2", "Q"},
    {"MinPeakIteration", [](const pv_parvexoptions& o) { return textOf(o.getMinPeakIteration()); },
     [](pv_parvexoptions& o) { o.setMinPeakIteration(2); },
     "1", "MinPeakIteration 10", "10", "2"},
    {"EncryptURL", [](const pv_parvexoptions& o) { return textOf(o.isEncryptURL()); },
     [](pv_parvexoptions& o) { o.setEncryptURL(true); },
     "0", "EncryptURL 1", "1", "1"},
    {"Mudpit", [](const pv_parvexoptions& o) { return textOf(o.getMudpit()); },
     [](pv_parvexoptions& o) { o.setMudpit(77); },
     "1000", "Mudpit 99", "99", "77"},
    {"AutoSelectCharge", [](const pv_parvexoptions& o) { return textOf(o.getAutoSelectCharge()); },
     [](pv_parvexoptions& o) { o.setAutoSelectCharge(false); },
     "1", "AutoSelectCharge 0", "0", "0"},
    {"TaxBrowserURL", [](const pv_parvexoptions& o) { return textOf(o.getTaxBrowserUrl()); },
     [](pv_parvexoptions& o) { o.setTaxBrowserUrl(std::string("u")); },
     "", "TaxBrowserURL http://tax.example/b?id= x", "http://tax.example/b?id=", "u"},
    {"MinPepLenInSearch", [](const pv_parvexoptions& o) { return textOf(o.getMinPepLenInSearch()); },
     [](pv_parvexoptions& o) { o.setMinPepLenInSearch(4); },
     "3", "MinPepLenInSearch 5", "5", "4"},
    {"MaxPepNumVarMods", [](const pv_parvexoptions& o) { return textOf(o.getMaxPepNumVarMods()); },
     [](pv_parvexoptions& o) { o.setMaxPepNumVarMods(2); },
     "5", "MaxPepNumVarMods 3", "3", "2"},
    {"IteratePMFIntensities", [](const pv_parvexoptions& o) { return textOf(o.getIteratePMFIntensities()); },
     [](pv_parvexoptions& o) { o.setIteratePMFIntensities(false); },
     "1", "IteratePMFIntensities 0", "0", "0"},
    {"ResultsFileFormatVersion", [](const pv_parvexoptions& o) { return textOf(o.getResultsFileFormatVersion()); },
     [](pv_parvexoptions& o) { o.setResultsFileFormatVersion("3.0"); },
     "", "ResultsFileFormatVersion 2.1", "2.1", "3.0"},
    {"SortUnassigned", [](const pv_parvexoptions& o) { return textOf(o.getSortUnassigned()); },
     [](pv_parvexoptions& o) { o.setSortUnassigned(std::string("intdown")); },
     "scoredown", "SortUnassigned queryup", "queryup", "intdown"},
    {"SelectSwitch", [](const pv_parvexoptions& o) { return textOf(o.getSelectSwitch()); },
     [](pv_parvexoptions& o) { o.setSelectSwitch(2000); },
     "1000", nullptr, nullptr, "2000"},
    {"MudpitSwitch", [](const pv_parvexoptions& o) { return textOf(o.getMudpitSwitch()); },
     [](pv_parvexoptions& o) { o.setMudpitSwitch(0.002); },
     "0.001", nullptr, nullptr, "0.0020000"},  };
  // Returned by reference to the static table, so references to its rows stay valid until the
  // program ends.
  return cases;
}

}  // namespace

// Checks the values a new object has before anything is read. Defaults are values only: they
// create no lines, so there is nothing to write back for them.
TEST(OptionsKeys, FreshSectionHoldsTheDefaults) {
  pv_parvexoptions options;
  for (const KeyCase& c : keyCases()) {
    // ResultsFullURL has no fixed default text in its row; its ending is checked after the loop
    // instead.
    if (c.defaultText != nullptr) {
      EXPECT_EQ(c.get(options), c.defaultText) << c.key;
    }
  }
  // "/cgi/master_results.pl" has 22 characters, and only this ending is compared. If the address
  // were shorter than that, the subtraction would wrap round and substr would throw.
  EXPECT_EQ(options.getResultsFullURL().substr(options.getResultsFullURL().size() - 22), "/cgi/master_results.pl");
  EXPECT_EQ(options.getNumberOfProperties(), 0);
  // A section becomes available by being read, not by having values.
  EXPECT_FALSE(options.isSectionAvailable());
}

TEST(OptionsKeys, EachLineSetsItsKeyAndIsWrittenBackAsRead) {
  for (const KeyCase& c : keyCases()) {
    if (c.line == nullptr) continue;
    pv_parvexoptions options;
    pv_errs errs;
    // Each row gets new objects, so an error or a value from one key cannot hide a failure in the
    // next.
    readOptions(options, std::string(c.line) + "\nend\n", errs);
    EXPECT_EQ(c.get(options), c.readText) << c.line;
    EXPECT_EQ(errs.getNumberOfErrors(), 0) << c.line;
    // The line must come back character for character, including what the value leaves out, such
    // as the word after "q.asc" or the quotes. That is why the lines in the table have no blanks
    // at either end, which would be trimmed.
    EXPECT_EQ(written(options), "Options\n" + std::string(c.line) + "\nend\n");
  }
}

// Keys written by their setters are read back (they were once only stored).
TEST(OptionsKeys, KeysOfTheSettersAreReadToo) {
  pv_parvexoptions options;
  pv_errs errs;
  // Both names have longer or shorter relatives among the keys, such as Mudpit. Since 0.5 is exact
  // in binary, the plain comparison below is sound.
  readOptions(options, "SelectSwitch 5\nMudpitSwitch 0.5\nend\n", errs);
  EXPECT_EQ(options.getSelectSwitch(), 5);
  EXPECT_EQ(options.getMudpitSwitch(), 0.5);
  EXPECT_EQ(options.getMudpit(), 1000);  // a longer name is not the key Mudpit
}

// On an empty section a setter must add exactly one line: the key, a single blank and the value.
// Nothing else may appear, since defaults are not written.
TEST(OptionsKeys, SettersAppendTheirLineToASectionWithout) {
  for (const KeyCase& c : keyCases()) {
    pv_parvexoptions options;
    c.set(options);
    EXPECT_EQ(written(options), "Options\n" + std::string(c.key) + " " + c.writtenValue + "\nend\n") << c.key;
  }
}

// With the line already present, a setter must replace the value where it stands and add no second
// line.
TEST(OptionsKeys, SettersChangeTheLineInPlace) {
  for (const KeyCase& c : keyCases()) {
    if (c.line == nullptr) continue;
    pv_parvexoptions options;
    pv_errs errs;
    // The comment lines on both sides fix the position: a line that was removed and added again at
    // the end would come after "# after".
    readOptions(options, "# before\n" + std::string(c.line) + "\n# after\nend\n", errs);
    // Lines are numbered from 0 with comments counted, so 1 is the key's line. The delimiter is
    // fetched before the setter runs, so the expectation holds the one that was read.
    const std::string delimiter = options.getDelimiterByNumber(1);
    c.set(options);
    const std::string line = c.key + delimiter + c.writtenValue;
    EXPECT_EQ(written(options), "Options\n# before\n" + line + "\n# after\nend\n") << c.key;
  }
}

// One faulty or unusual input with the value it must lead to. The body may hold several lines,
// which is how a row shows whether a bad value falls back to the default or keeps the earlier one.
struct CorrectionCase {
  const char* body;
  std::function<std::string(const pv_parvexoptions&)> get;
  const char* expected;
  // Empty if the value is corrected, or the line ignored, without a report.
  std::vector<int> codes;
};

// Makes a getter without arguments into the function a row needs. It relies on a textOf overload
// for the getter's return type, and getters that take an index do not fit.
#define GET(getter) [](const pv_parvexoptions& o) { return textOf(o.getter()); }

// The reaction depends on the key. "CentroidWidth 12" after 0.5 keeps 0.5 and reports 1542, but
// "CentroidWidth x" silently goes back to 0.25. IgnoreIonsScoreBelow is the reverse: -1 resets it
// to 0, while x keeps the 3. MaxQueries 5 is raised to 10 without an error. MaxSequenceLen also
// sets MaxNumPeptides, to 10000 for 40000, so the order of the two lines matters: a MaxNumPeptides
// before it is overwritten, one after it stands.
TEST(OptionsKeys, InvalidValuesAreCorrectedAsTheKeyDemands) {
  // The rows near the end are about the key itself. It must match in full and in case, and a
  // blank, not a colon, must follow MaxQueries; otherwise the line is kept but has no effect. Of
  // two lines with the same key the later one counts. UnixDirPerm is read as octal: 755 is 7*64 +
  // 5*8 + 5 = 493.
  const std::vector<CorrectionCase> cases = {
      {"UniqueJobStartNumber -5", GET(getUniqueJobStartNumber), "1", {1542}},
      {"UniqueJobStartNumber x", GET(getUniqueJobStartNumber), "1", {}},
      {"MassDecimalPlaces x", GET(getMassDecimalPlaces), "2", {}},
      {"MailTransport 4", GET(getMailTransport), "2", {1542}},
      {"MailTransport -1", GET(getMailTransport), "2", {1542}},
      {"EmailTimeOutPeriod 0", GET(getEmailTimeOutPeriod), "120", {1542}},
      {"MonitorEmailCheckFreq 0", GET(getMonitorEmailCheckFreq), "300", {1542}},
      {"MonitorTestTimeout 0", GET(getMonitorTestTimeout), "1200", {1542}},
      {"SeparateLockMem -1", GET(getSeparateLockMem), "0", {1542}},
      {"MaxSequenceLen 0", GET(getMaxSequenceLen), "50000", {1542}},
      {"MaxSequenceLen 40000", GET(getMaxNumPeptides), "10000", {}},
      {"MaxNumPeptides 9\nMaxSequenceLen 40000", GET(getMaxNumPeptides), "10000", {}},
      {"MaxSequenceLen 40000\nMaxNumPeptides 9", GET(getMaxNumPeptides), "9", {}},
      {"MaxSequenceLen 40000\nMaxNumPeptides 0", GET(getMaxNumPeptides), "10000", {1542}},
      {"MaxConcurrentSearches 0", GET(getMaxConcurrentSearches), "10", {1542}},
      {"MaxSearchesPerUser -1", GET(getMaxSearchesPerUser), "0", {1542}},
      {"CentroidWidth 0.5\nCentroidWidth 12", GET(getCentroidWidth), "0.5", {1542}},
      {"CentroidWidth 0.5\nCentroidWidth 0", GET(getCentroidWidth), "0.5", {1542}},
      {"CentroidWidth 0.5\nCentroidWidth x", GET(getCentroidWidth), "0.25", {}},
      {"CentroidWidth 0.1", GET(getCentroidWidth), "0.10000000149011612", {}},
      {"MaxDescriptionLen 0", GET(getMaxDescriptionLen), "100", {1542}},
      {"Vmemory 100\nVmemory -5", GET(getVmemory), "100", {1542}},
      {"Vmemory 100.9", GET(getVmemory), "100", {}},
      {"Vmemory 1e30", GET(getVmemory), "-1", {1542}},
      {"MinPepLenInPepSummary 10", GET(getMinPepLenInPepSummary), "5", {}},
      {"MinPepLenInPepSummary 0", GET(getMinPepLenInPepSummary), "5", {}},
      {"MaxQueries 5", GET(getMaxQueries), "10", {}},
      {"SigThreshold 0.01\nSigThreshold -0.1", GET(getSigThreshold), "0.01", {1542}},
      {"MaxVarMods -1", GET(getMaxVarMods), "9", {1542}},
      {"MaxEtVarMods -1", GET(getMaxEtVarMods), "2", {1542}},
      {"ErrTolMaxAccessions -1", GET(getErrTolMaxAccessions), "0", {1542}},
      {"IgnoreIonsScoreBelow 3\nIgnoreIonsScoreBelow -1", GET(getIgnoreIonsScoreBelow), "0", {1542}},
      {"IgnoreIonsScoreBelow 3\nIgnoreIonsScoreBelow x", GET(getIgnoreIonsScoreBelow), "3", {}},
      {"ProteinsInResultsFile 0", GET(getProteinsInResultsFile), "2", {1542}},
      {"SplitNumberOfQueries 0", GET(getSplitNumberOfQueries), "1000", {1542}},
      {"SplitDataFileSize 0", GET(getSplitDataFileSize), "10000000", {1542}},
      {"FeatureTableLength -1", GET(getFeatureTableLength), "30000", {1542}},
      {"FeatureTableMinScore 20\nFeatureTableMinScore 0", GET(getFeatureTableMinScore), "20", {1542}},
      {"ICATFilter", GET(getICATFilter), "C", {1568}},
      {"ICATFilter ::", GET(getICATFilter), "C", {1568}},
      {"MinPeakIteration 11", GET(getMinPeakIteration), "1", {1542}},
      {"Mudpit 5\nMudpit abc", GET(getMudpit), "5", {1542}},
      {"MinPepLenInSearch 6\nMinPepLenInSearch x", GET(getMinPepLenInSearch), "3", {1542}},
      {"MaxPepNumVarMods", GET(getMaxPepNumVarMods), "5", {1542}},
      {"SortUnassigned bestfirst", GET(getSortUnassigned), "scoredown", {}},
      {"ErrorLogFile", GET(getErrorLogFile), "../logs/errorlog.txt", {1542}},
      {"NTIUserGroup :", GET(getNTIUserGroup), "Guests", {1542}},
      {"EmailService", GET(getEmailService), "", {}},
      {"SaveLastQueryAsc x", GET(isSaveLastQueryAsc), "0", {}},
      {"SaveLastQueryAsc 2", GET(isSaveLastQueryAsc), "0", {}},
      {"SaveEveryLastQueryAsc x", GET(isSaveEveryLastQueryAsc), "1", {}},
      {"MaxQueriesX 50", GET(getMaxQueries), "10000", {}},
      {"maxqueries 50", GET(getMaxQueries), "10000", {}},
      {"MaxQueries:50", GET(getMaxQueries), "10000", {}},
      {"MaxQueries 20\nMaxQueries 30", GET(getMaxQueries), "30", {}},
      {"ShowSubsets 1", GET(getShowSubsets), "1", {}},
      {"ShowSubsets 0.5", GET(getShowSubsets), "0", {}},
      {"UnixDirPerm 755", GET(getUnixDirPerm), "493", {}},
      {"UnixDirPerm x", GET(getUnixDirPerm), "511", {}},
      {"EmailFromTextName 'Server'", GET(getEmailFromTextName), "Server", {}},
      {"EmailFromTextName Server\"", GET(getEmailFromTextName), "Server\"", {}},
  };
  for (const CorrectionCase& c : cases) {
    pv_parvexoptions options;
    pv_errs errs;
    // The final "end" is added here, so a body must not bring its own.
    readOptions(options, std::string(c.body) + "\nend\n", errs);
    EXPECT_EQ(c.get(options), c.expected) << c.body;
    EXPECT_EQ(codes(errs), c.codes) << c.body;
    // A correction touches the value only. The line stays as it was read, so writing the section
    // back does not silently rewrite what the user typed.
    EXPECT_EQ(written(options), "Options\n" + std::string(c.body) + "\nend\n") << c.body;
  }
}

TEST(OptionsKeys, ErrorsNameTheFileAndTheLine) {
  pv_parvexoptions options;
  pv_errs errs;
  // The blanks around the first line are there on purpose: the message quotes the line without
  // them.
  readOptions(options, "  MailTransport 9  \nICATFilter\nend\n", errs);
  ASSERT_EQ(errs.getNumberOfErrors(), 2);
  // The text for 1542 names the section, the file and the whole line, so a change to any of these
  // breaks this comparison.
  EXPECT_EQ(errs.getErrorString(1), "Error in line in Options section of the configuration file parvex.dat: MailTransport 9");
  // The empty ICAT filter has a message of its own, which quotes neither file nor line.
  EXPECT_EQ(errs.getErrorString(2), "Empty ICAT filter is not allowed. Specify simply 'C' if you are not sure.");
}

// A section without lines is still a section that was found, which is what sets it apart from a
// new object. The upper-case END shows that the closing word may be in either case.
TEST(OptionsSection, HeaderAndEndOnlyKeepTheDefaults) {
  pv_parvexoptions options;
  pv_errs errs;
  readOptions(options, "END\n", errs);
  EXPECT_TRUE(options.isSectionAvailable());
  EXPECT_EQ(options.getNumberOfProperties(), 0);
  EXPECT_EQ(written(options), "Options\nend\n");
}

// "endless" and "end_x" merely begin with the word and are kept as ordinary lines. "End of
// section" does close the section because a blank follows, so the MaxQueries 60 behind it is
// neither read nor written back.
TEST(OptionsSection, OnlyEndFollowedByABlankATabOrNothingEndsTheSection) {
  pv_parvexoptions options;
  pv_errs errs;
  readOptions(options, "endless 1\nend_x\nMaxQueries 50\nEnd of section\nMaxQueries 60\nend\n", errs);
  EXPECT_EQ(options.getMaxQueries(), 50);
  EXPECT_EQ(written(options), "Options\nendless 1\nend_x\nMaxQueries 50\nend\n");
  pv_parvexoptions tabbed;
  // A tab after the word closes the section just as a blank does, so the value stays at 50.
  readOptions(tabbed, "MaxQueries 50\nend\t\nMaxQueries 60\nend\n", errs);
  EXPECT_EQ(tabbed.getMaxQueries(), 50);
}

TEST(OptionsSection, ReadAndWrittenBackUnchangedButForTrimmedBlanks) {
  // Mixes what a configuration file written by hand contains: comments, an empty line, a tab and
  // runs of blanks as delimiters, blanks at both ends, an unknown key and a value that is not
  // valid for its key.
  const std::string body =
      "# General options\n"
      "\n"
      "MaxQueries        10000\n"
      "ErrorLogFile\t../logs/errorlog.txt   \n"
      "  ReportNumberChoices AUTO,5,10,20\n"
      "IgnoreDupeAccessions EST_others,EST_human\n"
      "SortUnassigned bestfirst\n"
      "# ReviewColWidths 7,8\n"
      "UnixDirPerm  777\n"
      "UnknownKey: some value\n"
      "END\n";
  pv_parvexoptions options;
  pv_errs errs;
  readOptions(options, body, errs);
  // Neither the unknown key nor "bestfirst" is reported; SortUnassigned falls back to its default
  // without an error.
  EXPECT_EQ(errs.getNumberOfErrors(), 0);
  // Three things differ from the input: the blanks after errorlog.txt, those before
  // ReportNumberChoices, and the case of the closing word. The delimiters inside the lines,
  // including the tab, must survive.
  EXPECT_EQ(written(options),
            "Options\n"
            "# General options\n"
            "\n"
            "MaxQueries        10000\n"
            "ErrorLogFile\t../logs/errorlog.txt\n"
            "ReportNumberChoices AUTO,5,10,20\n"
            "IgnoreDupeAccessions EST_others,EST_human\n"
            "SortUnassigned bestfirst\n"
            "# ReviewColWidths 7,8\n"
            "UnixDirPerm  777\n"
            "UnknownKey: some value\n"
            "end\n");
}

TEST(OptionsSection, MissingKeySetterAddsALineBeforeEnd) {
  pv_parvexoptions options;
  pv_errs errs;
  readOptions(options, "MassDecimalPlaces 2\nend\n", errs);
  // The key has no line yet, so one is added after the last line read and before the closing one.
  options.setMaxQueries(50);
  EXPECT_EQ(options.getMaxQueries(), 50);
  EXPECT_EQ(written(options), "Options\nMassDecimalPlaces 2\nMaxQueries 50\nend\n");
  EXPECT_TRUE(options.isSectionAvailable());
  pv_parvexoptions fresh;
  // A setter alone creates a line but does not make the section available; the flag stays tied to
  // reading.
  fresh.setMaxQueries(50);
  EXPECT_FALSE(fresh.isSectionAvailable());
}

TEST(OptionsSection, CopiesHoldLinesAndValues) {
  pv_parvexoptions options;
  pv_errs errs;
  readOptions(options, "MaxQueries 50\nReportNumberChoices 5\nend\n", errs);
  pv_parvexoptions copy(options);
  // Resetting the source after the copy shows that the two share nothing: values, lists, lines and
  // the available flag must still be there in the copy.
  options.defaultValues();
  EXPECT_EQ(copy.getMaxQueries(), 50);
  EXPECT_EQ(copy.getNumberOfReportNumberChoices(), 1);
  EXPECT_TRUE(copy.isSectionAvailable());
  pv_parvexoptions assigned;
  // copyFrom is given a copy, so the lines must survive being copied twice.
  assigned.copyFrom(&copy);
  EXPECT_EQ(written(assigned), "Options\nMaxQueries 50\nReportNumberChoices 5\nend\n");
}

// Collects the choices in list order. An "Auto" in the file appears here as -1.
std::vector<int> choices(const pv_parvexoptions& options) {
  std::vector<int> list;
  for (int i = 0; i < options.getNumberOfReportNumberChoices(); ++i) list.push_back(options.getReportNumberChoice(i));
  return list;
}

// Later lines add to the list instead of replacing it. Commas, blanks and tabs separate the items,
// and "Auto" is accepted in either case. Reading a line stops at the first item that is not a
// number, so "5,x,7" leaves just 5.
TEST(OptionsReportNumberChoices, ItemsAccumulateAndAreChecked) {
  struct Case {
    const char* body;
    // The whole list after the last line, not just what that line added.
    std::vector<int> values;
    std::vector<int> codes;
  };
  // Each check replaces only one invalid choice, by 10: "5,-3,0" becomes 5, 10, 0 with a single
  // 1542. A following "7,-2" gives 5, 10, 0, 7, -2, whose first invalid entry is now the 0, so the
  // result is 5, 10, 10, 7, -2. A lone "x" reports twice, once for the item and once for the list
  // that is still empty.
  const std::vector<Case> cases = {
      {"ReportNumberChoices Auto,20,50", {-1, 20, 50}, {}},
      {"ReportNumberChoices auto, 20, 50", {-1, 20, 50}, {}},
      {"ReportNumberChoices: AUTO\t20", {-1, 20}, {}},
      {"ReportNumberChoices 0", {10}, {1542}},
      {"ReportNumberChoices 5,-3,0", {5, 10, 0}, {1542}},
      {"ReportNumberChoices", {}, {1542}},
      {"ReportNumberChoices 5,x,7", {5}, {1542}},
      {"ReportNumberChoices x", {}, {1542, 1542}},
      {"ReportNumberChoices 5\nReportNumberChoices 7", {5, 7}, {}},
      // The check after each line replaces the first invalid choice of the whole list.
      {"ReportNumberChoices 0,0\nReportNumberChoices 5", {10, 10, 5}, {1542, 1542}},
      {"ReportNumberChoices 5,-3,0\nReportNumberChoices 7,-2", {5, 10, 10, 7, -2}, {1542, 1542}},
      {"ReportNumberChoices Auto,0\nReportNumberChoices x\nReportNumberChoices 9", {-1, 10, 9}, {1542, 1542}},
  };
  for (const Case& c : cases) {
    pv_parvexoptions options;
    pv_errs errs;
    readOptions(options, std::string(c.body) + "\nend\n", errs);
    EXPECT_EQ(choices(options), c.values) << c.body;
    // The number of codes matters as much as the values, because one line can report twice or
    // leave invalid entries unreported.
    EXPECT_EQ(codes(errs), c.codes) << c.body;
  }
}

TEST(OptionsReportNumberChoices, AppendRewritesTheLine) {
  pv_parvexoptions options;
  pv_errs errs;
  readOptions(options, "ReportNumberChoices Auto, 20, 50\nend\n", errs);
  // The line is put together again from the list: -1 turns back into "Auto" and the blanks after
  // the commas disappear.
  options.appendReportNumberChoice(100);
  EXPECT_EQ(written(options), "Options\nReportNumberChoices Auto,20,50,100\nend\n");
  // An empty list removes the line altogether; a key without a value would be an error when read
  // again.
  options.clearReportNumberChoices();
  EXPECT_EQ(options.getNumberOfReportNumberChoices(), 0);
  EXPECT_EQ(written(options), "Options\nend\n");
}

TEST(OptionsReviewColWidths, WidthsOutOfRangeKeepTheirDefaults) {
  pv_parvexoptions options;
  pv_errs errs;
  // The first width is taken and the second refused, so a bad entry costs only its own column:
  // column 1 keeps its 8. Columns the line does not mention keep their defaults as well, without
  // an error.
  readOptions(options, "ReviewColWidths 5,400\nend\n", errs);
  // Must match the defaults of the section in column order; the setter's test below spells out the
  // same numbers in its expected line.
  const int defaults[15] = {7, 8, 8, 27, 30, 100, 32, 25, 6, 13, 2, 4, 6, 16, 7};
  EXPECT_EQ(options.getReviewColWidth(halvorn::PV_REVIEW_COL(0)), 5);
  for (int column = 1; column < 15; ++column)
    EXPECT_EQ(options.getReviewColWidth(halvorn::PV_REVIEW_COL(column)), defaults[column]) << column;
  EXPECT_EQ(codes(errs), std::vector<int>{1542});
  // Columns before the first and after the last have width 0, so 0 can be told from the defaults.
  EXPECT_EQ(options.getReviewColWidth(halvorn::PV_REVIEW_COL(15)), 0);
  EXPECT_EQ(options.getReviewColWidth(halvorn::PV_REVIEW_COL(-1)), 0);

  // Seventeen numbers for fifteen columns, with a blank, a tab and commas between them. Column 14
  // gets 9 + 14 = 23, and the last two numbers have no column.
  readOptions(options, "ReviewColWidths 9 10\t11,12,13,14,15,16,17,18,19,20,21,22,23,24,25\nend\n", errs);
  EXPECT_EQ(options.getReviewColWidth(halvorn::PV_REVIEW_COL(14)), 23);
}

// The line holds widths by position, so changing a single column has to write the other fourteen
// too, here with their defaults.
TEST(OptionsReviewColWidths, SetterRewritesAllFifteen) {
  pv_parvexoptions options;
  options.setReviewColWidth(halvorn::PV_REVIEW_COL(3), 40);
  // There is no column 15, so this call must leave both the widths and the line as they are.
  options.setReviewColWidth(halvorn::PV_REVIEW_COL(15), 40);
  EXPECT_EQ(written(options), "Options\nReviewColWidths 7,8,8,40,30,100,32,25,6,13,2,4,6,16,7\nend\n");
}

// A line in the file replaces the built-in EST_others; it does not add to it.
TEST(OptionsIgnoreDupeAccessions, ListReplacesTheDefault) {
  pv_parvexoptions options;
  EXPECT_EQ(options.getNumberOfIgnoreDupeAccessions(), 1u);
  EXPECT_EQ(options.getIgnoreDupeAccession(0), "EST_others");
  pv_errs errs;
  // The empty item between the commas is skipped, and so is the blank before EST_mouse, which
  // leaves two names. The two blanks after the key are the delimiter and have to come back when
  // the line is rewritten.
  readOptions(options, "IgnoreDupeAccessions  EST_human,, EST_mouse\nend\n", errs);
  EXPECT_EQ(options.getNumberOfIgnoreDupeAccessions(), 2u);
  EXPECT_EQ(options.getIgnoreDupeAccession(0), "EST_human");
  EXPECT_EQ(options.getIgnoreDupeAccession(1), "EST_mouse");
  // An index past the end gives an empty string, not an error.
  EXPECT_EQ(options.getIgnoreDupeAccession(2), "");
  EXPECT_TRUE(options.isInIgnoreDupeAccessionList("EST_human"));
  // Names are compared with regard to case.
  EXPECT_FALSE(options.isInIgnoreDupeAccessionList("est_human"));
  options.appendIgnoreDupeAccession("EST_rat");
  // Appending writes the list afresh, so the empty item and the blank after the commas are gone
  // while the delimiter is kept.
  EXPECT_EQ(written(options), "Options\nIgnoreDupeAccessions  EST_human,EST_mouse,EST_rat\nend\n");
  options.clearIgnoreDupeAccessions();
  EXPECT_EQ(written(options), "Options\nend\n");

  // The key without a value is how a file asks for an empty list: the default, restored by the new
  // read, must go as well.
  readOptions(options, "IgnoreDupeAccessions\nend\n", errs);
  EXPECT_EQ(options.getNumberOfIgnoreDupeAccessions(), 0u);
}

// The value is either three groups in brackets, for start, stop and minimum length, or the word
// REGEX in either case, after which further text is ignored.
TEST(OptionsBlastAccession, GroupsAndRegexMode) {
  struct Case {
    const char* body;
    bool regex;
    const char* start;
    const char* stop;
    int minLength;
    std::vector<int> codes;
  };
  // The groups take effect one by one, so what was accepted before a fault remains: "(a),(b),(x)"
  // sets start and stop and keeps the minimum length of 3. A length of 12 is taken over and
  // reported nevertheless. The key with no value simply leaves the defaults.
  const std::vector<Case> cases = {
      {"GetSeqBlastAccession (>),( ),(3)", false, ">", " ", 3, {}},
      {"GetSeqBlastAccession (>),( ),(12)", false, ">", " ", 12, {1542}},
      {"GetSeqBlastAccession REGEX", true, " ", "| ", 3, {}},
      {"GetSeqBlastAccession regex (x)", true, " ", "| ", 3, {}},
      {"GetSeqBlastAccession", false, " ", "| ", 3, {}},
      {"GetSeqBlastAccession >,( ),(3)", false, " ", "| ", 3, {1542}},
      {"GetSeqBlastAccession (gi|),(|)", false, "gi|", "| ", 3, {1542}},
      {"GetSeqBlastAccession (a),(b),(x)", false, "a", "b", 3, {1542}},
  };
  for (const Case& c : cases) {
    pv_parvexoptions options;
    pv_errs errs;
    readOptions(options, std::string(c.body) + "\nend\n", errs);
    const auto* accession = options.getGetSeqBlastAccession();
    EXPECT_EQ(accession->isUseRegex(), c.regex) << c.body;
    // Start and stop are C strings, so their characters have to be compared; EXPECT_EQ would
    // compare the pointers.
    EXPECT_STREQ(accession->getStart(), c.start) << c.body;
    EXPECT_STREQ(accession->getStop(), c.stop) << c.body;
    EXPECT_EQ(accession->getMinLength(), c.minLength) << c.body;
    EXPECT_EQ(codes(errs), c.codes) << c.body;
  }
}

// Unlike the setters in the table of keys, this one changes the values only. With no line created,
// the change does not appear when the section is written.
TEST(OptionsBlastAccession, SetterCopiesWithoutTouchingTheLines) {
  halvorn::pv_blastaccession accession;
  accession.setUseRegex(true);
  accession.setMinLength(5);
  pv_parvexoptions options;
  options.setGetSeqBlastAccession(&accession);
  EXPECT_TRUE(options.getGetSeqBlastAccession()->isUseRegex());
  EXPECT_EQ(options.getGetSeqBlastAccession()->getMinLength(), 5);
  EXPECT_EQ(options.getNumberOfProperties(), 0);
}

// The line is read as a whole number and only 1 switches the subsets on: 0 and 1 are the
// values the double setter takes.
TEST(OptionsShowSubsets, SettersTakeOnlyWhatReadsBack) {
  pv_parvexoptions options;
  options.setShowSubsets(true);
  EXPECT_TRUE(options.isShowSubsets());
  // Although it is a switch, it is written in the form of the floating-point keys, with seven
  // decimals.
  EXPECT_EQ(written(options), "Options\nShowSubsets 1.0000000\nend\n");
  // A refused value returns false. 1.5 and -0.5 lie outside the range; 0.25 lies inside it but
  // would be read back as the whole number 0.
  EXPECT_FALSE(options.setShowSubsets(1.5));
  EXPECT_FALSE(options.setShowSubsets(-0.5));
  EXPECT_FALSE(options.setShowSubsets(0.25));
  // After three refusals both the value and the line must be those of the last accepted call.
  EXPECT_EQ(options.getShowSubsets(), 1.0);
  EXPECT_EQ(written(options), "Options\nShowSubsets 1.0000000\nend\n");
  EXPECT_TRUE(options.setShowSubsets(0.0));
  EXPECT_EQ(written(options), "Options\nShowSubsets 0.0000000\nend\n");
  options.setShowSubsets(false);
  EXPECT_FALSE(options.isShowSubsets());
}

TEST(OptionsUnixDirPerm, OctalInAndOut) {
  pv_parvexoptions options;
  // 511 is octal 777, the default while no line has been read.
  EXPECT_EQ(options.getUnixDirPerm(), 511);
  EXPECT_FALSE(options.isUnixDirPermDefined());
  pv_errs errs;
  readOptions(options, "UnixDirPerm 755\nend\n", errs);
  EXPECT_EQ(options.getUnixDirPerm(), 493);
  // The flag tells a permission given in the file from the default, which the number alone could
  // not do for 777.
  EXPECT_TRUE(options.isUnixDirPermDefined());
  // The number goes in as decimal 493 and comes out as octal 755. Three digits are written with
  // two blanks after the key, even though the line read had only one.
  options.setUnixDirPerm(493);
  EXPECT_EQ(written(options), "Options\nUnixDirPerm  755\nend\n");
  pv_parvexoptions fresh;
  fresh.setUnixDirPerm(511);
  // The setter writes a line but does not count as a definition; only reading the key does.
  EXPECT_FALSE(fresh.isUnixDirPermDefined());
  EXPECT_EQ(written(fresh), "Options\nUnixDirPerm  777\nend\n");
  // The leading zero makes this an octal literal. The fourth digit carries the set-user-ID bit,
  // and it must not be cut off in the text.
  fresh.setUnixDirPerm(04755);
  EXPECT_EQ(fresh.getPropValStringByName("UnixDirPerm"), "4755");
}

// Two limits form a range. A single -1 is accepted without an error and leaves both at -1, the
// values that also stand for no range.
TEST(OptionsPrecursorCutOut, OneOrTwoLimits) {
  struct Case {
    const char* body;
    double lower;
    double upper;
    std::vector<int> codes;
  };
  // A faulty line never sets just one limit: "50", "50," and the reversed "1500,50" leave both at
  // -1 with one error. Equal limits are allowed.
  const std::vector<Case> cases = {
      {"PrecursorCutOut 50", -1, -1, {1542}},
      {"PrecursorCutOut -1", -1, -1, {}},
      {"PrecursorCutOut 50,1500", 50, 1500, {}},
      {"PrecursorCutOut 50\t1500", 50, 1500, {}},
      {"PrecursorCutOut 1500,50", -1, -1, {1542}},
      {"PrecursorCutOut x", -1, -1, {1542}},
      {"PrecursorCutOut 50,", -1, -1, {1542}},
      {"PrecursorCutOut 50,50", 50, 50, {}},
  };
  for (const Case& c : cases) {
    pv_parvexoptions options;
    pv_errs errs;
    readOptions(options, std::string(c.body) + "\nend\n", errs);
    // Exact comparison is fine because the limits in the table are whole numbers.
    EXPECT_EQ(options.getPrecursorCutOutLowerLimit(), c.lower) << c.body;
    EXPECT_EQ(options.getPrecursorCutOutUpperLimit(), c.upper) << c.body;
    EXPECT_EQ(codes(errs), c.codes) << c.body;
  }
}

TEST(OptionsPrecursorCutOut, SettersWriteBothLimits) {
  pv_parvexoptions options;
  // A lower limit above the upper one would read back as -1 and -1: it is refused.
  EXPECT_FALSE(options.setPrecursorCutOutLowerLimit(50));
  // On a new object both limits are -1, so the upper one has to be raised first; only then does 50
  // fit below it.
  EXPECT_TRUE(options.setPrecursorCutOutUpperLimit(1500.125));
  EXPECT_TRUE(options.setPrecursorCutOutLowerLimit(50));
  // Either setter writes both limits, with two decimals. 1500.125 is exact in binary, so it lies
  // halfway between two results and comes out as the even one, 1500.12.
  EXPECT_EQ(written(options), "Options\nPrecursorCutOut 50.00,1500.12\nend\n");
}
