#pragma once
// The SDK's data cluster of one raw data set, owned by the data-source object: created
// with the object and destroyed with it. Each method makes one SDK call; the ones whose
// result code the plug-in relies on throw MassLynxError for a non-zero code.
//
// Without a cluster (the SDK created none) every call that returns a result code fails
// with code 35 ("Data Cluster Not loaded") and the others give their empty answers.

#include <cstdint>
#include <string>

#include "mlraw_api.h"

namespace raxoeng {

class MlDataCluster {
public:
    // The raw data's lock-spray function as the SDK describes it.
    struct LockSpray {
        int32_t function = -1;  // 0-based
        bool present = false;
        uint32_t scanCount = 0;
    };

    MlDataCluster();
    MlDataCluster(const MlDataCluster&) = delete;
    MlDataCluster& operator=(const MlDataCluster&) = delete;
    ~MlDataCluster();

    // Loads the raw data set at the narrow path; returns the SDK's result code.
    int32_t load(const std::string& path);
    uint32_t functionCount();
    LockSpray lockSpray();
    uint32_t scanCount(int32_t function);
    bool isContinuum(int32_t function);
    // The function's type text and ion-mode text (each at most 32 characters).
    void functionType(int32_t function, std::string& type, std::string& ionMode);
    bool isMaldi();
    // Makes the scans first..last (0-based, inclusive) of a function readable.
    void loadScans(int32_t function, int32_t firstScan, int32_t lastScan);

    MLRawDataCluster* get() const;

private:
    MLRawDataCluster* m_cluster;
};

}  // namespace raxoeng
