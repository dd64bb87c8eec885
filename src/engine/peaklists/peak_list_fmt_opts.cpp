/*
 * Holds the choices for a peak list export and guards their ranges. The setters check a value
 * before they store it, so a refused value throws and leaves the old one in place. The constructor
 * reads one setting, which separatePrecursorCharges combines with the current format, so its
 * answer can change after setFormat.
 */
#include "eng/peak_list_fmt_opts.h"

#include "eng/raxo_settings.h"
#include "pal/app_error.h"
#include "pal/message.h"

namespace raxoeng {

namespace {

const char* const kSource = "peak_list_fmt_opts";

[[noreturn]] void failValue(int line)
{
  throw PAL::AppError(int32_t(0x8004041C), PAL::Message(0xC801001C), line, kSource);
}

[[noreturn]] void failRange(int lower, int upper, int line)
{
  throw PAL::AppError(int32_t(0x8004041B), PAL::Message(0xC801001B).arg(lower).arg(upper), line,
                      kSource);
}

}  // namespace

PeakListFmtOpts::PeakListFmtOpts()
{
  uint32_t separate = 0;
  // A failed query gives false, just as a stored 0 does.
  m_separateMultiPrecursorCharges =
      RaxoSettings::queryDword(L"SeparateMultiPreChgs", separate) && separate != 0;
}

bool PeakListFmtOpts::separatePrecursorCharges() const
{
  // A DTA block opens with a line that holds one charge, so DTA splits a list by charge whatever
  // the setting says.
  return m_separateMultiPrecursorCharges || m_format == kFormatDTA;
}

void PeakListFmtOpts::setFormat(int32_t value)
{
  if (value < kFormatPGF || value > kFormatMzData) failValue(__LINE__);
  m_format = value;
}

void PeakListFmtOpts::setPeptideIonsMassType(int32_t value)
{
  if (value < kMassTypeMZ || value > kMassTypeMr) failValue(__LINE__);
  m_peptideIonsMassType = value;
}

void PeakListFmtOpts::setFragmentIonsMassType(int32_t value)
{
  if (value < kMassTypeMZ || value > kMassTypeMr) failValue(__LINE__);
  m_fragmentIonsMassType = value;
}

void PeakListFmtOpts::setTitleTimeUnits(int32_t value)
{
  if (value < 1 || value > 6) {
    throw PAL::AppError(int32_t(0x8004081E), PAL::Message(0xC802001E), __LINE__, kSource);
  }
  m_titleTimeUnits = value;
}

void PeakListFmtOpts::setMaxPrecision(int16_t value)
{
  if (value < 1 || value > 15) failRange(1, 15, __LINE__);
  m_maxPrecision = value;
}

void PeakListFmtOpts::setMaxPrecursorCharge(int16_t value)
{
  // 0 is allowed and means no limit: the text writer then skips its charge comparison.
  if (value < 0 || value > 40) failRange(0, 40, __LINE__);
  m_maxPrecursorCharge = value;
}

}  // namespace raxoeng
