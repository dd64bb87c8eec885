/*
 * Finds the module id of an analysis and the payloads filed under it, using block queries of five
 * keys. GetModuleID starts from two words of the analysis entry; its result goes back into
 * ReadModuleBlock as the last key. ReadModuleBlock asks for the current block type first and for
 * an older one second. In both functions a block id of 0 means that nothing was found.
 */
#include "yep/module_blocks.h"

#include "yep/analysis_data_entry.h"
#include "yep/checked_block.h"

namespace ZDAL::AIDA::YEP {

using Yellop::CSearchOptions;
using Yellop::SearchKey;

namespace {

constexpr uint32_t kModuleEntryType = 289;
constexpr uint32_t kModuleBlockType = 315;
constexpr uint32_t kModuleEntryKinds[] = {1000, 5000, 22000};

SearchKey value(uint32_t v) { return SearchKey::Of(v); }
SearchKey word(const CAnalysisDataEntry& entry, int number) { return value(static_cast<uint32_t>(entry.Word(number))); }

// The older block that stands for a module block of `kind`; false for a kind without one.
bool fallbackQuery(uint32_t k1, uint32_t k2, uint32_t k3, uint32_t kind, uint32_t module, CSearchOptions& out)
{
  const SearchKey none = SearchKey::Absent();
  switch (kind) {
  case kModuleValueRecord:
    out = BlockQuery(22, {value(module), none, none, none, none});
    return true;
  case kModuleParameterTable:
    out = BlockQuery(23, {value(module), none, none, none, none});
    return true;
  case kModulePeaks:
    // The analysis words k1 and k2 drop out here: module 3 and spectrum 12 become the keys (3, 12,
    // absent, absent, absent).
    out = BlockQuery(16, {value(module), value(k3), none, none, none});
    return true;
  case kModuleProfile:
    out = BlockQuery(17, {value(module), value(k3), none, none, none});
    return true;
  case kModuleKind3000:
    // Unlike the other fallbacks, this one keeps the analysis words and drops the module id.
    out = BlockQuery(264, {value(k1), value(k2), value(k3), none, none});
    return true;
  default:
    return false;
  }
}

}  // namespace

CSearchOptions BlockQuery(uint32_t type, const SearchKey (&keys)[Yellop::kKeyCount])
{
  return CSearchOptions::Of(type, keys);
}

int32_t GetModuleID(Yellop::CYellop& container, const CAnalysisDataEntry& entry)
{
  try {
    for (const uint32_t kind : kModuleEntryKinds) {
      const uint32_t id = container.FindUnique(
          BlockQuery(kModuleEntryType, {word(entry, 3), word(entry, 4), SearchKey::Wildcard(), value(kind),
                                        SearchKey::Wildcard()}),
          false);
      // Only a missing entry moves on to the next kind. An entry that is found ends the search,
      // even if its third key is absent.
      if (id == 0) continue;
      const Yellop::DataBlock block = ReadCheckedBlockHeader(container, id);
      return block.keys[2].IsAbsent() ? 0 : static_cast<int32_t>(block.keys[2].value);
    }
  } catch (...) {
    // A module entry that cannot be found or read leaves the module id at 0.
  }
  return 0;
}

void ReadModuleBlock(Yellop::CYellop& container, uint32_t k1, uint32_t k2, uint32_t k3, uint32_t kind,
                     int32_t moduleId, ZFL::GENERIC::CBinary& out)
{
  // Clearing first lets the early return below leave an empty buffer, which callers test with
  // GetSize() == 0.
  out.Clear();
  const auto module = static_cast<uint32_t>(moduleId);
  uint32_t id = container.FindUnique(
      BlockQuery(kModuleBlockType, {value(k1), value(k2), value(k3), value(kind), value(module)}), false);
  CSearchOptions fallback;
  // The older query is built only after a miss, and a kind without an older form keeps id at 0.
  if (id == 0 && fallbackQuery(k1, k2, k3, kind, module, fallback)) id = container.FindUnique(fallback, false);
  if (id == 0) return;
  out = std::move(ReadCheckedBlock(container, id).payload);
}

}  // namespace ZDAL::AIDA::YEP
