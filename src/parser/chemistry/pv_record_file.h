#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/pv_open_config_file.h"
#include "core/pv_text_utils.h"  // foldCommentBlock

namespace halvorn {

class pv_customproperty;
class pv_errs;

// What the enzymes and fragmentation-rules files share: records that each end with a "*" line,
// and comment blocks, block i standing before record i (one more block may follow the last
// record).

// A record as a save writes it: its properties (name, delimiter, value and a line feed each)
// and "*" with a line feed.
std::string recordText(const pv_customproperty& record);

// Writes `fileName` through openConfigFile with `rules` (a temporary file renamed over the old
// one, at the place its guard worked out): for
// each position, comment block i when it exists and is not empty, then record i's properties
// (name, delimiter, value and a line feed each) and "*" with a line feed. Records 256 when
// the file cannot be opened and 264 when a write fails; true when the file was written.
bool saveRecordFile(const std::string& fileName, const std::vector<std::string>& blocks,
                    const std::vector<const pv_customproperty*>& records, pv_errs& errs, const pv_save_rules& rules);

}  // namespace halvorn
