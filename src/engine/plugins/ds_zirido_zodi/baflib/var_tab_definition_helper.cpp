/*
 * Builds maps of parameter definitions from the entries of a description block. The six typed
 * queries share one routine, which picks the entries of one data type and array flag, while the
 * combined query walks all entries and chooses the element type per entry. Both go through Build,
 * which checks the entry and copies its texts. The typed queries sort the block's entries in place
 * as a side effect, which is why the block is passed as non-const.
 */
#include "baflib/var_tab_definition_helper.h"

#include "aida/aida_content_exception.h"
#include "aida/aida_log.h"
#include "aida/parameter_definition_entry_impl.h"

#include <boost/make_shared.hpp>

namespace ZDAL::AIDA::BAF {

namespace {

constexpr const char* kSource = "VarTabDefinitionHelper";
constexpr uint8_t kInt = 5;
constexpr uint8_t kDouble = 10;
constexpr uint8_t kText = 11;

[[noreturn]] void FailDuplicateKey()
{
  throw CAIDAContentException(25, kSource, 0, "invalid key for parameter definition entry");
}

template <typename T>
void InsertDefinitions(VarTabDescBlock* block, uint8_t dataType, uint8_t arrayFlag,
                       VarTabDefinitionHelper::DefinitionMap<T>& out)
{
  // Returning before the clear is what leaves the caller's map as passed when there is no block.
  if (block == nullptr) return;
  out.clear();
  try {
    for (const VarTabDescBlock::Entry& entry : block->EntriesOf(dataType, arrayFlag)) {
      ParameterDefinitionData<T> definition = VarTabDefinitionHelper::Build<T>(entry);
      // The insertion does not overwrite, so on a repeated key the first definition stays in the
      // map and the failure is raised.
      if (!out.emplace(definition.GetId(), definition).second) FailDuplicateKey();
    }
  } catch (...) {
    // Logs the exception and lets it go on to the caller; entries inserted so far are not rolled
    // back.
    HandleCurrentException();
  }
}

template <typename T>
void InsertEntry(const VarTabDescBlock::Entry& entry, VarTabDefinitionHelper::EntryMap& out)
{
  auto wrapped = boost::make_shared<ParameterDefinitionEntryImpl<T, int>>(VarTabDefinitionHelper::Build<T>(entry));
  if (!out.emplace(entry->key, wrapped).second) FailDuplicateKey();
}

}  // namespace

template <typename T>
ParameterDefinitionData<T> VarTabDefinitionHelper::Build(const VarTabDescBlock::Entry& entry)
{
  // The null test has to come first, as the other two read through the pointer. The entry's data
  // type is not compared with T, so the caller must pick the matching one.
  if (!entry || entry->key == 0xFFFF || entry->name.empty())
    throw CAIDAContentException(18, kSource, 0, "invalid parameter definition entry");
  ParameterDefinitionData<T> definition(entry->key, entry->name);
  definition.SetGroup(entry->groupName);
  definition.SetDisplayName(entry->displayName);
  definition.SetPermittedValues(entry->permittedValues);
  definition.SetText4(entry->fourthText);
  definition.SetUnit(entry->unit);
  definition.SetValue(T());
  // Just these three class bytes are passed on; with another value, such as 0, the definition
  // keeps the kind code it was constructed with.
  if (entry->classByte == 1 || entry->classByte == 2 || entry->classByte == 255) definition.SetKindCode(entry->classByte);
  return definition;
}

void VarTabDefinitionHelper::GetParameterNameMap(VarTabDescBlock* block, std::map<std::string, int>& out)
{
  // Cleared before the null test, unlike in the other queries, so without a block the map ends up
  // empty. When a name occurs twice, the key of the entry that comes first in the current order is
  // kept.
  out.clear();
  if (block == nullptr) return;
  for (const VarTabDescBlock::Entry& entry : block->Entries())
    if (entry) out.emplace(entry->name, entry->key);
}

void VarTabDefinitionHelper::GetStringArrayParameterDefinitions(VarTabDescBlock* block,
                                                                DefinitionMap<std::vector<std::string>>& out)
{
  // The flag is matched exactly: the list queries ask for 1 and the scalar ones for 0, so an entry
  // with flag 2 shows up in neither.
  InsertDefinitions(block, kText, 1, out);
}

void VarTabDefinitionHelper::GetDoubleArrayParameterDefinitions(VarTabDescBlock* block,
                                                                DefinitionMap<std::vector<double>>& out)
{
  InsertDefinitions(block, kDouble, 1, out);
}

void VarTabDefinitionHelper::GetIntArrayParameterDefinitions(VarTabDescBlock* block, DefinitionMap<std::vector<int>>& out)
{
  InsertDefinitions(block, kInt, 1, out);
}

void VarTabDefinitionHelper::GetStringParameterDefinitions(VarTabDescBlock* block, DefinitionMap<std::string>& out)
{
  InsertDefinitions(block, kText, 0, out);
}

void VarTabDefinitionHelper::GetDoubleParameterDefinitions(VarTabDescBlock* block, DefinitionMap<double>& out)
{
  InsertDefinitions(block, kDouble, 0, out);
}

void VarTabDefinitionHelper::GetIntParameterDefinitions(VarTabDescBlock* block, DefinitionMap<int>& out)
{
  InsertDefinitions(block, kInt, 0, out);
}

void VarTabDefinitionHelper::GetParameterDefinitionEntries(VarTabDescBlock* block, EntryMap& out)
{
  if (block == nullptr) return;
  out.clear();
  try {
    for (const VarTabDescBlock::Entry& entry : block->Entries()) {
      // A null entry counts as type 0, so it is logged as unsupported and skipped before Build
      // could reject it.
      const uint8_t type = entry ? entry->dataType : 0;
      // The array flag is not consulted. Keys must be unique across all three types here: key 7
      // used by an int and a double entry works in the separate maps but fails with 25 in this
      // one.
      if (type == kInt) InsertEntry<int>(entry, out);
      else if (type == kDouble) InsertEntry<double>(entry, out);
      else if (type == kText) InsertEntry<std::string>(entry, out);
      else CAIDALog::Instance().LogException(CAIDAContentException(5, kSource, 0, "parameter type not supported"), 16);
    }
  } catch (...) {
    HandleCurrentException();
  }
}

}  // namespace ZDAL::AIDA::BAF
