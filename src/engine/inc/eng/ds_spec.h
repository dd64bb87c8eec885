#pragma once
// Which data to open: the data format, where the data file is, which sample, the
// data-source parameters, a verify hash and the error of the last attempt to open it.
// A value type; a data source keeps its own copy.
//
// Getters of unset values fail with AppError 0x8004041A / 0xC801001A (source
// "datasource_spec": format line 59, full path 84, active path 102, sample 151); sample 0
// is AppError 0x80040804 / 0xC8020004 (line 163); an empty project home is AssertFailure
// "Empty project home path" (line 125). A failure leaves the data-source specification unchanged.
//
// The open error holds the no-error value (HRESULT 0x00040401, message 0x08010001) until
// a data-source collection stores the error of a failed open; checkOpenError throws a copy
// of a stored error.
//
// Paths: the multi-path records the data file's location (relative to the project home,
// full, network form) and resolves the active path from them; setPath records a path under
// the current project home.

#include <cstdint>
#include <string>

#include "eng/datasource_params.h"
#include "eng/multi_path.h"
#include "pal/app_error.h"
#include "pal/file_path.h"

namespace xmlu {
class XmlWriter;
}  // namespace xmlu

namespace raxoeng {

class DataSourceSpec {
public:
    DataSourceSpec();
    DataSourceSpec(int32_t format, const PAL::FilePath& path, int32_t sample, const DataSourceParams& params);
    DataSourceSpec(const DataSourceSpec&) = default;
    DataSourceSpec& operator=(const DataSourceSpec&) = default;

    void setFormat(int32_t format);
    int32_t format() const;
    bool isFormatSet() const { return m_formatSet; }

    void setPath(const PAL::FilePath& path);
    void setMultiPath(const MultiPath& multiPath);
    const MultiPath& multiPath() const { return m_multiPath; }
    // The full path (COM Path) and the path a data source opens (COM ActivePath).
    void path(PAL::FilePath& out) const;
    void activePath(PAL::FilePath& out) const;
    bool hasPath() const { return !m_multiPath.isResolvedEmpty(); }
    // Stores the home. With rebase the paths are re-rooted on it; without, the active path
    // is chosen again, and only when the home changes.
    void setProjectHomePath(const PAL::FilePath& home, bool rebase);
    const PAL::FilePath& projectHomePath() const { return m_homePath; }

    // Negative samples are kept; 0 is refused.
    void setSample(int32_t sample);
    int32_t sample() const;
    bool isSampleSet() const { return m_sampleSet; }

    const std::wstring& verifyHash() const { return m_verifyHash; }
    void setVerifyHash(const std::wstring& hash) { m_verifyHash = hash; }
    void resetVerifyHash() { m_verifyHash.clear(); }

    DataSourceParams& params() { return m_params; }
    const DataSourceParams& params() const { return m_params; }

    void checkOpenError() const;
    void resetOpenError();
    void setOpenError(const PAL::AppError& error);
    const PAL::AppError& openError() const { return m_openError; }

    // The dataSource element with the given id.
    void write(xmlu::XmlWriter& writer, uint32_t id) const;
    // Projects with an Agilent MassHunter source need at least schema 1.4.
    void requireSchemaVersion(int32_t major, int32_t& minor) const;

private:
    DataSourceParams m_params;
    int32_t m_format = 0;
    bool m_formatSet = false;
    MultiPath m_multiPath;
    PAL::FilePath m_homePath;
    int32_t m_sample = 0;
    bool m_sampleSet = false;
    std::wstring m_verifyHash;
    PAL::AppError m_openError;
};

}  // namespace raxoeng
