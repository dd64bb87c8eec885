#include "page_layout.h"

#include <map>

#include "preference_page_ids.h"

namespace wizard {

namespace {

using K = ControlKind;

const std::vector<ControlSpec> kDataFile{
    {-1, K::Group, L"Uncentroiding", 10, 8, 420, 88},
    {-1, K::Label, L"Data points per Da", 24, 36, 180, 20},
    {1025, K::Edit, L"", 220, 32, 90, 26},
    {-1, K::Label, L"Peak half width (Da)", 24, 66, 180, 20},
    {1036, K::Edit, L"", 220, 62, 90, 26},
    {-1, K::Group, L"Regridding", 10, 104, 420, 58},
    {-1, K::Label, L"Data points per Da", 24, 132, 180, 20},
    {1037, K::Edit, L"", 220, 128, 90, 26},
    {-1, K::Group, L"Multiple scans", 10, 170, 420, 62},
    {1039, K::Choice, L"", 24, 194, 260, 30},
    {-1, K::Group, L"Text files", 10, 240, 420, 82},
    {1055, K::RadioFirst, L"Treat as peak lists", 24, 264, 300, 22},
    {1056, K::Radio, L"Treat as XY profile data", 24, 292, 300, 22},
};

const std::vector<ControlSpec> kPeakPicking{
    {-1, K::Group, L"General settings", 10, 8, 420, 132},
    {-1, K::Label, L"Maximum peak count", 24, 34, 200, 20},
    {1025, K::Edit, L"", 240, 30, 90, 26},
    {-1, K::Label, L"Minimum peak m/z", 24, 62, 200, 20},
    {1027, K::Edit, L"", 240, 58, 90, 26},
    {-1, K::Label, L"Maximum charge", 24, 90, 200, 20},
    {1028, K::Edit, L"", 240, 86, 90, 26},
    {1029, K::Check, L"Correct baseline offset", 24, 114, 300, 22},
    {-1, K::Group, L"Peak width limits (Da)", 10, 146, 420, 62},
    {-1, K::Label, L"Minimum", 24, 174, 64, 20},
    {1030, K::Edit, L"", 88, 170, 64, 26},
    {-1, K::Label, L"Expected", 160, 174, 64, 20},
    {1031, K::Edit, L"", 224, 170, 64, 26},
    {-1, K::Label, L"Maximum", 296, 174, 64, 20},
    {1032, K::Edit, L"", 360, 170, 64, 26},
    {-1, K::Group, L"Peak Quality", 10, 214, 420, 104},
    {-1, K::Label, L"Correlation threshold", 24, 240, 200, 20},
    {1033, K::Edit, L"", 240, 236, 90, 26},
    {-1, K::Label, L"Signal/noise threshold", 24, 268, 200, 20},
    {1034, K::Edit, L"", 240, 264, 90, 26},
    {1035, K::Check, L"Reject width outliers", 24, 292, 300, 22},
};

const std::vector<ControlSpec> kSearch{
    {-1, K::Group, L"Peptide mass accuracy", 10, 8, 420, 62},
    {-1, K::Label, L"Peptide tolerance \u00b1", 24, 36, 150, 20},
    {1006, K::Edit, L"", 180, 32, 90, 26},
    {1007, K::Choice, L"", 280, 30, 100, 30},
    {-1, K::Group, L"Protein mass", 10, 78, 420, 62},
    {-1, K::Label, L"Upper limit on intact protein mass", 24, 106, 250, 20},
    {1008, K::Edit, L"", 280, 102, 70, 26},
    {-1, K::Label, L"kDa", 360, 106, 40, 20},
    {-1, K::Group, L"Results report", 10, 148, 420, 82},
    {1009, K::RadioFirst, L"Full Protein Summary", 24, 172, 300, 22},
    {1010, K::Radio, L"Concise Protein Summary", 24, 200, 300, 22},
    {-1, K::Label, L"Report top", 24, 250, 80, 20},
    {1012, K::Choice, L"", 110, 244, 100, 30},
    {-1, K::Label, L"hits", 220, 250, 60, 20},
};

const std::vector<ControlSpec> kServer{
    {-1, K::Group, L"Parvex Server", 10, 8, 420, 104},
    {1017, K::Choice, L"", 24, 32, 392, 30},
    {1018, K::Button, L"Add URL", 24, 72, 92, 30},
    {1019, K::Button, L"Edit URL", 124, 72, 92, 30},
    {1020, K::Button, L"Remove URL", 224, 72, 100, 30},
    {1053, K::Button, L"Test URL", 332, 72, 84, 30},
    {-1, K::Label, L"HTTP timeout (seconds)", 24, 126, 180, 20},
    {1021, K::Edit, L"", 210, 122, 90, 26},
    {-1, K::Label, L"HTTP access", 24, 158, 180, 20},
    {1040, K::Choice, L"", 210, 152, 206, 30},
    {-1, K::Label, L"HTTP proxy server", 24, 192, 180, 20},
    {1022, K::Edit, L"", 210, 188, 206, 26},
    {-1, K::Group, L"HTTP protocol", 10, 220, 420, 52},
    {1023, K::RadioFirst, L"HTTP/1.0", 24, 244, 120, 22},
    {1024, K::Radio, L"HTTP/1.1", 160, 244, 120, 22},
    {-1, K::Group, L"Parvex Security", 10, 278, 420, 92},
    {-1, K::Label, L"Name", 24, 306, 80, 20},
    {1070, K::Edit, L"", 110, 302, 220, 26},
    {-1, K::Label, L"Password", 24, 338, 80, 20},
    {1071, K::Password, L"", 110, 334, 220, 26},
};

const std::vector<ControlSpec> kUserId{
    {-1, K::Label, L"Name", 24, 28, 80, 20},
    {1015, K::Edit, L"", 110, 24, 310, 26},
    {-1, K::Label, L"E-mail", 24, 64, 80, 20},
    {1016, K::Edit, L"", 110, 60, 310, 26},
};

const std::vector<ControlSpec> kProteinChemistry{
    {-1, K::Group, L"Database", 10, 8, 420, 58},
    {1000, K::Choice, L"", 24, 28, 392, 30},
    {-1, K::Label, L"Taxonomy", 24, 80, 80, 20},
    {1001, K::Choice, L"", 110, 74, 306, 30},
    {-1, K::Group, L"Enzyme", 10, 110, 420, 92},
    {1002, K::Choice, L"", 24, 130, 392, 30},
    {-1, K::Label, L"Maximum number of missed cleavage sites", 24, 174, 300, 20},
    {1003, K::Choice, L"", 336, 168, 80, 30},
    {-1, K::Group, L"Modifications", 10, 206, 420, 168},
    {-1, K::Label, L"Fixed", 24, 226, 100, 20},
    {-1, K::Label, L"Variable", 226, 226, 100, 20},
    {1004, K::MultiList, L"", 24, 246, 190, 120},
    {1005, K::MultiList, L"", 226, 246, 190, 120},
};

const std::vector<ControlSpec> kStopMasses{
    {-1, K::Label, L"Inactive", 24, 10, 150, 20},
    {-1, K::Label, L"Active", 266, 10, 150, 20},
    {1013, K::List, L"", 24, 32, 150, 240},
    {1014, K::List, L"", 266, 32, 150, 240},
    {1041, K::Button, L"<<", 186, 40, 68, 30},
    {1042, K::Button, L"<", 186, 76, 68, 30},
    {1043, K::Button, L">", 186, 112, 68, 30},
    {1044, K::Button, L">>", 186, 148, 68, 30},
    {1045, K::Button, L"Add...", 186, 200, 68, 30},
    {1046, K::Button, L"Delete", 186, 236, 68, 30},
    {-1, K::Label,
     L"Note that mass values must be monoisotopic. Matching tolerance is the same as specified on the Search "
     L"parameters tab",
     24, 286, 392, 44},
};

const std::vector<ControlSpec> kLog{
    {1025, K::LogText, L"", 10, 10, 420, 360},
};

const std::vector<ControlSpec> kAbout{
    {1025, K::Label, L"", 24, 16, 392, 130},
    {1049, K::Link, L"", 24, 154, 392, 24},
    {1050, K::ReadOnly, L"", 24, 190, 300, 26},
    {1060, K::ReadOnly, L"", 24, 224, 300, 26},
    {1057, K::Button, L"&Update Wizard", 24, 266, 150, 32},
};

}  // namespace

const std::vector<ControlSpec>& pageLayout(int templateId) {
  static const std::map<int, const std::vector<ControlSpec>*> layouts{
      {kPageDataFile, &kDataFile}, {kPagePeakPicking, &kPeakPicking},
      {kPageSearch, &kSearch},     {kPageServer, &kServer},
      {kPageUserId, &kUserId},     {kPageProteinChemistry, &kProteinChemistry},
      {kPageStopMasses, &kStopMasses}, {kPageLog, &kLog},
      {kPageAbout, &kAbout}};
  static const std::vector<ControlSpec> none;
  const auto found = layouts.find(templateId);
  return found == layouts.end() ? none : *found->second;
}

}  // namespace wizard
