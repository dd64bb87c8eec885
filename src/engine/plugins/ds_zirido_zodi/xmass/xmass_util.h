#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <set>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "ntb/hpc_data.h"
#include "ntb/ntb_helper.h"
#include "aida/parameter_types.h"
#include "aida/std_file_helper.h"
#include "xmass/parameter_definition_collection_all_types.h"
#include "xmass/typed_definition_maps.h"
#include "xmass/xmass_parameter_map.h"

namespace ZDAL::AIDA {
class CXmlNavigator;
}

namespace ZDAL::AIDA::XMASS {

// Analysis types of XMASS spectrum directories.
enum XmassAnalysisType {
  kXmassUnknown = -1,
  kTofLinearReflector = 16,
  kTofFast = 17,
  kTofFastPasted = 18,
  kTofLift = 19,
  kIcr = 256,
};

// The file layer and the calibration inputs of the XMASS reader; stateless.
//
// Parameter files hold entries "##$NAME= value" up to "##END="; the value is the text after
// "=" up to the character before the next "##$". Paths are texts with backslashes; files are
// found without regard to case and read with CR LF taken as LF. Failures raise
// CAIDAFileException (98 cannot open, 100 short read) or CAIDAContentException, from the
// source "XMassUtil".
class CXMassUtil {
public:
  // Enters every entry of the open file (read from its first byte) into `map` (an existing
  // name is replaced); true when an entry was found. Length 0 raises content 122, a read of no
  // byte file 100.
  static bool ReadParameter(XmassParameterMap& map, std::istream& file);
  // ReadParameter on the file at `path`; a file that cannot be opened gives true. Only a
  // regular file is read: anything else at the path raises file 98.
  static bool ReadParameterFile(XmassParameterMap& map, const std::string& path);

  // The value text of the first entry named `name` in the file, as far as its first line
  // goes; "" when there is none. A file that cannot be opened raises file 98.
  static std::string ReadSingleParameter(const std::string& name, const std::string& path);
  static bool ReadSingleInt(int& out, const std::string& name, const std::string& path);
  static bool ReadSingleBool(bool& out, const std::string& name, const std::string& path);
  static bool ReadSingleDouble(double& out, const std::string& name, const std::string& path);

  // Value texts; the output is meaningful only when the result is true.
  static bool ParseInt(int& out, const std::string& text);
  static bool ParseDouble(double& out, const std::string& text);
  // ParseInt, else a boolean word as 1 or 0.
  static bool ParseIntOrBool(int& out, const std::string& text);
  // "yes" true, "no" and "xsfalse" false (any case, trimmed); anything else fails.
  static bool ParseBool(bool& out, const std::string& text);
  // Trimmed, without enclosing angle brackets; an empty text fails.
  static bool ParseString(std::string& out, const std::string& text);
  // "(0..N) e0 e1 ...": the elements up to the first that does not read; true when one did.
  static bool ParseIntArray(std::vector<int>& out, const std::string& text);
  static bool ParseDoubleArray(std::vector<double>& out, const std::string& text);
  static bool ParseStringArray(std::vector<std::string>& out, const std::string& text);

  // Lookups in the map: an absent name gives false and leaves `out`. GetInt takes a boolean
  // word as 1 or 0.
  static bool GetInt(int& out, const std::string& name, const XmassParameterMap& map);
  static bool GetDouble(double& out, const std::string& name, const XmassParameterMap& map);
  static bool GetBool(bool& out, const std::string& name, const XmassParameterMap& map);

  // The most of a first line that ReadFirstLine reads: the type words it is compared with are
  // a few letters long.
  static constexpr size_t kFirstLineBytes = 256;
  // The first line of the file, cut after kFirstLineBytes bytes (one read, whatever the size
  // of the file); always true, `out` unchanged when the file cannot be opened.
  static bool ReadFirstLine(std::string& out, const std::string& path);
  // `count` 32-bit integers of an intensity file, stored little-endian when `nativeOrder`,
  // else big-endian. Cannot open: file 98; fewer than count * 4 bytes: file 100, raised
  // before anything is allocated.
  static void ReadRawYData(std::vector<int32_t>& out, const std::string& path, int count, bool nativeOrder);
  // The same values, checked the same way, handed to `visit` a few thousand at a time in file
  // order (already in native order) through one small buffer, so that nothing as large as the
  // file is allocated for them. Nothing is visited when count < 1.
  static void ReadRawYDataChunks(const std::string& path, int count, bool nativeOrder,
                                 const std::function<void(const int32_t*, size_t)>& visit);
  // The checks of ReadRawYData alone: raises what it raises before reading a value.
  static void CheckRawYData(const std::string& path, int count);

