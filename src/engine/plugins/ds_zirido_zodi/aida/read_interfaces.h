#pragma once

// The READ interfaces that every Zirido reader implements and the ZODI adaptor consumes,
// with their operations in the order of their virtual slots (binding for readers and
// adaptor alike).
//
// Contract of every operation:
// - Objects are handed out as boost::shared_ptr; an empty pointer means "not available".
// - Status results: 2 the value was delivered; 0 no value (output emptied or unset); 1 the
//   reader does not support the operation (output unset). Unset values: -1 for counts and
//   positive numbers, 255 for small codes, empty texts and collections, the nil GUID.
// - Failures are AIDA exceptions (aida_exceptions.h), never status codes.
// - No interface is safe for concurrent use; callers serialise access to one analysis.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "aida/condition_key.h"
#include "aida/i_parameter_definition_entry.h"
#include "aida/parameter_definition_data.h"
#include "aida/parameter_types.h"
#include "platform/win/guid.h"
#include "zfl/zfl_guid.h"

namespace ZDAL::NTB {
class CCalibrator;
}

namespace ZDAL::AIDA::READ {

class IAcquiredDataMetaInfo;
class IQuickInfo;
class ISegment;
class IMSSpectrum;
class IMSSpectrumParameter;
class IMSSpectrumRawData;
class IMSSpectrumReducedData;

enum ReadStatus { kReadAbsent = 0, kReadUnsupported = 1, kReadDelivered = 2 };

// Layout codes of GetSpectra.
enum SpectraLayout { kNoSpectra = -1, kOneSpectrum = 1, kUnorderedSpectra = 16, kTimeSeries = 256 };

using SegmentList = std::vector<std::pair<int, boost::shared_ptr<ISegment>>>;
using SpectrumList = std::vector<std::pair<int, boost::shared_ptr<IMSSpectrum>>>;
// Time of each spectrum -> spectrum number; spectra that share a time are all kept, in the
// reader's order.
using SpectrumTimes = std::multimap<double, int>;
using SpectrumGuids = std::map<GUID, int, ZFL::GENERIC::ZflGuidLess>;
using DefinitionEntries = std::map<int, boost::shared_ptr<IParameterDefinitionEntry>>;
using ReferenceCalibrators = std::map<ConditionKey, NTB::CCalibrator>;

// Instrument type: code, second code, instrument id, further value; all zero: unknown.
struct InstrumentTypeRecord {
  uint16_t typeCode = 0;
  int16_t secondCode = 0;
  float instrumentId = 0.0f;
  float furtherValue = 0.0f;
};

// One opened analysis.
class IAcquiredData {
public:
  // Opens the analysis at `path` through the reader registered for its format (reader_registry.h).
  static boost::shared_ptr<IAcquiredData> Open(const std::string& path);

