/*
 * Connects format ids to the functions that create readers. Each of the three formats has a slot
 * holding its creator; a register call copies the slot's current content into the shared registry,
 * where Lookup finds it by format id. An empty slot or a caught exception is reported as false.
 */
#include "aida/read_creator_registry.h"

#include <exception>

#include "aida/aida_exceptions.h"
#include "aida/format_id.h"
#include "xmass/xmass_read_acquisition_data.h"
#include "yep/yep_read_analysis.h"

namespace ZDAL::AIDA {

ReadCreatorRegistry& ReadCreatorRegistry::Instance()
{
  static ReadCreatorRegistry registry;
  return registry;
}

void ReadCreatorRegistry::Register(ReadCreator creator, int formatId)
{
  // In a map with unique keys, emplace keeps the entry already stored under the id.
  m_creators.emplace(formatId, creator);
}

bool ReadCreatorRegistry::Lookup(int formatId, ReadCreator& out) const
{
  const auto found = m_creators.find(formatId);
  // A miss overwrites out with null, so no earlier creator is left in it.
  out = found == m_creators.end() ? nullptr : found->second;
  return found != m_creators.end();
}

// Returned by reference so that a caller can replace the creator; the registry holds its own copy,
// so the replacement has to come before the register call.
ReadCreator& XmassReadCreatorSlot()
{
  static ReadCreator creator = &XMASS::CXmassReadAcquisitionData::Create;
  return creator;
}

ReadCreator& BafReadCreatorSlot()
{
  // Starts empty: until a creator is assigned to this slot, RegisterBafReader returns false.
  static ReadCreator creator = nullptr;
  return creator;
}

ReadCreator& YepReadCreatorSlot()
{
  static ReadCreator creator = YEP::CYepReadAnalysis::Create;
  return creator;
}

namespace {

bool registerSlot(ReadCreator creator, int formatId)
{
  if (creator == nullptr) return false;
  ReadCreatorRegistry::Instance().Register(creator, formatId);
  return true;
}

template <typename Registration>
bool neverThrowing(Registration registration)
{
  try {
    return registration();
  } catch (...) {
    return false;  // a failed registration means the format is not supported
  }
}

}  // namespace

bool RegisterXmassReader()
{
  // Exceptions not derived from std::exception pass through here and are stopped in
  // TryRegisterXmassReader.
  try {
    return registerSlot(XmassReadCreatorSlot(), kFormatXmass);
  } catch (const std::exception&) {
    return false;
  }
}

bool TryRegisterXmassReader()
{
  return neverThrowing(RegisterXmassReader);
}

bool RegisterBafReader()
{
  return neverThrowing([] { return registerSlot(BafReadCreatorSlot(), kFormatBaf); });
}

bool TryRegisterBafReader()
{
  return neverThrowing(RegisterBafReader);
}

bool RegisterYepReader()
{
  return neverThrowing([] { return registerSlot(YepReadCreatorSlot(), kFormatYep); });
}

bool TryRegisterYepReader()
{
  return neverThrowing(RegisterYepReader);
}

}  // namespace ZDAL::AIDA
