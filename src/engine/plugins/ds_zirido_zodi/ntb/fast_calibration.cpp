// Reading FAST calibration files into PSD constants.
#include <charconv>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "aida/std_file_helper.h"
#include "aida/text_helpers.h"
#include "ntb/ntb_helper.h"
#include "ntb/psd_calibration_constants.h"
#include "ntb/xml_fast_calib.h"
#include "pal/file_name_match.h"

namespace ZDAL::NTB {

namespace {

// Both the file's reference voltage and each record's own voltage are matched with this limit; the
// comparison is strict, so a gap equal to it fails.
const double kVoltageTolerance = 0.01;

// The whitespace-separated words of a text file, read one at a time.
class WordReader {
public:
  explicit WordReader(std::istream& in) : m_in(in) {}

  bool Word(std::string& word) { return static_cast<bool>(m_in >> word); }

  bool Number(double& value)
  {
    std::string word;
    if (!Word(word)) return false;
    const char* end = word.data() + word.size();
    // std::from_chars takes no leading plus sign, so one is skipped here. word[0] exists because a
    // successful >> never yields an empty word. The ptr test refuses trailing text such as 12.5V.
    const auto parsed = std::from_chars(word.data() + (word[0] == '+' ? 1 : 0), end, value);
    return parsed.ec == std::errc() && parsed.ptr == end;
  }

  bool WholeNumber(long long& value)
  {
    std::string word;
    if (!Word(word)) return false;
    const char* end = word.data() + word.size();
    // A value such as 3.0 fails here: parsing stops at the point and leaves ptr short of end.
    const auto parsed = std::from_chars(word.data() + (word[0] == '+' ? 1 : 0), end, value);
    return parsed.ec == std::errc() && parsed.ptr == end;
  }

private:
  std::istream& m_in;
};

// The coefficients of the first record whose voltage lies within 0.01 of urefl. A record is a
// count n, n coefficients, a number, a whole number and the voltage. The coefficients are read
// as they come, so a count beyond the file's numbers ends the search instead of sizing a list.
bool findRecord(WordReader& words, double urefl, std::vector<double>& coefficients)
{
  for (;;) {
    long long count = 0;
    // Running out of words ends the search here when no record matches. A count of 0 is accepted
    // and gives an empty list.
    if (!words.WholeNumber(count) || count < 0) return false;
    coefficients.clear();
    for (long long i = 0; i < count; ++i) {
      double value = 0.0;
      if (!words.Number(value)) return false;
      coefficients.push_back(value);
    }
    double ignored = 0.0;
    long long ignoredWhole = 0;
    double voltage = 0.0;
    // These fields must be consumed even where their values are not used, or the next count would
    // be read from the wrong word. With urefl 20.005, the record 2 1.5 0.3 7.0 4 20.0 gives the
    // coefficients 1.5 and 0.3 and matches, as the voltages differ by 0.005.
    if (!words.Number(ignored) || !words.WholeNumber(ignoredWhole) || !words.Number(voltage)) return false;
    if (std::fabs(voltage - urefl) < kVoltageTolerance) return true;
  }
}

bool readTextFile(CalibrationConstantsPtr& constants, const std::string& path, double refFull, double urefl,
                  double parentMass, int32_t lowIndex, int32_t highIndex)
{
  std::ifstream in(path);
  if (!in) return false;
  WordReader words(in);
  std::string ignoredWord;
  double reference = 0.0;
  if (!words.Word(ignoredWord) || !words.Number(reference)) return false;
  // Written as a negated less-than so that a NaN, which from_chars can parse, is refused too.
  if (!(std::fabs(reference - refFull) < kVoltageTolerance)) return false;
  std::vector<double> coefficients;
  if (!findRecord(words, urefl, coefficients)) return false;
  // tof points into the object that constants holds, so constants may be replaced only after
  // SetFastTable has read it. A null or non-TOF input ends here with constants unchanged.
  const auto* tof = dynamic_cast<const CTOFCalibrationConstants*>(constants.get());
  if (tof == nullptr) return false;
  auto psd = boost::shared_ptr<CPSDCalibrationConstants>(new CPSDCalibrationConstants());
  psd->SetFastTable(*tof, coefficients, refFull, urefl, parentMass, lowIndex, highIndex);
  constants = psd;
  return true;
}

bool readXmlFile(CalibrationConstantsPtr& constants, const std::string& path, double refFull, double urefl,
                 double parentMass, int32_t lowIndex, int32_t highIndex, std::string* refusal)
{
  AIDA::CXMLFASTCalib file;
  if (!file.Read(path)) {
    // Only a failed Read fills refusal; the later returns of false leave it untouched.
    if (refusal != nullptr) *refusal = file.Refusal();
    return false;
  }
  double reference = 0.0;
  if (!file.GetReferenceVoltage(reference) || !(std::fabs(reference - refFull) < kVoltageTolerance)) return false;
  double fastParentMass = 0.0;
  std::vector<double> spc;
  std::vector<double> ocp;
  if (!file.GetParentMass(fastParentMass) || !file.GetSPCConstants(spc) || !file.GetOCPConstants(ocp)) return false;
  return MakePSDSpcOcp(constants, spc, ocp, refFull, urefl, parentMass, fastParentMass, lowIndex, highIndex);
}

}  // namespace

bool ReadFASTCalibration(CalibrationConstantsPtr& constants, const std::string& fileName, double refFull,
                         double urefl, double parentMass, int32_t lowIndex, int32_t highIndex, std::string* refusal)
{
  std::string extension = AIDA::FileExtension(fileName);
  AIDA::ToUpper(extension);
  const int status = AIDA::GetPathStatus(fileName);
  if (status != AIDA::kPathFile && status != AIDA::kPathReadOnly) return false;
  const std::string path = PAL::resolvePathNoCase(AIDA::NormalizePath(fileName));
  // The extension was upper-cased, so psd and PSD both select the text reader, which takes no
  // refusal argument; other extensions are tried as XML.
  if (extension == "PSD") return readTextFile(constants, path, refFull, urefl, parentMass, lowIndex, highIndex);
  return readXmlFile(constants, path, refFull, urefl, parentMass, lowIndex, highIndex, refusal);
}

}  // namespace ZDAL::NTB
