#pragma once

// The spectrum header list of a YEP analysis: every stored spectrum header, read with the
// record version word of the analysis value record.

#include <cstdint>
#include <vector>

#include "yep/aida_quick_info.h"
#include "zfl/binary.h"

namespace ZDAL::AIDA::YEP {

class CYepAnalysisRecords;

// Record version words 0xBFA00001 to 0xBFA00005. Versions compare as signed 32-bit values,
// so the word 0 (no value record) counts as every version.
bool RecordVersionAtLeast(uint32_t versionWord, int version);

// One in-memory header from stored header `index`. The analysis keys and module id are left
// to the caller.
AIDAQuickInfo ReadStoredHeader(const ZFL::GENERIC::CBinary& stored, uint32_t versionWord, int32_t index);

// Decodes a stored header list ("CArray" magic, count, byte buffers) into `out` (cleared
// first). A count beyond the buffer is a short read before anything is allocated.
void DecodeHeaderList(const ZFL::GENERIC::CBinary& buffer, uint32_t versionWord, std::vector<AIDAQuickInfo>& out);

// Refreshes the container's view, reads the header summary (type 316, else the older type
// 32) and replaces the contents of `out` by its headers.
void LoadHeaderList(CYepAnalysisRecords& records, std::vector<AIDAQuickInfo>& out);

}  // namespace ZDAL::AIDA::YEP
