/*
 * Answers READ meta-information queries from a shared CAnalysisMetaInfoImpl. The methods run
 * inside ReadGuarded, fill the caller's output and derive the returned status from what was found,
 * so a missing value is told by the status rather than by an exception. Some convert on the way:
 * the acquisition rate comes from the tick length, the date becomes ISO text, and reference
 * calibrators are rebuilt from their stored constants. Nothing is cached here, so the queries can
 * come in any order.
 */
#include "baf/baf_read_acq_data_meta_info.h"

#include "aida/aida_content_exception.h"
#include "baf/baf_read_guard.h"
#include "ntb/calibrator.h"

namespace ZDAL::AIDA::BAF {

namespace {

constexpr const char* kSource = "BAFReadAnalysisMetaInfo";

}  // namespace

CBafReadAcqDataMetaInfo::CBafReadAcqDataMetaInfo(std::shared_ptr<CAnalysisMetaInfoImpl> metaInfo)
    : m_metaInfo(std::move(metaInfo))
{
  // A null pointer is refused once here, which lets the methods below use m_metaInfo without a
  // check.
  if (!m_metaInfo) throw CAIDAContentException(144, kSource, 57, "CBafReadAcqDataMetaInfo::CBafReadAcqDataMetaInfo");
}

int CBafReadAcqDataMetaInfo::GetParameterIds(ParameterIdMap& out)
{
  // The status is taken after the call that fills `out`, so it reflects the finished content; the
  // getters below keep this order.
  return ReadGuarded([&] { m_metaInfo->GetParameterNameMap(out); return StatusOf(out); });
}

// The map's value type picks the overload and with it the kind of definitions: string arrays here,
// then double arrays, int arrays and the single values. A new value type needs its own overload
// and its own call.
int CBafReadAcqDataMetaInfo::GetParameterDefinitions(ParameterDefinitionMap<std::vector<std::string>>& out)
{
  return ReadGuarded([&] { m_metaInfo->GetStringArrayParameterDefinitions(out); return StatusOf(out); });
}

int CBafReadAcqDataMetaInfo::GetParameterDefinitions(ParameterDefinitionMap<std::vector<double>>& out)
{
  return ReadGuarded([&] { m_metaInfo->GetDoubleArrayParameterDefinitions(out); return StatusOf(out); });
}

int CBafReadAcqDataMetaInfo::GetParameterDefinitions(ParameterDefinitionMap<std::vector<int>>& out)
{
  return ReadGuarded([&] { m_metaInfo->GetIntArrayParameterDefinitions(out); return StatusOf(out); });
}

int CBafReadAcqDataMetaInfo::GetParameterDefinitions(ParameterDefinitionMap<std::string>& out)
{
  return ReadGuarded([&] { m_metaInfo->GetStringParameterDefinitions(out); return StatusOf(out); });
}

int CBafReadAcqDataMetaInfo::GetParameterDefinitions(ParameterDefinitionMap<double>& out)
{
  return ReadGuarded([&] { m_metaInfo->GetDoubleParameterDefinitions(out); return StatusOf(out); });
}

int CBafReadAcqDataMetaInfo::GetParameterDefinitions(ParameterDefinitionMap<int>& out)
{
  return ReadGuarded([&] { m_metaInfo->GetIntParameterDefinitions(out); return StatusOf(out); });
}

int CBafReadAcqDataMetaInfo::GetParameterDefinitions(READ::DefinitionEntries& out)
{
  return ReadGuarded([&] { m_metaInfo->GetParameterDefinitionEntries(out); return StatusOf(out); });
}

int CBafReadAcqDataMetaInfo::GetAcquisitionRate(int& out)
{
  return ReadGuarded([&] {
    // Stands for "no rate" and is what the status is tested against.
    out = -1;
    const int64_t tickLength = static_cast<int32_t>(m_metaInfo->GetTimeTickLength());
    // Ticks per second, rounded down: a tick length of 200000 microseconds gives 5, one of 300000
    // gives 3. Zero, negative lengths and those of a full second or more keep -1; the lower bound
    // also prevents a division by zero.
    if (tickLength > 0 && tickLength < 1000000) out = static_cast<int>(1000000 / tickLength);
    return StatusOf(out != -1);
  });
}

int CBafReadAcqDataMetaInfo::GetAnalysisName(std::string& out)
{
  return ReadGuarded([&] { m_metaInfo->GetAnalysisName(out); return StatusOf(out); });
}

int CBafReadAcqDataMetaInfo::GetOperatorName(std::string& out)
{
  return ReadGuarded([&] { m_metaInfo->GetOperatorName(out); return StatusOf(out); });
}

int CBafReadAcqDataMetaInfo::GetAcquisitionDateTime(std::string& out)
{
  return ReadGuarded([&] {
    const ZFL::GENERIC::DateTime time = m_metaInfo->GetAcquisitionDateTime();
    // An invalid date leaves `out` untouched, so the caller has to look at the status before using
    // the text.
    if (!time.IsValid()) return static_cast<int>(READ::kReadAbsent);
    out = time.ToIsoString(true);
    return static_cast<int>(READ::kReadDelivered);
  });
}

int CBafReadAcqDataMetaInfo::GetInstrumentType(READ::InstrumentTypeRecord& out)
{
  return ReadGuarded([&] {
    const InstrumentFamily family = m_metaInfo->GetInstrumentFamily();
    out.typeCode = family.familyCode;
    out.secondCode = static_cast<int16_t>(family.reserved);
    out.instrumentId = family.version;
    out.furtherValue = family.furtherValue;
    // The record is written in any case; only when all four source fields are zero does it count
    // as nothing found. The test uses the source's `reserved`, before its narrowing to 16 bits.
    return StatusOf(family.familyCode != 0 || family.reserved != 0 || family.version != 0.0f ||
                    family.furtherValue != 0.0f);
  });
}

int CBafReadAcqDataMetaInfo::GetInstrumentName(std::string& out)
{
  return ReadGuarded([&] { m_metaInfo->GetInstrumentName(out); return StatusOf(out); });
}

int CBafReadAcqDataMetaInfo::GetAdditionalText(std::string& out)
{
  // The source holds numbered texts without names; number 6 is delivered here and number 9 by
  // GetComment.
  return ReadGuarded([&] { m_metaInfo->GetDescriptionText6(out); return StatusOf(out); });
}

int CBafReadAcqDataMetaInfo::GetAdditionalNumber(unsigned& out)
{
  // An id of 0 doubles as "none", so the status depends on the value itself.
  return ReadGuarded([&] { out = m_metaInfo->GetAnalysisId(); return StatusOf(out != 0); });
}

int CBafReadAcqDataMetaInfo::GetAcquisitionSoftware(std::string& out)
{
  // Registration text 1 is the software and text 2, read by the next method, its version.
  return ReadGuarded([&] { m_metaInfo->GetRegistrationText1(out); return StatusOf(out); });
}

int CBafReadAcqDataMetaInfo::GetAcquisitionSoftwareVersion(std::string& out)
{
  return ReadGuarded([&] { m_metaInfo->GetRegistrationText2(out); return StatusOf(out); });
}

int CBafReadAcqDataMetaInfo::GetAcquisitionMethod(std::string& out)
{
  return ReadGuarded([&] { m_metaInfo->GetMethodName(out); return StatusOf(out); });
}

int CBafReadAcqDataMetaInfo::GetSampleName(std::string& out)
{
  return ReadGuarded([&] { m_metaInfo->GetSampleName(out); return StatusOf(out); });
}

int CBafReadAcqDataMetaInfo::GetComment(std::string& out)
{
  return ReadGuarded([&] { m_metaInfo->GetDescriptionText9(out); return StatusOf(out); });
}

int CBafReadAcqDataMetaInfo::GetAdditionalCode(unsigned& out)
{
  return ReadGuarded([&] {
    // As with the analysis id, 0 is taken as no value.
    out = static_cast<unsigned>(m_metaInfo->GetIonSourceType());
    return StatusOf(out != 0);
  });
}

int CBafReadAcqDataMetaInfo::GetAdditionalFlag()
{
  // Tells only that references are stored. GetReferenceCalibrators may still deliver fewer, or
  // none, as it skips unusable ones.
  return ReadGuarded([&] { return StatusOf(m_metaInfo->HasReferenceCalibrators()); });
}

int CBafReadAcqDataMetaInfo::GetReferenceCalibrators(READ::ReferenceCalibrators& out)
{
  return ReadGuarded([&] {
    std::vector<CAnalysisMetaInfoImpl::ReferenceCalibrator> references;
    m_metaInfo->GetReferenceCalibrators(references);
    // `out` is not cleared first: new entries join those the caller passed in, and a key already
    // present there counts as a duplicate too.
    for (const auto& reference : references) {
      // The constants name the calibration type, so without them no implementation can be chosen.
      if (!reference.constants) continue;
      NTB::CCalibrator calibrator(5);
      // The implementation is created first, from the type, because the constants and the optional
      // HPC data are then set on it.
      calibrator.CreateImplementation(reference.constants->GetType());
      calibrator.SetCalibConstants(*reference.constants);
      if (reference.hpcData) calibrator.SetHPCData(*reference.hpcData);
      // Asked after all data is set; a calibrator that did not reach the calibrated state is left
      // out without an error.
      if (calibrator.GetCalibrationError() != NTB::CCalibrator::kCalibrated) continue;
      // The second member is false when the key exists. The exception then ends the whole call,
      // and entries added before it stay in `out`.
      if (!out.emplace(reference.key, calibrator).second)
        throw CAIDAContentException(25, kSource, 351, "found reference calibrators with identical key's");
    }
    return StatusOf(out);
  });
}

}  // namespace ZDAL::AIDA::BAF
