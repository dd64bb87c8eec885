// The fake MALDI interface: reference-scan ranges from the fixture.

#include "fake_sdk.h"

// Holds a borrowed pointer to the cluster, which must still exist when ranges are requested.
FAKE_EXPORT MLRawMaldiInterface* MLRawMaldiInterface_create(MLRawDataCluster* c) { return new MLRawMaldiInterface{c}; }

FAKE_EXPORT void MLRawMaldiInterface_destroy(MLRawMaldiInterface* m) { delete m; }

// Gives the number of ranges, from which a caller can size the array for the next call.
FAKE_EXPORT int32_t MLRawMaldiInterface_getReferenceScanRangeCount(MLRawMaldiInterface* m, int32_t f, int32_t* count) {
    if (!m->cluster->validFunction(f)) return 14;
    *count = static_cast<int32_t>(m->cluster->functions[f].ranges.size());
    return 0;
}

FAKE_EXPORT int32_t MLRawMaldiInterface_getReferenceScanRanges(MLRawMaldiInterface* m, int32_t f,
                                                               MaldiScanRange* ranges, int32_t capacity) {
    if (!m->cluster->validFunction(f)) return 14;
    const auto& source = m->cluster->functions[f].ranges;
    // Copies in fixture order and never past the capacity; a capacity of zero or less copies
    // nothing.
    for (std::size_t i = 0; i < source.size() && static_cast<int32_t>(i) < capacity; ++i) ranges[i] = source[i];
    return 0;
}
