// The Cluster section: keys, checks, sub-clusters, the master computer and "@include".
#include <gtest/gtest.h>

#include <string>

#include "parvex_dat_fixture.h"
#include "config/pv_clusterparams.h"

namespace {

using halvorn::pv_clusterparams;
using halvorn_test::TempFolder;

// One section body and what reading it must give. `errors` has the form of errorCodes(), each code
// followed by a blank, so two refused lines read "1543 1543 " and a clean read is an empty string.
struct ClusterCase {
  const char* name;
  std::string lines;
  std::string errors;
  std::string values;  // what describe() gives
};

// Test names show the case's name rather than the bytes of the structure.
void PrintTo(const ClusterCase& c, std::ostream* out) { *out << c.name; }

// The typed values that the cases look at, in one line.
std::string describe(const pv_clusterparams& c) {
  // The sub-clusters come last because their number varies; a case can then append its pairs to
  // the defaults, such as "(0,2)(49,65536)", without touching the fields before them.
  std::string text = "enabled=" + std::to_string(c.isEnabled()) + " os=" + std::to_string(c.getDefaultNodeOS()) +
                     " port=" + std::to_string(c.getDefaultPort()) + " home=" + c.getDefaultNodeHomeDir() +
                     " fromMaster=" + c.getDefaultNodeHomeDirFromMaster() + " timeout=" +
                     std::to_string(c.getIPCTimeout()) + " logging=" + std::to_string(c.getIPCLogging()) +
                     " freq=" + std::to_string(c.getCheckNodesAliveFreq()) +
                     " wait=" + std::to_string(c.getSecsToWaitForNodeAtStartup()) + " subs=";
  for (int i = 0; i < c.getNumberOfSubClusters(); ++i)
    text += "(" + std::to_string(c.getSubClusterID(i)) + "," + std::to_string(c.getSubClusterMaxCPU(i)) + ")";
  return text;
}

// What describe() gives when no line sets a value. Cases derive their expectation from it, so a
// changed default is corrected here alone. It has to keep the field order of describe().
const std::string kDefaults =
    "enabled=0 os=2 port=5001 home=/ParvexNode fromMaster= timeout=10 logging=0 freq=30 wait=60 subs=";

// Replaces the first occurrence only, and `from` must occur in `text`: otherwise find() gives npos
// and replace() throws. Including the field name keeps the match unique, as "timeout=10" does
// where a bare "0" would hit "enabled=0" first.
std::string withValue(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

class ClusterKeys : public testing::TestWithParam<ClusterCase> {};

// The save must give back the lines exactly as read, even those whose value was refused or cut
// down. A check therefore affects the typed value and the error list, never the text.
TEST_P(ClusterKeys, ReadsAndChecksTheValue) {
  TempFolder folder;
  auto file = halvorn_test::readDatText(folder, "Cluster\n" + GetParam().lines + "end\n");
  EXPECT_EQ(halvorn_test::errorCodes(*file), GetParam().errors);
  EXPECT_EQ(describe(*file->getClusterParams()), GetParam().values);
  EXPECT_EQ(halvorn_test::savedText(folder, *file), "Cluster\n" + GetParam().lines + "end\n");
}

// The cases pin the edges of each range. Sub-cluster ids 0 and 49 are taken, -1 and 50 refused
// with 1543. A CPU count of 70000 is cut to 65536 with 1544, while 0 drops the entry. A refused
// value leaves the earlier one standing: after "IPCTimeout 20", a bad IPCLogging still shows
// timeout=20. An unknown operating system or a key without its integer keeps the value without an
// error. Case names become test names, so they must be unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClusterKeys,
    testing::Values(
        ClusterCase{"SubClusterWithThreadsPlaceholder", "SubClusterSet 3 ###THREADS###\n", "",
                    kDefaults + "(3,1)"},
        ClusterCase{"SubClusterIdTooHigh", "SubClusterSet 50 4\n", "1543 ", kDefaults},
        ClusterCase{"SubClusterIdNegative", "SubClusterSet -1 4\n", "1543 ", kDefaults},
        ClusterCase{"SubClusterWithoutCpus", "SubClusterSet 2 0\n", "1543 ", kDefaults},
        ClusterCase{"SubClusterWithTooManyCpus", "SubClusterSet 1 70000\n", "1544 ", kDefaults + "(1,65536)"},
        ClusterCase{"SubClustersAccumulate", "SubClusterSet 0 2\nSubClusterSet 49 65536\n", "",
                    kDefaults + "(0,2)(49,65536)"},
        ClusterCase{"EnabledInAnyCase", "ENABLED 1\n", "", withValue(kDefaults, "enabled=0", "enabled=1")},
        ClusterCase{"EnabledTwoIsOff", "Enabled 2\n", "", kDefaults},
        ClusterCase{"IpcTimeoutZero", "IPCTimeout 0\n", "1543 ", kDefaults},
        ClusterCase{"IpcLoggingFive", "IPCTimeout 20\nIPCLogging 5\n", "1543 ",
                    withValue(kDefaults, "timeout=10", "timeout=20")},
        ClusterCase{"CheckFrequencyLimits", "checkNodesAliveFreq 1\ncheckNodesAliveFreq 301\n", "1543 1543 ",
                    kDefaults},
        ClusterCase{"CheckFrequencyEdge", "checkNodesAliveFreq 300\n", "", withValue(kDefaults, "freq=30", "freq=300")},
        ClusterCase{"WaitNegative", "SecsToWaitForNodeAtStartup -1\n", "1543 ", kDefaults},
        ClusterCase{"OperatingSystemInLowerCase", "DefaultNodeOS linux\n", "", withValue(kDefaults, "os=2", "os=6")},
        ClusterCase{"UnknownOperatingSystem", "DefaultNodeOS BeOS\n", "", kDefaults},
        ClusterCase{"HomeFolderAndFromMaster", "DefaultNodeHomeDir /n\nDefaultNodeHomeDirFromMaster //m/n\n", "",
                    withValue(withValue(kDefaults, "home=/ParvexNode", "home=/n"), "fromMaster=", "fromMaster=//m/n")},
        ClusterCase{"MissingIntegerKeepsTheValue", "DefaultPort 6000\nDefaultPort\n", "",
                    withValue(kDefaults, "port=5001", "port=6000")},
        ClusterCase{"CommentsAndOtherKeysAreKept", "# comment\n\nSomethingElse 3\n", "", kDefaults}),
    [](const testing::TestParamInfo<ClusterCase>& info) { return std::string(info.param.name); });

TEST(ClusterSection, MasterComputerName) {
  TempFolder folder;
  auto file = halvorn_test::readDatText(folder, "Cluster\nMasterComputerName master,10.0.0.5:6001\nend\n");
  const halvorn::pv_computeraddress* master = file->getClusterParams()->getMasterComputer();
  EXPECT_EQ(master->getHostName(), "master");
  EXPECT_EQ(master->getInetAddress(), "10.0.0.5");
  EXPECT_EQ(master->getPort(), 6001u);
  EXPECT_EQ(master->getStringValue(), "master,10.0.0.5:6001");

  // A host alone is accepted, leaving the address empty and the port 0.
  auto hostOnly = halvorn_test::readDatText(folder, "Cluster\nMasterComputerName master\nend\n");
  EXPECT_EQ(hostOnly->getClusterParams()->getMasterComputer()->getInetAddress(), "");
  EXPECT_EQ(hostOnly->getClusterParams()->getMasterComputer()->getPort(), 0u);

  auto bad = halvorn_test::readDatText(folder, "Cluster\nMasterComputerName master other\nend\n");
  EXPECT_EQ(halvorn_test::errorCodes(*bad), "1543 ");
  EXPECT_EQ(bad->getClusterParams()->getMasterComputer()->getHostName(), "master");
  EXPECT_EQ(bad->getClusterParams()->getMasterComputer()->getInetAddress(), "127.0.0.1");
}

TEST(ClusterSection, IncludedLinesAreReadAndTheIncludeLineIsKept) {
  TempFolder folder;
  // The "end" here closes only the included file: its last line is passed over, and reading goes
  // on in the main file, where IPCLogging is still picked up.
  const std::string include =
      folder.write("nodes.inc", "SubClusterSet 1 8\nParvexNodeScript /n.sh\nend\nIgnored after end\n");
  // The two blanks after "@include" are deliberate: the path must be found behind them, and the
  // save must keep them.
  auto file = halvorn_test::readDatText(
      folder, "Cluster\nSubClusterSet 0 2\n@include  " + include + "\nIPCLogging 1\nend\n");
  EXPECT_EQ(halvorn_test::errorCodes(*file), "");
  const pv_clusterparams* cluster = file->getClusterParams();
  EXPECT_EQ(cluster->getNumberOfSubClusters(), 2);
  EXPECT_EQ(cluster->getParvexNodeScript(), "/n.sh");
  EXPECT_EQ(cluster->getIPCLogging(), 1);
  EXPECT_EQ(halvorn_test::savedText(folder, *file),
            "Cluster\nSubClusterSet 0 2\n@include  " + include + "\nIPCLogging 1\nend\n");
}

// The included file stays the only place of its lines: a save never copies them into the main
// file (which may be readable by more accounts), and a setter of a key whose last line is in
// the included file adds a line after the "@include" line, so that the value set is read back.
TEST(ClusterSection, ASaveNeverCopiesAnIncludedFilesLines) {
  TempFolder folder;
  const std::string include =
      folder.write("nodes.inc", "SubClusterSet 2 16\nIPCTimeout 20\nParvexNodeScript /private/node.sh\n");
  // Sub-cluster 2 and IPCTimeout stand in both files, so a save that merged the included lines, or
  // rewrote the main file's from the typed values, would change this text.
  const std::string main = "Cluster\nSubClusterSet 2 8\nIPCTimeout 10\n@include " + include + "\nIPCLogging 1\nend\n";
  const std::string path = folder.write("parvex.dat", main);
  halvorn::pv_datfile file(path.c_str(), 0, nullptr);
  ASSERT_EQ(halvorn_test::errorCodes(file), "");
  ASSERT_TRUE(file.save_file());
  EXPECT_EQ(TempFolder::read(path), main);

  // A second read must reach the same sub-clusters as the first, which shows that the save lost or
  // doubled nothing.
  halvorn::pv_datfile again(path.c_str(), 0, nullptr);
  EXPECT_EQ(again.getClusterParams()->getSubClusterMaxCPU(0), file.getClusterParams()->getSubClusterMaxCPU(0));
  EXPECT_EQ(again.getClusterParams()->getNumberOfSubClusters(), file.getClusterParams()->getNumberOfSubClusters());
  // The section is changed as a copy and handed back with setClusterParams(); the save then writes
  // the changed copy's lines.
  pv_clusterparams cluster(*again.getClusterParams());
  // The two setters take different paths. The last IPCTimeout line is the included 20, so a new
  // line is added at the end and the main file's 10 stays. The last IPCLogging line is in the main
  // file, so it is rewritten in place.
  cluster.setIPCTimeout(30);
  cluster.setIPCLogging(2);
  again.setClusterParams(&cluster);
  ASSERT_TRUE(again.save_file());
  EXPECT_EQ(TempFolder::read(path),
            "Cluster\nSubClusterSet 2 8\nIPCTimeout 10\n@include " + include + "\nIPCLogging 2\nIPCTimeout 30\nend\n");
  // The later line wins on reading: IPCTimeout goes from 10 to the included 20 and then to the
  // added 30. Had the setter rewritten the 10 instead, the included 20 would hide the new value.
  const halvorn::pv_datfile third(path.c_str(), 0, nullptr);
  EXPECT_EQ(third.getClusterParams()->getIPCTimeout(), 30);
  EXPECT_EQ(third.getClusterParams()->getIPCLogging(), 2);
  EXPECT_EQ(TempFolder::read(path).find("/private/node.sh"), std::string::npos);
}

// Both failures are recorded without giving up the file object. The nested "@include" gives 1543,
// but the line after it in outer.inc is still read, so logging is 1 and not the default 0.
TEST(ClusterSection, MissingIncludeRecords260AndNestedIncludeIsRefused) {
  TempFolder folder;
  auto missing = halvorn_test::readDatText(folder, "Cluster\n@include " + folder.file("none.inc") + "\nend\n");
  EXPECT_EQ(halvorn_test::errorCodes(*missing), "260 ");

  const std::string inner = folder.write("inner.inc", "IPCLogging 2\n");
  const std::string outer = folder.write("outer.inc", "@include " + inner + "\nIPCLogging 1\n");
  auto nested = halvorn_test::readDatText(folder, "Cluster\n@include " + outer + "\nend\n");
  EXPECT_EQ(halvorn_test::errorCodes(*nested), "1543 ");
  EXPECT_EQ(nested->getClusterParams()->getIPCLogging(), 1);
}

// Works on a section without a file. Each setter has to update the typed value and the text line
// together, since a save writes the lines.
TEST(ClusterSection, SettersWriteThroughToTheLines) {
  pv_clusterparams cluster;
  cluster.appendText("IPCTimeout 10", false);
  cluster.setIPCTimeout(30);
  cluster.setDefaultNodeOS(halvorn::OS_LINUX);
  // A value the file cannot name would read back as the value it names: refused.
  EXPECT_FALSE(cluster.setDefaultNodeOS(static_cast<halvorn::OPERATING_SYS>(9)));
  // Clearing first makes the appended pair the only sub-cluster, so both the count and the single
  // "2 8" line can be checked.
  cluster.clearSubClusters();
  cluster.appendSubCluster(2, 8);
  halvorn::pv_computeraddress master;
  master.setHostName("m");
  master.setInetAddress("10.1.1.1");
  master.setPort(7000);
  cluster.setMasterComputer(&master);
  EXPECT_EQ(cluster.getPropValStringByName("IPCTimeout"), "30");
  EXPECT_EQ(cluster.getPropValStringByName("DefaultNodeOS"), "Linux");
  // Still Linux after the refused value 9: a refusal changes neither the line nor the typed value.
  EXPECT_EQ(cluster.getDefaultNodeOS(), halvorn::OS_LINUX);
  EXPECT_EQ(cluster.getPropValStringByName("SubClusterSet"), "2 8");
  EXPECT_EQ(cluster.getNumberOfSubClusters(), 1);
  // The three parts are joined in the form that the reader splits, host, comma, address, colon and
  // port, so a saved line can be read back.
  EXPECT_EQ(cluster.getPropValStringByName("MasterComputerName"), "m,10.1.1.1:7000");
}

}  // namespace
