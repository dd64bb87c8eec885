#pragma once
// AximaSpotRef: where the data of one scan of an LC spot plate are: the base path of its data
// set and the sample number in it.

#include <cstdint>
#include <string>

namespace raxoeng {

struct AximaSpotRef {
    std::wstring basePath;
    uint32_t sampleNumber = 0;
};

}  // namespace raxoeng
