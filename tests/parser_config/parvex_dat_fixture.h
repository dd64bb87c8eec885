#pragma once
// A realistic main configuration file for the tests: every section that the file object
// reads, with comments, blank lines and an "@include" line in the Cluster section. A read and
// save gives the text back, the "@include" line included.

#include <memory>
#include <string>

#include "../parser/temp_folder.h"
#include "config/pv_datfile.h"
#include "config/pv_parvexoptions.h"

namespace halvorn_test {

// One key of the Options section per process of a race, none of them bounding another.
struct OwnKey {
  bool (halvorn::pv_parvexoptions::*set)(int32_t);
  int32_t (halvorn::pv_parvexoptions::*get)() const;
};
inline const OwnKey kOwnKeys[] = {
    {&halvorn::pv_parvexoptions::setMaxQueries, &halvorn::pv_parvexoptions::getMaxQueries},
    {&halvorn::pv_parvexoptions::setMaxConcurrentSearches, &halvorn::pv_parvexoptions::getMaxConcurrentSearches},
    {&halvorn::pv_parvexoptions::setMaxDescriptionLen, &halvorn::pv_parvexoptions::getMaxDescriptionLen},
    {&halvorn::pv_parvexoptions::setSplitNumberOfQueries, &halvorn::pv_parvexoptions::getSplitNumberOfQueries},
    {&halvorn::pv_parvexoptions::setEmailTimeOutPeriod, &halvorn::pv_parvexoptions::getEmailTimeOutPeriod},
    {&halvorn::pv_parvexoptions::setMonitorTestTimeout, &halvorn::pv_parvexoptions::getMonitorTestTimeout},
};

// Whether the error list of `holder` holds `code`.
inline bool holds(const halvorn::pv_errors& holder, int code) {
  const halvorn::pv_errs* errs = holder.getErrorHandler();
  for (int i = 1; i <= errs->getNumberOfErrors(); ++i) {
    if (errs->getErrorNumber(i) == code) return true;
  }
  return false;
}

inline std::string includedClusterLines() {
  return "# Node settings from an included file\n"
         "ParvexNodeScript /usr/local/parvex/node.sh\n"
         "SubClusterSet 1 8\n";
}

// With an empty `includePath` the Cluster section has no "@include" line.
inline std::string parvexDatText(const std::string& includePath, const std::string& clusterInline = "") {
  std::string text =
      "# Parvex main configuration file\n"
      "# Comments before the first section are kept\n"
      "\n"
      "Databases\n"
      "## Amino acid databases\n"
      "SwissProt\t../sequence/SwissProt/current/SwissProt_*.fasta\tAA\t1234\t32\t1\t1\t1\t0\t0\t6\t3\t11\t5\n"
      "NCBInr ../sequence/NCBInr/current/NCBInr_*.fasta AA 1234 32 1 1 2 0 0 1 2 11\n"
      "## Inactive nucleic acid databases\n"
      "\n"
      "# EST_human\t../sequence/EST_human/current/EST_human_*.fasta\tNA\t1234\t32\t1\t0\t1\t0\t0\t4\t5\t11\t10\n"
      "#  this line does not parse as a database\n"
      "contaminants\t../sequence/contaminants/current/contaminants_*.fasta\tAA\t1234\t32\t1\t1\t1\t0\t0\t6\t3\t11\t-1\n"
      "## Trailing comment in the section\n"
      "end\n"
      "\n"
      "PARSE\n"
      "# Accession and description rules\n"
      "RULE_1\t\">\\([^ ]*\\)\"\n"
      "RULE_2\t\">[^ ]* \\(.*\\)\"\n"
      "RULE_3\t\">\\(.*\\)\"\n"
      "RULE_4\t\">[A-Z][A-Z]:\\([^ ]*\\)\"\n"
      "RULE_5\t\">[^ ]* \\(.*\\)\"\n"
      "RULE_6\t\">[^|]*|\\([^ ]*\\)\"\n"
      "\n"
      "rule_11 \"^\\([^ ]*\\)\"\n"
      "end\n"
      "\n"
      "WWW\n"
      "# Where sequences and reports are fetched\n"
      "SwissProt_SEQ\t\"6\"\t\"localhost\"\t\"80\"\t\"/cgi/get_sequence.pl?SwissProt+#ACCESSION#+seq\"\n"
      "SwissProt_REP  \"6\"\t\"www.uniprot.org\"\t\"80\"\t\"/uniprot/#ACCESSION#\"\n"
      "NCBInr_SEQ\t\"1\"\t\"localhost\"\t\"80\"\t\"/cgi/get_sequence.pl?NCBInr+#ACCESSION#+seq\"\n"
      "EST_human_REP\t\"4\"\t\"www.ncbi.nlm.nih.gov\"\t\"80\"\t\"/entrez/query.fcgi?db=nucleotide&term=#ACCESSION#\"\n"
      "end\n"
      "\n"
      "Taxonomy_1\n"
      "Title:SwissProt style taxonomy\n"
      "Identifier:\t1\n"
      "DefaultRule\tSWISSPROT, CHOP:PW \"\\(.*\\)\"\n"
      "end\n"
      "\n"
      "Cluster\n"
      "# Cluster mode is off\n"
      "Enabled 0\n"
      "MasterComputerName parvexmaster,192.168.1.10:5001\n"
      "DefaultNodeOS Linux\n"
      "DefaultNodeHomeDir /ParvexNode\n"
      "DefaultPort 5001\n"
      "SubClusterSet 0 ###THREADS###\n";
  if (!includePath.empty()) text += "@include " + includePath + "\n";
  text += clusterInline;
  text +=
      "IPCTimeout 10\n"
      "IPCLogging 0\n"
      "IPCLogfile ../logs/IPC.log\n"
      "checkNodesAliveFreq 30\n"
      "SecsToWaitForNodeAtStartup 60\n"
      "end\n"
      "\n"
      "UniGene\n"
      "# UniGene index files\n"
      "EST_human ../unigene/Hs.data\n"
      "end\n"
      "\n"
      "Processor\n"
      "ProcessorSet=0,1\n"
      "SwissProt=0\n"
      "NCBInr=0,1\n"
      "end\n"
      "\n"
      "Options\n"
      "EmailUsers 0\n"
      "MassDecimalPlaces 2\n"
      "ParvexControlFile ../data/parvex.control\n"
      "ParvexNodeControlFile ../data/parvexnode.control\n"
      "end\n"
      "\n"
      "Cron\n"
      "CronEnable 1\n"
      "# Every half hour on weekdays\n"
      "0,30\t*\t*\t*\t1-5\t../bin/update_stats.pl\n"
      "15 2 * * 0 ../bin/clean_logs.pl --days 30\n"
      "end\n"
      "\n"
      "# Trailing comment after the last section\n";
  return text;
}

// Writes `text` as a file of `folder` and reads it.
inline std::unique_ptr<halvorn::pv_datfile> readDatText(const TempFolder& folder, const std::string& text) {
  const std::string path = folder.write("parvex.dat", text);
  return std::make_unique<halvorn::pv_datfile>(path.c_str(), 0, nullptr);
}

// The codes of the file object's errors, each followed by a blank.
inline std::string errorCodes(const halvorn::pv_datfile& file) {
  std::string codes;
  const halvorn::pv_errs* errs = file.getErrorHandler();
  for (int i = 1; i <= errs->getNumberOfErrors(); ++i) codes += std::to_string(errs->getErrorNumber(i)) + " ";
  return codes;
}

// Saves the file object to a new file of `folder` and gives the text written.
inline std::string savedText(const TempFolder& folder, halvorn::pv_datfile& file) {
  file.setFileName(folder.file("saved.dat").c_str());
  file.save_file();
  return TempFolder::read(folder.file("saved.dat"));
}

}  // namespace halvorn_test