  virtual int GetAcquisitionGuid(std::string& out) = 0;
  virtual bool IsAcquisitionRunning() = 0;
  virtual int Refresh() = 0;
  virtual boost::shared_ptr<IAcquiredDataMetaInfo> GetMetaInfo() = 0;
  virtual boost::shared_ptr<IQuickInfo> GetQuickInfo() = 0;
  virtual int GetSegments(SegmentList& out) = 0;
  virtual int GetSegmentList(SegmentList& out) = 0;
  // Returns a SpectraLayout code.
  virtual int GetSpectra(SpectrumList& out) = 0;
  virtual int GetNewSpectra(SpectrumList& inOut) = 0;
  virtual int GetSpectrumTimes(SpectrumTimes& out) = 0;
  virtual int GetSpectrumGuids(SpectrumGuids& out) = 0;
  virtual ~IAcquiredData() = default;
};

// The parameter definitions of an analysis, one map per value type. The typed getters copy
// the reader's map and return 2, or return 0 (argument untouched) when it has none of that
// type; the entries getter merges all six (the first entry of an id stays), 2 when not empty.
class IParameterDefinitionCollection {
public:
  virtual int GetParameterIds(ParameterIdMap& out) = 0;
  virtual int GetParameterDefinitions(ParameterDefinitionMap<std::vector<std::string>>& out) = 0;
  virtual int GetParameterDefinitions(ParameterDefinitionMap<std::vector<double>>& out) = 0;
  virtual int GetParameterDefinitions(ParameterDefinitionMap<std::vector<int>>& out) = 0;
  virtual int GetParameterDefinitions(ParameterDefinitionMap<std::string>& out) = 0;
  virtual int GetParameterDefinitions(ParameterDefinitionMap<double>& out) = 0;
  virtual int GetParameterDefinitions(ParameterDefinitionMap<int>& out) = 0;
  virtual int GetParameterDefinitions(DefinitionEntries& out) = 0;
  virtual ~IParameterDefinitionCollection() = default;
};

class IAcquiredDataMetaInfo : public IParameterDefinitionCollection {
public:
  ~IAcquiredDataMetaInfo() override = default;
  virtual int GetAcquisitionRate(int& out) = 0;
  virtual int GetAnalysisName(std::string& out) = 0;
  virtual int GetOperatorName(std::string& out) = 0;
  virtual int GetAcquisitionDateTime(std::string& out) = 0;
  virtual int GetInstrumentType(InstrumentTypeRecord& out) = 0;
  virtual int GetInstrumentName(std::string& out) = 0;
  virtual int GetAdditionalText(std::string& out) = 0;
  virtual int GetAdditionalNumber(unsigned& out) = 0;
  virtual int GetAcquisitionSoftware(std::string& out) = 0;
  virtual int GetAcquisitionSoftwareVersion(std::string& out) = 0;
  virtual int GetAcquisitionMethod(std::string& out) = 0;
  virtual int GetSampleName(std::string& out) = 0;
  virtual int GetComment(std::string& out) = 0;
  virtual int GetAdditionalCode(unsigned& out) = 0;
  virtual int GetAdditionalFlag() = 0;
  virtual int GetReferenceCalibrators(ReferenceCalibrators& out) = 0;
};

// One spectrum: a hub for its parameter, profile and line data.
class IMSSpectrum {
public:
  virtual int GetOrdinal(int& out) = 0;
  virtual boost::shared_ptr<IMSSpectrumParameter> GetParameter() = 0;
  virtual boost::shared_ptr<IMSSpectrumRawData> GetRawData() = 0;
  virtual boost::shared_ptr<IMSSpectrumReducedData> GetReducedData() = 0;
  virtual ~IMSSpectrum() = default;
};

// Parameter values for the six value types; 2 when the collection is not empty.
class IParameterValueCollection {
public:
  virtual int GetParameterValues(ParameterValues<std::vector<std::string>>& out) = 0;
  virtual int GetParameterValues(ParameterValues<std::vector<double>>& out) = 0;
  virtual int GetParameterValues(ParameterValues<std::vector<int>>& out) = 0;
  virtual int GetParameterValues(ParameterValues<std::string>& out) = 0;
  virtual int GetParameterValues(ParameterValues<double>& out) = 0;
  virtual int GetParameterValues(ParameterValues<int>& out) = 0;
  virtual ~IParameterValueCollection() = default;
};

class IMSSpectrumParameter : public IParameterValueCollection {
public:
  ~IMSSpectrumParameter() override = default;
  virtual int GetCalibrator(NTB::CCalibrator& out) = 0;
  virtual int GetPrecursorMasses(std::vector<double>& out) = 0;
  virtual int GetTime(double& out) = 0;
  virtual int GetGuid(GUID& out) = 0;
  virtual int GetPolarity(int& out) = 0;
  virtual int GetModeCode(int& out) = 0;
  virtual int GetAcquisitionMode(int& out) = 0;
  virtual int GetSpectrumKey(ConditionKey& out) = 0;
};

// A segment of a BAF analysis: segment-wide values, its condition keys, and the values of
// one entry given by index.
class ISegment : public IParameterValueCollection {
public:
  ~ISegment() override = default;
  virtual int GetConditionKeys(std::vector<ConditionKey>& out) = 0;
  virtual int GetParameterValues(ParameterValues<std::vector<std::string>>& out, int index) = 0;
  virtual int GetParameterValues(ParameterValues<std::vector<double>>& out, int index) = 0;
  virtual int GetParameterValues(ParameterValues<std::vector<int>>& out, int index) = 0;
  virtual int GetParameterValues(ParameterValues<std::string>& out, int index) = 0;
  virtual int GetParameterValues(ParameterValues<double>& out, int index) = 0;
  virtual int GetParameterValues(ParameterValues<int>& out, int index) = 0;
  using IParameterValueCollection::GetParameterValues;
};

// The data of one spectrum.
class IMSSpectrumData {
public:
  // Kind of the stored data; 255 unknown.
  virtual int GetDataKind() = 0;
  virtual void GetIntensities(std::vector<double>& out) = 0;
  virtual void GetIntensities(std::vector<float>& out) = 0;
  // A third element type that only BAF delivers; the others empty the vector.
  virtual void GetIntensities(std::vector<int>& out) = 0;
  virtual void GetMasses(std::vector<double>& out) = 0;
  virtual void GetIndices(std::vector<double>& out) = 0;
  virtual void GetTotalIntensity(double& out) = 0;
  virtual void GetIntensityRange(double& first, double& second) = 0;
  virtual ~IMSSpectrumData() = default;
};

class IMSSpectrumRawData : public IMSSpectrumData {
public:
  ~IMSSpectrumRawData() override = default;
  virtual int GetRawCount(unsigned& out) = 0;
};

class IMSSpectrumReducedData : public IMSSpectrumData {
public:
  ~IMSSpectrumReducedData() override = default;
  virtual int GetPeakAttribute(int& out) = 0;
  virtual int GetPeakValues1(std::vector<double>& out) = 0;
  virtual int GetPeakValues2(std::vector<double>& out) = 0;
  virtual int GetPeakValues3(std::vector<double>& out) = 0;
  virtual int GetPeakValues4(std::vector<double>& out) = 0;
  virtual int GetPeakRange(double& first, double& second) = 0;
};

// A table of summary values with one row per spectrum (BAF and YEP). Column getters replace
// the argument's contents; availability queries give 2, 0, or 1 when the reader does not
// keep the column; value queries take a value kind and a 0-based row index.
class IQuickInfo {
public:
  virtual int Update() = 0;
  virtual int GetCount() = 0;
  virtual void GetSpectrumNumbers(std::vector<int32_t>& out) = 0;
  virtual int HasRetentionTimes() = 0;
  virtual void GetRetentionTimes(std::vector<double>& out) = 0;
  virtual int HasVersion5Words() = 0;
  virtual void GetVersion5Words(std::vector<int32_t>& out) = 0;
  virtual int HasReservedColumn() = 0;
  virtual void GetReservedColumn(std::vector<double>& out) = 0;
  virtual int HasMassRanges() = 0;
  virtual void GetMassRanges(std::vector<std::pair<double, double>>& out) = 0;
  virtual int HasValues5() = 0;
  virtual void GetValues5(std::vector<double>& out) = 0;
  virtual int HasValues4() = 0;
  virtual void GetValues4(std::vector<double>& out) = 0;
  virtual int HasTotalIntensities() = 0;
  virtual void GetTotalIntensities(std::vector<double>& out) = 0;
  virtual int HasPolarities() = 0;
  virtual void GetPolarities(std::vector<int32_t>& out) = 0;
  virtual int HasScanModes() = 0;
  virtual void GetScanModes(std::vector<int32_t>& out) = 0;
  virtual int HasFifthDescriptorValues() = 0;
  virtual void GetFifthDescriptorValues(std::vector<double>& out) = 0;
  virtual int HasMSLevels() = 0;
  virtual void GetMSLevels(std::vector<int32_t>& out) = 0;
  virtual int HasParentMasses() = 0;
  virtual void GetParentMasses(std::vector<std::vector<double>>& out) = 0;
  virtual int HasCalibrators() = 0;
  virtual void GetCalibrators(std::vector<NTB::CCalibrator>& out) = 0;
  virtual int HasEnhancedNestedList(int kind) = 0;
  virtual int HasEnhancedPairList(int kind) = 0;
  virtual int HasFloatList(int kind) = 0;
  virtual int HasEnhancedIntList(int kind) = 0;
  virtual int HasFloatPair(int kind) = 0;
  virtual int HasEnhancedPair(int kind) = 0;
  virtual int HasDoubleValue(int kind) = 0;
  virtual int HasFloatValue(int kind) = 0;
  virtual int HasIntValue(int kind) = 0;
  virtual int GetEnhancedNestedList(int kind, int index, std::vector<std::vector<float>>& out) = 0;
  virtual int GetEnhancedPairList(int kind, int index, std::vector<std::pair<float, float>>& out) = 0;
  virtual int GetFloatList(int kind, int index, std::vector<float>& out) = 0;
  virtual int GetEnhancedIntList(int kind, int index, std::vector<int32_t>& out) = 0;
  virtual int GetFloatPair(int kind, int index, float (&out)[2]) = 0;
  virtual int GetEnhancedPair(int kind, int index, std::pair<int32_t, int32_t>& out) = 0;
  virtual int GetDoubleValue(int kind, int index, double& out) = 0;
  virtual int GetFloatValue(int kind, int index, float& out) = 0;
  virtual int GetIntValue(int kind, int index, int32_t& out) = 0;
  virtual int HasReservedValue(int kind) = 0;
  virtual int GetReservedValue(int kind, int index, double& out) = 0;
  virtual ~IQuickInfo() = default;
};

}  // namespace ZDAL::AIDA::READ
