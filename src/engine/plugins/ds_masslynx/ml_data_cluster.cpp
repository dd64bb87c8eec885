/*
 * Wraps the SDK's cluster handle and passes each request through the resolved entry table. Calls
 * that need an answer take the handle from get(), which throws without a cluster, and hand the
 * result code to MassLynxError::check(). lockSpray(), functionType() and isMaldi() test the handle
 * themselves and fall back to defaults. The SDK must be loaded before an object is constructed,
 * since the constructor already uses the table.
 */
#include "ml_data_cluster.h"

#include <cstring>

#include "masslynx_error.h"
#include "masslynx_sdk.h"

namespace raxoeng {
namespace {

constexpr int32_t kClusterNotLoaded = 35;
// 32 characters and a terminating zero.
constexpr std::size_t kTextBuffer = 33;

const MassLynxEntries& sdk() { return MassLynxSdk::entries(); }

// The text of a buffer that the SDK may have filled to its last byte.
std::string bufferText(const char* buffer) { return std::string(buffer, ::strnlen(buffer, kTextBuffer)); }

}  // namespace

MlDataCluster::MlDataCluster() : m_cluster(sdk().clusterCreate()) {}

MlDataCluster::~MlDataCluster() {
    if (m_cluster != nullptr) sdk().clusterDestroy(m_cluster);
}

MLRawDataCluster* MlDataCluster::get() const {
    if (m_cluster == nullptr) throw MassLynxError(kClusterNotLoaded);
    return m_cluster;
}

int32_t MlDataCluster::load(const std::string& path) {
    // Returned, not thrown, so the caller handles this like any other load code.
    if (m_cluster == nullptr) return kClusterNotLoaded;
    return sdk().loadData(m_cluster, path.c_str());
}

uint32_t MlDataCluster::functionCount() {
    uint32_t count = 0;
    MassLynxError::check(sdk().functionCount(get(), &count));
    return count;
}

MlDataCluster::LockSpray MlDataCluster::lockSpray() {
    LockSpray lock;
    if (m_cluster == nullptr) return lock;
    // The result code is dropped; fields the SDK does not write keep their defaults, function -1
    // and not present.
    sdk().lockSprayFunction(m_cluster, &lock.function, &lock.present, &lock.scanCount);
    return lock;
}

uint32_t MlDataCluster::scanCount(int32_t function) {
    uint32_t count = 0;
    MassLynxError::check(sdk().scanCount(get(), function, &count));
    return count;
}

bool MlDataCluster::isContinuum(int32_t function) {
    bool continuum = false;
    MassLynxError::check(sdk().isContinuum(get(), function, &continuum));
    return continuum;
}

void MlDataCluster::functionType(int32_t function, std::string& type, std::string& ionMode) {
    // Zero-filled, so a skipped call gives empty texts.
    char typeBuffer[kTextBuffer] = {};
    char ionBuffer[kTextBuffer] = {};
    if (m_cluster != nullptr) sdk().functionType(m_cluster, function, typeBuffer, ionBuffer);
    type = bufferText(typeBuffer);
    ionMode = bufferText(ionBuffer);
}

bool MlDataCluster::isMaldi() { return m_cluster != nullptr && sdk().isMaldi(m_cluster); }

void MlDataCluster::loadScans(int32_t function, int32_t firstScan, int32_t lastScan) {
    MassLynxError::check(sdk().loadScans(get(), function, firstScan, lastScan, 1, 0));
}

}  // namespace raxoeng
