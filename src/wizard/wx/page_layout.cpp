/*
 * Holds the designed controls of the preference pages as constant tables and hands out the one for
 * a page's template number. A row gives a control's number, kind, place (left, top, width, height)
 * and text; it has no field for values or list choices. Frames and plain captions carry 0, which
 * repeats within a table and so identifies nothing. Other numbers are unique only within their
 * page: 1025 is an edit box on two pages, the log text on another and a label on the about page.
 */
#include "page_layout.h"

#include <map>

#include "preferences/preference_page_ids.h"

namespace wizard {

namespace {

using K = ControlKind;

// A group encloses rows by coordinates alone: the first spans 8 to 96 from the top, and its last
// edit box ends at 62 + 26 = 88. Moving a frame therefore means moving its rows too. Captions
// start 4 below the edit box beside them, which about centres them: 36 to 56 against 32 to 58.
const std::vector<ControlLayout> kDataFile{
    {0, K::Group, {10, 8, 420, 88}, L"Uncentroiding"},
    {0, K::Label, {24, 36, 180, 20}, L"Data points per Da"},
    {1025, K::Edit, {220, 32, 90, 26}, L""},
    {0, K::Label, {24, 66, 180, 20}, L"Peak half width (Da)"},
    {1036, K::Edit, {220, 62, 90, 26}, L""},
    {0, K::Group, {10, 104, 420, 58}, L"Regridding"},
    {0, K::Label, {24, 132, 180, 20}, L"Data points per Da"},
    {1037, K::Edit, {220, 128, 90, 26}, L""},
    {0, K::Group, {10, 170, 420, 62}, L"Multiple scans"},
    {1039, K::Combo, {24, 194, 260, 30}, L""},
    {0, K::Group, {10, 240, 420, 82}, L"Text files"},
    {1055, K::RadioFirst, {24, 264, 300, 22}, L"Treat as peak lists"},
    {1056, K::Radio, {24, 292, 300, 22}, L"Treat as XY profile data"},
};

// The three width limits share one line, so their places depend on each other. The edit boxes
// cover 86 to 144, 216 to 274 and 352 to 416, and the next caption starts 8 after each of the
// first two. Widening one shifts everything to its right, within the frame's edge at 430.
const std::vector<ControlLayout> kPeakPicking{
    {0, K::Group, {10, 8, 420, 132}, L"General settings"},
    {0, K::Label, {24, 34, 200, 20}, L"Maximum peak count"},
    {1025, K::Edit, {240, 30, 90, 26}, L""},
    {0, K::Label, {24, 62, 200, 20}, L"Minimum peak m/z"},
    {1027, K::Edit, {240, 58, 90, 26}, L""},
    {0, K::Label, {24, 90, 200, 20}, L"Maximum charge"},
    {1028, K::Edit, {240, 86, 90, 26}, L""},
    {1029, K::Check, {24, 114, 300, 22}, L"Correct baseline offset"},
    {0, K::Group, {10, 146, 420, 62}, L"Peak width limits (Da)"},
    {0, K::Label, {24, 174, 60, 20}, L"Minimum"},
    {1030, K::Edit, {86, 170, 58, 26}, L""},
    {0, K::Label, {152, 174, 62, 20}, L"Expected"},
    {1031, K::Edit, {216, 170, 58, 26}, L""},
    {0, K::Label, {282, 174, 68, 20}, L"Maximum"},
    {1032, K::Edit, {352, 170, 64, 26}, L""},
    {0, K::Group, {10, 214, 420, 104}, L"Peak Quality"},
    {0, K::Label, {24, 240, 200, 20}, L"Correlation threshold"},
    {1033, K::Edit, {240, 236, 90, 26}, L""},
    {0, K::Label, {24, 268, 200, 20}, L"Signal/noise threshold"},
    {1034, K::Edit, {240, 264, 90, 26}, L""},
    {1035, K::Check, {24, 292, 300, 22}, L"Reject width outliers"},
};

// The plus-minus sign is written as an escape, so it does not depend on the encoding of the
// source. The last three rows read as one phrase around the combo box, which covers 110 to 210
// between its two captions. Captions beside a combo box start 6 below its top rather than 4, as it
// is taller than an edit box.
const std::vector<ControlLayout> kSearch{
    {0, K::Group, {10, 8, 420, 62}, L"Peptide mass accuracy"},
    {0, K::Label, {24, 36, 150, 20}, L"Peptide tolerance \u00b1"},
    {1006, K::Edit, {180, 32, 90, 26}, L""},
    {1007, K::Combo, {280, 30, 100, 30}, L""},
    {0, K::Group, {10, 78, 420, 62}, L"Protein mass"},
    {0, K::Label, {24, 106, 250, 20}, L"Upper limit on intact protein mass"},
    {1008, K::Edit, {280, 102, 70, 26}, L""},
    {0, K::Label, {360, 106, 40, 20}, L"kDa"},
    {0, K::Group, {10, 148, 420, 82}, L"Results report"},
    {1009, K::RadioFirst, {24, 172, 300, 22}, L"Full Protein Summary"},
    {1010, K::Radio, {24, 200, 300, 22}, L"Concise Protein Summary"},
    {0, K::Label, {24, 250, 80, 20}, L"Report top"},
    {1012, K::Combo, {110, 244, 100, 30}, L""},
    {0, K::Label, {220, 250, 60, 20}, L"hits"},
};

// The four buttons fill the width of the combo box above, 24 to 416, with gaps of 8: they end at
// 116, 216, 324 and 416. A longer button text has to take its room from the others.
const std::vector<ControlLayout> kServer{
    {0, K::Group, {10, 8, 420, 104}, L"Parvex Server"},
    {1017, K::Combo, {24, 32, 392, 30}, L""},
    // Alt+A adds a server, whatever control of the page has the keyboard.
    {1018, K::Button, {24, 72, 92, 30}, L"&Add URL"},
    {1019, K::Button, {124, 72, 92, 30}, L"Edit URL"},
    {1020, K::Button, {224, 72, 100, 30}, L"Remove URL"},
    {1053, K::Button, {332, 72, 84, 30}, L"Test URL"},
    {0, K::Label, {24, 126, 180, 20}, L"HTTP timeout (seconds)"},
    {1021, K::Edit, {210, 122, 90, 26}, L""},
    {0, K::Label, {24, 158, 180, 20}, L"HTTP access"},
    {1040, K::Combo, {210, 152, 206, 30}, L""},
    {0, K::Label, {24, 192, 180, 20}, L"HTTP proxy server"},
    {1022, K::Edit, {210, 188, 206, 26}, L""},
    {0, K::Group, {10, 220, 420, 52}, L"HTTP protocol"},
    {1023, K::RadioFirst, {24, 244, 120, 22}, L"HTTP/1.0"},
    {1024, K::Radio, {160, 244, 120, 22}, L"HTTP/1.1"},
    {0, K::Group, {10, 278, 420, 92}, L"Parvex Security"},
    {0, K::Label, {24, 306, 80, 20}, L"Name"},
    {1070, K::Edit, {110, 302, 220, 26}, L""},
    {0, K::Label, {24, 338, 80, 20}, L"Password"},
    {1071, K::Password, {110, 334, 220, 26}, L""},
};

const std::vector<ControlLayout> kUserId{
    {0, K::Label, {24, 28, 80, 20}, L"Name"},
    {1015, K::Edit, {110, 24, 310, 26}, L""},
    {0, K::Label, {24, 64, 80, 20}, L"E-mail"},
    {1016, K::Edit, {110, 60, 310, 26}, L""},
};

// This table reaches furthest down of all: its last frame ends at 206 + 168 = 374. The two lists
// stand side by side, 24 to 214 and 226 to 416.
const std::vector<ControlLayout> kProteinChemistry{
    {0, K::Group, {10, 8, 420, 58}, L"Database"},
    {1000, K::Combo, {24, 28, 392, 30}, L""},
    {0, K::Label, {24, 80, 80, 20}, L"Taxonomy"},
    {1001, K::Combo, {110, 74, 306, 30}, L""},
    {0, K::Group, {10, 110, 420, 92}, L"Enzyme"},
    {1002, K::Combo, {24, 130, 392, 30}, L""},
    {0, K::Label, {24, 174, 300, 20}, L"Maximum number of missed cleavage sites"},
    {1003, K::Combo, {336, 168, 80, 30}, L""},
    {0, K::Group, {10, 206, 420, 168}, L"Modifications"},
    {0, K::Label, {24, 226, 100, 20}, L"Fixed"},
    {0, K::Label, {226, 226, 100, 20}, L"Variable"},
    {1004, K::MultiList, {24, 246, 190, 120}, L""},
    {1005, K::MultiList, {226, 246, 190, 120}, L""},
};

// Three columns with gaps of 12: a list to 174, the buttons from 186 to 254, the other list from
// 266. The buttons step down by 36, with a wider gap before the last two. The note is one string
// in two literals, and the space ending the first keeps its words apart.
const std::vector<ControlLayout> kStopMasses{
    {0, K::Label, {24, 10, 150, 20}, L"Inactive"},
    {0, K::Label, {266, 10, 150, 20}, L"Active"},
    {1013, K::List, {24, 32, 150, 240}, L""},
    {1014, K::List, {266, 32, 150, 240}, L""},
    {1041, K::Button, {186, 40, 68, 30}, L"<<"},
    {1042, K::Button, {186, 76, 68, 30}, L"<"},
    {1043, K::Button, {186, 112, 68, 30}, L">"},
    {1044, K::Button, {186, 148, 68, 30}, L">>"},
    {1045, K::Button, {186, 200, 68, 30}, L"Add..."},
    {1046, K::Button, {186, 236, 68, 30}, L"Delete"},
    {0, K::Label, {24, 286, 392, 62},
     L"Note that mass values must be monoisotopic. Matching tolerance is the same as specified on the Search "
     L"parameters tab"},
};

const std::vector<ControlLayout> kLog{
    {1025, K::LogText, {10, 10, 420, 360}, L""},
};

// The label here has a number, unlike those in the other tables, so it can be addressed on its
// own.
const std::vector<ControlLayout> kAbout{
    {1025, K::Label, {24, 16, 392, 170}, L""},
    {1049, K::Link, {24, 194, 392, 24}, L""},
    {1050, K::ReadOnly, {24, 228, 300, 26}, L""},
    {1060, K::ReadOnly, {24, 262, 300, 26}, L""},
    {1057, K::Button, {24, 304, 150, 32}, L"&Update Wizard"},
};

}  // namespace

// The map points at the tables above, which live as long as the program, so a caller may keep the
// reference. The tables are filled during start-up, so this must not be called from another file's
// static initialiser. A new page needs both a table and an entry here.
const std::vector<ControlLayout>& pageLayout(int templateId) {
  static const std::map<int, const std::vector<ControlLayout>*> layouts{
      {kPageDataFile, &kDataFile}, {kPagePeakPicking, &kPeakPicking},
      {kPageSearch, &kSearch},     {kPageServer, &kServer},
      {kPageUserId, &kUserId},     {kPageProteinChemistry, &kProteinChemistry},
      {kPageStopMasses, &kStopMasses}, {kPageLog, &kLog},
      {kPageAbout, &kAbout}};
  // An unknown number gives this shared empty table, so callers get a page without controls and
  // need no null check.
  static const std::vector<ControlLayout> none;
  const auto found = layouts.find(templateId);
  return found == layouts.end() ? none : *found->second;
}

}  // namespace wizard
