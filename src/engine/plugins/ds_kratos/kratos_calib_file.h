#pragma once
// AximaCalibFile: the calibration record of one sample, read from base path + ".cal", and the
// conversion of a flight-time bin index into a mass.
//
// The file is one record (no text header), a chain of named records (text header of a version
// below 15) or a directory of named records (version 15 or more). The record is stored most
// significant byte first, from its version-10 part on least significant byte first; which
// fields it has depends on its record version.
//
// Conversion: mass by the calibration method's formula, for fragment spectra below the
// calibration parent mass refined by a cubic spline through the record's knots, then divided
// by the mass divisor when that is above 0.
//
// Failures are PAL::AssertFailure texts of this source (see the .cpp), the end-of-file failure
// of AximaFile for a file cut short (every count and length is checked against the file before
// it sizes anything), and AppError 0x80040870 (damaged file) for a cubic calibration without
// coefficients. An unsupported calibration method (0, 4, 5) is reported as a warning event
// 0x8C021C20 (method number) and refused only when a mass is asked for.

#include <cstdint>
#include <string>
#include <vector>

#include "kratos_binary_file.h"

namespace raxoeng {

class AximaCalibFile : public AximaFile {
public:
    struct Knot {
        double x;
        double y;
        double y2;
    };

    AximaCalibFile(const std::wstring& basePath, const EventSocketPtr& events, const std::wstring& sampleName,
                   uint32_t sampleCount, const std::shared_ptr<AximaCopies>& copies = nullptr);

    double timeToMass(uint32_t bin, bool fragment) const;
    // The descriptive text of a calibration method ("Unknown calibration" above 7).
    static std::wstring methodName(uint32_t method);
    // The standard cubic-spline evaluation of the knots at v.
    static double splint(const std::vector<Knot>& knots, double v);

    bool hasTextHeader() const { return m_hasTextHeader; }
    const std::string& versionText() const { return m_versionText; }
    const std::wstring& recordName() const { return m_recordName; }
    uint32_t method() const { return m_method; }
    std::wstring methodText() const { return methodName(m_method); }
    uint32_t recordVersion() const { return m_recordVersion; }
    bool fragmentCorrection() const { return m_fragmentCorrection != 0; }
    double parentMass() const { return m_parentMass; }
    uint32_t fragmentFitMethod() const { return m_fragmentFitMethod; }
    double fragmentParentTime() const { return m_fragmentParentTime; }
    double fragmentParentDeltaTime() const { return m_fragmentParentDeltaTime; }
    const double* nonlinearValues() const { return m_nonlinear; }
    uint32_t nonlinearModel() const { return m_nonlinearModel; }
    const std::string& nonlinearityName() const { return m_nonlinearityName; }
    bool nonlinearEnabled() const { return m_nonlinearEnabled != 0; }
    double massDivisor() const { return m_massDivisor; }
    uint64_t endOffset() const { return m_endOffset; }
    const std::vector<Knot>& knots() const { return m_knots; }

private:
    void read(const EventSocketPtr& events, const std::wstring& sampleName, uint32_t sampleCount);
    void findInDirectory(const std::wstring& sampleName);
    void findInChain(const std::wstring& sampleName, uint32_t sampleCount);
    std::wstring readRecordNameHeader();
    void readRecord(const EventSocketPtr& events);
    void readCoefficients(const EventSocketPtr& events);
    // Checks that count records of recordBytes bytes fit into the rest of the file.
    void requireRecords(uint64_t count, uint64_t recordBytes) const;

    bool m_hasTextHeader = false;
    std::string m_versionText;
    int32_t m_version = 0;
    std::wstring m_recordName;
    uint32_t m_recordLength = 0;
    uint32_t m_method = 0;
    uint32_t m_recordVersion = 0;
    uint32_t m_rowCount = 0;
    std::vector<double> m_coefficients;
    std::vector<double> m_tableA;
    std::vector<double> m_tableB;
    uint32_t m_pairCount = 0;
    uint32_t m_fragmentCorrection = 0;
    double m_parentMass = 0;
    uint32_t m_entryCount = 0;
    std::vector<Knot> m_knots;
    uint32_t m_fragmentFitMethod = 0xFFFFFFFF;
    double m_fragmentParentTime = 0;
    double m_fragmentParentDeltaTime = 0;
    uint8_t m_version10Byte = 255;
    double m_nonlinear[5] = {};
    uint32_t m_nonlinearModel = 0;
    std::string m_nonlinearityName;
    uint8_t m_nonlinearEnabled = 0;
    double m_massDivisor = 1.0;
    uint64_t m_endOffset = 0;
};

}  // namespace raxoeng