  // Calibration inputs (outputs meaningful only when the result is true).
  static bool GetTOFCalib(double& delay, double& dw, double& ml2, double& ml1, double& ml3,
                          const XmassParameterMap& map);
  // first = ML1, step = (ML2 - ML1) / (N - 1), and step 0 for a single point. An unreadable
  // point count raises content 17.
  static bool GetLinearCalib(double& first, double& step, const XmassParameterMap& map,
                             const std::string& pointCountName);
  // An unreadable point count raises content 17.
  static bool GetICRCalib(int& points, int& calmet, int& mode, bool& tilt, double& frLow, double& swH, double& ml3,
                          double& ml2, double& ml1, const XmassParameterMap& map, const std::string& pointCountName);
  // Replaces the TOF constants of `holder` by PSD constants from the SPC and OCP sets, with
  // refFull a, urefl b, parent mass c and the index window d..e. `directory`, the spectrum
  // directory of the map, names the file in errors.
  static bool GetPSDCalib(NTB::CalibrationConstantsPtr& holder, double a, double b, double c, int d, int e,
                          const XmassParameterMap& map, const std::string& directory = std::string());
  static bool GetHPCCalib(boost::shared_ptr<NTB::CHPCData>& holder, const XmassParameterMap& map,
                          const std::string& directory = std::string());
  // A declared polynomial order may cut the stored coefficients (order + 1 of them are
  // used) but not reach past them: content 17 naming the parameter (and the spectrum
  // directory when given). Negative orders are left to the caller.
  static void CheckDeclaredOrder(int order, const std::vector<double>& coefficients, const std::string& name,
                                 const std::string& directory);

  // Empties `directories`, then enters every directory beside `firstDirectory` (found
  // recursively from its parent, holding a file "FID" in any case) whose last component,
  // upper-cased and without its first "SREF", is the decimal text of a number.
  static void SelectFastSegmentDirectories(std::set<std::string, NumericLastComponentLess>& directories,
                                           const std::string& firstDirectory);

  // Analysis types and code maps.
  static int GetAcquisitionForModeSpectrum(const std::string& directory);
  static int GetModeFromDataType(int dataType, const std::string& acqusPath);
  // Raises content 67 for a calibrator id without analysis type.
  static int GetAnalysisType(int calibratorId, int dataTyp);
  static int AnalysisTypeFromSPType(int spType);
  static int AnalysisTypeFromAcquisitionMode(int mode);
  static int AcquisitionModeFromAnalysisType(int type, int variant);
  static bool MatchesAnalysisType(int type, const std::string& word);

  // The parameter-definition file: every "parameter" of "xmass" with an id above 0, a name
  // and a "spectrumtype" of `analysisType` enters the id map, its typed map and the
  // collection. False when the file does not load as XML. A name twice raises content 18,
  // an unknown type factory 3.
  static bool ReadXMLParameterFile(TypedDefinitionMaps& maps, ParameterIdMap& ids,
                                   ParameterDefinitionCollectionAllTypes& collection, const std::string& path,
                                   int analysisType);
  // One "parameter" element (the navigator's current child).
  static void AddXMLParameterToMap(TypedDefinitionMaps& maps, ParameterIdMap& ids,
                                   ParameterDefinitionCollectionAllTypes& collection, CXmlNavigator& xml, int id,
                                   int analysisType);
  // The "type" element (the navigator's current child): basetype, default, dimension (-1
  // when absent) and the allowed values numbered from 0.
  static bool ReadXMLParameterType(std::string& basetype, std::string& defaultText, int& dimension,
                                   std::vector<std::pair<int, std::string>>& values, CXmlNavigator& xml);

private:
  // Enters the entries of a parameter file's text (changed in place: CR LF becomes LF).
  static bool EnterParameters(XmassParameterMap& map, std::string& data);
};

}  // namespace ZDAL::AIDA::XMASS
