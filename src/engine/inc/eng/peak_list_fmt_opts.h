#pragma once
// raxoeng::PeakListFmtOpts: the options of every peak-list export, a value record copied
// whole. Checked setters leave the field unchanged when they fail:
//   setFormat (0..3), setPeptideIonsMassType / setFragmentIonsMassType (0..2):
//       PAL::AppError 0x8004041C / 0xC801001C
//   setTitleTimeUnits (1..6): 0x8004081E / 0xC802001E
//   setMaxPrecision (1..15): 0x8004041B / 0xC801001B with 1 and 15
//   setMaxPrecursorCharge (0..40, 0 = no limit): 0x8004041B / 0xC801001B with 0 and 40
// SeparateMultiPrecursorCharges starts from the registry switch SeparateMultiPreChgs (a
// REG_DWORD not 0 gives true), read at every construction.

#include <cstdint>

namespace raxoeng {

class PeakListFmtOpts {
public:
  enum : int32_t { kFormatPGF = 0, kFormatComprehensive = 1, kFormatDTA = 2, kFormatMzData = 3 };
  enum : int32_t { kMassTypeMZ = 0, kMassTypeMHPlusNeg = 1, kMassTypeMr = 2 };

  PeakListFmtOpts();

  int32_t format() const { return m_format; }
  bool processingOptionsHeader() const { return m_processingOptionsHeader; }
  bool separateMultiPrecursorCharges() const { return m_separateMultiPrecursorCharges; }
  bool addPGFScansParameter() const { return m_addPGFScansParameter; }
  int32_t peptideIonsMassType() const { return m_peptideIonsMassType; }
  int32_t fragmentIonsMassType() const { return m_fragmentIonsMassType; }
  int32_t titleTimeUnits() const { return m_titleTimeUnits; }
  bool titleIncludeScanLabel() const { return m_titleIncludeScanLabel; }
  bool titleIncludeDataSourceName() const { return m_titleIncludeDataSourceName; }
  bool titlePrefixPeakListNumber() const { return m_titlePrefixPeakListNumber; }
  int16_t maxPrecision() const { return m_maxPrecision; }
  int16_t maxPrecursorCharge() const { return m_maxPrecursorCharge; }
  // True when SeparateMultiPrecursorCharges is set or the format is DTA.
  bool separatePrecursorCharges() const;

  void setFormat(int32_t value);
  void setPeptideIonsMassType(int32_t value);
  void setFragmentIonsMassType(int32_t value);
  void setTitleTimeUnits(int32_t value);
  void setMaxPrecision(int16_t value);
  void setMaxPrecursorCharge(int16_t value);
  void setProcessingOptionsHeader(bool value) { m_processingOptionsHeader = value; }
  void setSeparateMultiPrecursorCharges(bool value) { m_separateMultiPrecursorCharges = value; }
  void setAddPGFScansParameter(bool value) { m_addPGFScansParameter = value; }
  void setTitleIncludeScanLabel(bool value) { m_titleIncludeScanLabel = value; }
  void setTitleIncludeDataSourceName(bool value) { m_titleIncludeDataSourceName = value; }
  void setTitlePrefixPeakListNumber(bool value) { m_titlePrefixPeakListNumber = value; }

private:
  int32_t m_format = kFormatPGF;
  bool m_processingOptionsHeader = true;
  bool m_separateMultiPrecursorCharges = false;
  bool m_addPGFScansParameter = false;
  int32_t m_peptideIonsMassType = kMassTypeMZ;
  int32_t m_fragmentIonsMassType = kMassTypeMZ;
  int32_t m_titleTimeUnits = 4;  // minutes
  bool m_titleIncludeScanLabel = true;
  bool m_titleIncludeDataSourceName = false;
  bool m_titlePrefixPeakListNumber = true;
  int16_t m_maxPrecision = 8;
  int16_t m_maxPrecursorCharge = 8;
};

}  // namespace raxoeng
