/*
 * Resolves the operator, registration, method and sample of an analysis by following key words of
 * its analysis entry to other blocks. That entry must have been read into the records object
 * beforehand. A missing operator is reported by a false result, whereas the other three lookups
 * ask for a required block. The method name can also come from a subfolder on disk, which then
 * overrides the stored one.
 */
#include "yep/yep_meta_lookups.h"

#include <sys/stat.h>

#include "aida/std_file_helper.h"
#include "ntds-core/datastorageservice/structs/method_data_entry.h"
#include "ntds-core/datastorageservice/structs/sample_data_entry.h"
#include "ntds-core/datastorageservice/structs/user_entry.h"
#include "pal/file_name_match.h"
#include "yep/checked_block.h"
#include "yep/module_blocks.h"
#include "yep/yep_analysis_records.h"
#include "zfl/no_case_text.h"

namespace ZDAL::AIDA::YEP {

using namespace ZFL::GENERIC;
using Yellop::SearchKey;

namespace {

constexpr uint32_t kUserEntryType = 257;
constexpr uint32_t kMethodEntryType = 281;
constexpr uint32_t kSampleEntryType = 293;
constexpr uint32_t kRegistrationEntryType = 310;

SearchKey word(CYepAnalysisRecords& records, int number)
{
  return SearchKey::Of(static_cast<uint32_t>(records.Entry().Word(number)));
}

bool isDirectory(const std::string& path)
{
  // stat follows symbolic links, so a link to a directory counts as one; a path that cannot be
  // examined counts as none.
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

bool LookupOperatorName(CYepAnalysisRecords& records, std::string& out)
{
  Yellop::CSearchOptions query;
  query.useType = true;
  query.type = kUserEntryType;
  const int32_t key0 = records.Entry().Word(13);
  const int32_t key1 = records.Entry().Word(14);
  // The user key is compared inside the record, so entries are read one by one until one matches.
  // The first match wins, and without a match out keeps its value.
  for (const uint32_t id : records.Container().FindAll(query)) {
    CUserEntry user;
    ReadRecordBlock(records.Container(), id, user);
    if (user.userKey[0] != key0 || user.userKey[1] != key1) continue;
    out = user.userName;
    return true;
  }
  return false;
}

CRegistrationEntry LookupRegistration(CYepAnalysisRecords& records)
{
  const SearchKey any = SearchKey::Wildcard();
  const uint32_t id = records.Container().FindUnique(
      BlockQuery(kRegistrationEntryType, {any, any, any, word(records, 21), word(records, 22)}), true);
  CRegistrationEntry entry;
  ReadRecordBlock(records.Container(), id, entry);
  return entry;
}

std::string FirstMatchingFolder(const std::string& folder, const std::string& pattern)
{
  const std::string resolved = PAL::resolvePathNoCase(folder);
  for (const std::string& name : PAL::sortedFolderNames(resolved)) {
    // The result is the bare name, not a path. The name is tested first, which spares a stat call
    // for each non-matching entry, and a plain file with a matching name is passed over.
    if (MatchWildcard(pattern, name) && isDirectory(resolved + "/" + name)) return name;
  }
  return std::string();
}

std::string LookupMethodName(CYepAnalysisRecords& records, const std::string& analysisPath)
{
  const SearchKey any = SearchKey::Wildcard();
  const uint32_t id = records.Container().FindUnique(
      BlockQuery(kMethodEntryType, {word(records, 3), word(records, 4), any, any, SearchKey::Absent()}), true);
  CMethodDataEntry method;
  // The entry is read before the folders are searched, so a failure to read it surfaces even where
  // a folder would supply the name.
  ReadRecordBlock(records.Container(), id, method);
  std::string candidate;
  if (!analysisPath.empty()) {
    candidate = FirstMatchingFolder(analysisPath, "*.ms");
    // The second pattern is tried only if the first finds nothing: with folders "a.m" and "b.ms"
    // the result is "b.ms", extension included.
    if (candidate.empty()) candidate = FirstMatchingFolder(analysisPath, "*.m");
  }
  return candidate.empty() ? method.methodName : candidate;
}

std::string LookupSampleName(CYepAnalysisRecords& records)
{
  const SearchKey any = SearchKey::Wildcard();
  // Only the first two keys are fixed, by words 7 and 8 of the analysis entry; the wildcards leave
  // the rest open.
  const uint32_t id = records.Container().FindUnique(
      BlockQuery(kSampleEntryType, {word(records, 7), word(records, 8), any, any, any}), true);
  CSampleDataEntry sample;
  ReadRecordBlock(records.Container(), id, sample);
  return sample.sampleName;
}

}  // namespace ZDAL::AIDA::YEP
