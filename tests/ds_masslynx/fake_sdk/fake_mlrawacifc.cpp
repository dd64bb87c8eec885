// The fake access interface: the TIC of a function.

#include "fake_sdk.h"

// The interface borrows the cluster; destroying it leaves the cluster alive.
FAKE_EXPORT MLRawAccessInterface* MLRawAccessInterface_create(MLRawDataCluster* c) {
    return new MLRawAccessInterface{c};
}

FAKE_EXPORT void MLRawAccessInterface_destroy(MLRawAccessInterface* a) { delete a; }

FAKE_EXPORT int32_t MLRawAccessInterface_getTICChromatogram(MLRawAccessInterface* a, int32_t f, float* intensities,
                                                            float* minutes, uint32_t capacity) {
    if (!a->cluster->validFunction(f)) return 14;
    // The key names the function, so "fail tic:1 7" makes function 1 return 7 while the others
    // still answer.
    if (const int32_t code = a->cluster->failure("tic:" + std::to_string(f))) return code;
    const auto& scans = a->cluster->functions[f].scans;
    // Stops at the smaller of scan count and capacity; later entries stay untouched.
    for (std::size_t i = 0; i < scans.size() && i < capacity; ++i) {
        intensities[i] = scans[i].tic;
        minutes[i] = scans[i].minutes;
    }
    return 0;
}
