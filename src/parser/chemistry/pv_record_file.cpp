/*
 * Turns records into text and saves them interleaved with their comment blocks, answering false
 * when opening, writing or closing fails.
 */
#include "chemistry/pv_record_file.h"

#include <algorithm>
#include <cstdio>

#include "core/pv_customproperty.h"
#include "core/pv_errs.h"
#include "core/pv_open_config_file.h"

namespace halvorn {

std::string recordText(const pv_customproperty& record) {
  std::string text;
  for (int i = 0; i < record.getNumberOfProperties(); ++i) {
    text += record.getPropertyName(i) + record.getDelimiterByNumber(i) + record.getPropValStringByNumber(i) + '\n';
  }
  return text + "*\n";
}

bool saveRecordFile(const std::string& fileName, const std::vector<std::string>& blocks,
                    const std::vector<const pv_customproperty*>& records, pv_errs& errs, const pv_save_rules& rules) {
  FILE* file = openConfigFile(fileName.c_str(), "w", &errs, rules);
  if (file == nullptr) return false;
  // With 3 blocks and 2 records this gives 3 rounds, the last writing only the trailing block.
  const std::size_t positions = std::max(blocks.size(), records.size());
  for (std::size_t i = 0; i < positions; ++i) {
    if (i < blocks.size() && !blocks[i].empty()) std::fputs(blocks[i].c_str(), file);
    if (i < records.size()) std::fputs(recordText(*records[i]).c_str(), file);
  }
  const bool writeFailed = errs.anyIoErrors(file);
  // Runs even after a failed write, so the file is closed either way; fclose flushes buffered
  // output and can fail by itself.
  const bool closeFailed = std::fclose(file) != 0;
  if (writeFailed || closeFailed) {
    errs.setErrorPlusErrno(264, fileName.c_str());
    return false;
  }
  return true;
}

}  // namespace halvorn
