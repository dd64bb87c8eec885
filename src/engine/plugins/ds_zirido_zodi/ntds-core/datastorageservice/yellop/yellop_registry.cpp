#include "ntds-core/datastorageservice/yellop/yellop.h"

#include <atomic>
#include <mutex>
#include <string>

#include "ntds-core/datastorageservice/structs/function_proxy.h"
#include "ntds-core/datastorageservice/yellop/yellop_clock.h"
#include "ntds-core/datastorageservice/yellop/yellop_registry.h"
#include "pal/file_name_match.h"
#include "ds/registry_failure.h"
#include "platform/registry/key.h"
#include "zfl/no_case_text.h"

// The process's registry of open containers: one object per file, shared by reference count,
// closed when idle and destroyed when unused for long. What the container's own file handling
// needs of it lives in yellop_registry.h.

namespace Yellop {

using namespace ZDAL::ZFL::GENERIC;
using namespace registry_detail;

namespace registry_detail {

Registry& registry()
{
  static Registry instance;
  return instance;
}

}  // namespace registry_detail

namespace {

// The DWORD "YellopMaxInflatedMiB" of the engine key, when set and not 0; else the default.
uint64_t configuredInflateCeiling()
{
  const registry::Hive hive = registry::Hive::LocalMachine;
  registry::Key key;
  DWORD mib = 0;
  if (raxoeng::registryReadSucceeded(hive, registry::Key::open(hive, L"SOFTWARE\\Halvorn\\RAXO", key), __LINE__,
                                     __FILE__) &&
      raxoeng::registryReadSucceeded(hive, key.queryDword(L"YellopMaxInflatedMiB", mib), __LINE__, __FILE__) &&
      mib != 0)
    return uint64_t{mib} << 20;
  return CYellop::kDefaultInflateCeiling;
}

std::atomic<uint64_t>& inflateCeiling()
{
  static std::atomic<uint64_t> ceiling{configuredInflateCeiling()};
  return ceiling;
}

std::atomic<uint64_t>& inflationFloor()
{
  static std::atomic<uint64_t> floor{CYellop::kDefaultInflationFloor};
  return floor;
}

// Destroys a container whose destruction must not stop the caller.
void destroyQuietly(CYellop* yellop) noexcept
{
  try {
    delete yellop;
  } catch (...) {
  }
}

}  // namespace

void CYellop::SetInflateCeiling(uint64_t bytes) { inflateCeiling().store(bytes); }

uint64_t CYellop::InflateCeiling() { return inflateCeiling().load(); }

void CYellop::SetInflationFloor(uint64_t bytes) { inflationFloor().store(bytes); }

uint64_t CYellop::InflationFloor() { return inflationFloor().load(); }

CYellop* CYellop::GetYellop(const std::string& path, bool mustExist)
{
  Registry& reg = registry();
  const std::lock_guard<std::recursive_mutex> guard(reg.lock);
  const std::string resolved = PAL::resolvePathNoCase(path);
  CYellop* taken = nullptr;
  size_t emptyPlace = reg.places.size();
  for (size_t i = 0; i < reg.places.size() && taken == nullptr; ++i) {
    CYellop* candidate = reg.places[i];
    if (candidate == nullptr) {
      emptyPlace = i;
      continue;
    }
    if (!ZDAL::ZFL::GENERIC::EqualNoCase(candidate->m_filePath, resolved)) continue;
    if (candidate->m_referenceCount > 0 || !candidate->WasChangedWithoutUs()) {
      taken = candidate;
      break;
    }
    destroyQuietly(candidate);
    reg.places[i] = nullptr;
    emptyPlace = i;
  }
  if (taken == nullptr) {
    std::unique_ptr<CYellop> built(new CYellop(path, mustExist));
    built->Build();
    taken = built.release();
    if (emptyPlace < reg.places.size()) reg.places[emptyPlace] = taken;
    else reg.places.push_back(taken);
  }
  ++taken->m_referenceCount;
  taken->m_lastAccess = YellopClock::Now();
  ClearOldest();
  return taken;
}

void CYellop::ReleaseYellop(CYellop* yellop, bool deleteWhenUnused, bool closeFile)
{
  if (yellop == nullptr) return;
  Registry& reg = registry();
  const std::lock_guard<std::recursive_mutex> guard(reg.lock);
  if (yellop->m_referenceCount == 0) {
    FunctionProxy::ReportError("CYellop::ReleaseYellop(" + yellop->m_path + "): Reference Count is 0!");
    yellop->m_referenceCount = 1;
  }
  --yellop->m_referenceCount;
  if (yellop->m_referenceCount == 0 && deleteWhenUnused) {
    bool listed = false;
    for (CYellop*& place : reg.places) {
      if (place != yellop) continue;
      place = nullptr;
      listed = true;
    }
    if (!listed) FunctionProxy::ReportError("CYellop::ReleaseYellop(): Yellop not in my list!");
    destroyQuietly(yellop);
  } else if (closeFile) {
    // A container that another user is reading keeps its file; it is in use, not idle.
    const Lock busy(yellop->m_lock, std::try_to_lock);
    if (busy.owns_lock()) yellop->CloseFile();
  }
  ClearOldest();
}

void CYellop::ClearOldest()
{
  Registry& reg = registry();
  const std::lock_guard<std::recursive_mutex> guard(reg.lock);
  const int64_t now = YellopClock::Now();
  for (CYellop*& place : reg.places) {
    if (place == nullptr) continue;
    // A container whose lock another thread holds is being used: neither idle nor unused.
    Lock busy(place->m_lock, std::try_to_lock);
    if (!busy.owns_lock()) continue;
    if (place->IsFileOpen() && now - place->m_lastAccess > kIdleCloseSeconds) {
      try {
        place->CloseFile();
      } catch (...) {
        FunctionProxy::ReportError("CYellop::ClearOldest: Exception 2 " + place->m_path);
        continue;
      }
    }
    if (place->m_referenceCount != 0 || now - place->m_lastAccess <= kUnusedDestroySeconds) continue;
    busy.unlock();
    destroyQuietly(place);
    place = nullptr;
  }
}

}  // namespace Yellop
