#pragma once

// The data blocks of an acquisition module: the module entry that gives the module id, and
// the module blocks of type 315 keyed (analysis word 1, word 2, spectrum number, kind, module
// id), with the older block types as fallbacks.

#include <cstdint>

#include "ntds-core/datastorageservice/yellop/yellop.h"
#include "zfl/binary.h"

namespace ZDAL::AIDA::YEP {

class CAnalysisDataEntry;

enum ModuleBlockKind : uint32_t {
  kModuleValueRecord = 1000,
  kModuleParameterTable = 1010,
  kModulePeaks = 2000,
  kModuleProfile = 2010,
  kModuleKind3000 = 3000,
};

// The module id: the third key of the type-289 module entry keyed (word 3, word 4, *, kind,
// *) for kind 1000, else 5000, else 22000. No entry, no third key or any failure gives 0.
int32_t GetModuleID(Yellop::CYellop& container, const CAnalysisDataEntry& entry);

// Clears `out` and fills it with the payload of the module block (k1, k2, k3, kind, module),
// or of its older form when that one is missing; stays empty when neither exists. Blocks are
// read checked (ReadCheckedBlock).
void ReadModuleBlock(Yellop::CYellop& container, uint32_t k1, uint32_t k2, uint32_t k3, uint32_t kind,
                     int32_t moduleId, ZFL::GENERIC::CBinary& out);

// A query of `type` over five keys.
Yellop::CSearchOptions BlockQuery(uint32_t type, const Yellop::SearchKey (&keys)[Yellop::kKeyCount]);

}  // namespace ZDAL::AIDA::YEP
