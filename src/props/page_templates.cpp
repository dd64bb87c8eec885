/*
 * Holds the layouts of the four option pages as constant tables and finds one by its dialog
 * number. After the number, size and font, a table lists its controls as id, kind, x, y, width,
 * height and text. The ids have to agree with the Control enums of the page classes, since the
 * pages reach their controls by number alone. An id changed in one place has to be changed in the
 * other.
 */
#include "page_templates.h"

namespace raxoprops {

namespace {

using atlu::ControlKind;
using atlu::DialogTemplate;

// Given to the labels and group boxes, which the pages do not address. The edits, lists, up-downs
// and check boxes below all carry a real id.
constexpr int kNone = DialogTemplate::kNoId;
// In all four layouts the group boxes end 10 units short of this size: at the right 398 of 408, at
// the bottom 184 of 194. A taller or wider box has to keep within that.
constexpr int kWidth = 408;
constexpr int kHeight = 194;
// Dialog units are measured by the font, so another face or point size rescales every position and
// width in the tables.
const wchar_t* const kFont = L"MS Shell Dlg";
constexpr int kPoints = 8;

// A label sits 2 units lower than the edit or list beside it, for example 20 against 18, which
// lines up their text. The up-down 1006 starts at 142, exactly where its edit ends (102 + 40). The
// group box without a title fills the right half, which has no controls on this page.
const DialogTemplate kMs{
    102, kWidth, kHeight, kFont, kPoints,
    {
        {kNone, ControlKind::GroupBox, 8, 8, 144, 46, L"Un-centroiding"},
        {kNone, ControlKind::Label, 16, 20, 63, 11, L"Peak half width"},
        {1000, ControlKind::Edit, 102, 18, 40, 12, L""},
        {kNone, ControlKind::Label, 16, 37, 60, 8, L"Data points per Da"},
        {1001, ControlKind::Edit, 102, 35, 40, 12, L""},
        {kNone, ControlKind::GroupBox, 8, 56, 144, 30, L"Re-gridding"},
        {kNone, ControlKind::Label, 16, 69, 62, 8, L"Data points per Da"},
        {1002, ControlKind::Edit, 102, 67, 40, 12, L""},
        {kNone, ControlKind::GroupBox, 8, 88, 144, 30, L"Aggregation"},
        {kNone, ControlKind::Label, 16, 101, 25, 8, L"Method"},
        {1003, ControlKind::SortedDropDownList, 76, 99, 66, 48, L""},
        {kNone, ControlKind::GroupBox, 8, 120, 144, 64, L"Peaks"},
        {kNone, ControlKind::Label, 16, 133, 57, 9, L"Minimum number"},
        {1004, ControlKind::Edit, 102, 131, 40, 12, L""},
        {kNone, ControlKind::Label, 16, 150, 54, 8, L"Maximum charge"},
        {1005, ControlKind::DigitsEdit, 102, 148, 40, 12, L""},
        {1006, ControlKind::UpDown, 142, 147, 10, 14, L""},
        {kNone, ControlKind::GroupBox, 158, 8, 240, 176, L""},
    }};

// The left column repeats the MS layout at the same positions with ids 7 higher, 1000 becoming
// 1007 and 1006 becoming 1013, and adds the check box 1014 below. A move in one table therefore
// needs the same move in the other if the pages are to look alike. The heights of the three
// charge-source lists include the opened part, which is why the first (18 + 62 = 80) reaches past
// the rows beneath it. They shrink from 62 to 51 to 37, as later lists have fewer sources left to
// offer.
const DialogTemplate kMsms{
    103, kWidth, kHeight, kFont, kPoints,
    {
        {kNone, ControlKind::GroupBox, 8, 8, 144, 46, L"Un-centroiding"},
        {kNone, ControlKind::Label, 16, 20, 63, 11, L"Peak half width"},
        {1007, ControlKind::Edit, 102, 18, 40, 12, L""},
        {kNone, ControlKind::Label, 16, 37, 60, 8, L"Data points per Da"},
        {1008, ControlKind::Edit, 102, 35, 40, 12, L""},
        {kNone, ControlKind::GroupBox, 8, 56, 144, 30, L"Re-gridding"},
        {kNone, ControlKind::Label, 16, 69, 62, 8, L"Data points per Da"},
        {1009, ControlKind::Edit, 102, 67, 40, 12, L""},
        {kNone, ControlKind::GroupBox, 8, 88, 144, 30, L"Aggregation"},
        {kNone, ControlKind::Label, 16, 101, 25, 8, L"Method"},
        {1010, ControlKind::SortedDropDownList, 76, 99, 66, 48, L""},
        {kNone, ControlKind::GroupBox, 8, 120, 144, 64, L"Peaks"},
        {kNone, ControlKind::Label, 16, 133, 57, 9, L"Minimum number"},
        {1011, ControlKind::Edit, 102, 131, 40, 12, L""},
        {kNone, ControlKind::Label, 16, 150, 54, 8, L"Maximum charge"},
        {1012, ControlKind::DigitsEdit, 102, 148, 40, 12, L""},
        {1013, ControlKind::UpDown, 142, 147, 10, 14, L""},
        {1014, ControlKind::CheckBox, 16, 165, 124, 10, L"Use precursor charge as maximum"},
        {kNone, ControlKind::GroupBox, 158, 8, 240, 94, L"Precursor Charge"},
        {kNone, ControlKind::Label, 166, 20, 34, 8, L"1st choice"},
        {1015, ControlKind::DropDownList, 210, 18, 178, 62, L""},
        {kNone, ControlKind::Label, 166, 34, 36, 8, L"2nd choice"},
        {1016, ControlKind::DropDownList, 210, 32, 178, 51, L""},
        {kNone, ControlKind::Label, 166, 48, 34, 8, L"3rd choice"},
        {1017, ControlKind::SortedDropDownList, 210, 46, 178, 37, L""},
        {kNone, ControlKind::Label, 166, 67, 76, 10, L"Default charge range"},
        {1018, ControlKind::DigitsEdit, 244, 65, 35, 12, L""},
        {1019, ControlKind::UpDown, 356, 65, 11, 14, L""},
        {kNone, ControlKind::CentredLabel, 284, 67, 16, 10, L"to"},
        {1020, ControlKind::DigitsEdit, 306, 65, 35, 12, L""},
        {1021, ControlKind::UpDown, 370, 65, 11, 14, L""},
        {1022, ControlKind::CheckBox, 166, 84, 118, 10, L"Ignore singly charged precursors"},
        {kNone, ControlKind::GroupBox, 158, 104, 240, 80, L"Precursor Selection"},
        {kNone, ControlKind::Label, 166, 117, 100, 8, L"Search within m/z tolerance of"},
        {1023, ControlKind::Edit, 270, 115, 41, 12, L""},
        {kNone, ControlKind::Label, 318, 117, 10, 8, L"Da"},
        {1024, ControlKind::CheckBox, 166, 134, 176, 10, L"Re-determine precursor m/z value when possible"},
    }};

// All number fields here are plain edits, not digit edits, because most of them take decimals; the
// iteration count, read as a whole number, uses the same kind. Text that is no number can
// therefore be typed and comes to light when the page reads it. Rows are 16 units apart, so a new
// field fits at the next step. The check boxes carry their own text and need no label.
const DialogTemplate kPeakSelection{
    104, kWidth, kHeight, kFont, kPoints,
    {
        {kNone, ControlKind::GroupBox, 8, 8, 192, 78, L"Filtering"},
        {kNone, ControlKind::Label, 16, 20, 91, 8, L"Correlation threshold (Rho)"},
        {1030, ControlKind::Edit, 150, 18, 40, 12, L""},
        {kNone, ControlKind::Label, 16, 36, 98, 8, L"Minimum signal to noise (S/N)"},
        {1031, ControlKind::Edit, 150, 34, 40, 12, L""},
        {kNone, ControlKind::Label, 16, 52, 60, 8, L"Minimum peak m/z"},
        {1032, ControlKind::Edit, 150, 50, 40, 12, L""},
        {kNone, ControlKind::Label, 16, 68, 62, 8, L"Maximum peak m/z"},
        {1033, ControlKind::Edit, 150, 66, 40, 12, L""},
        {kNone, ControlKind::GroupBox, 8, 88, 192, 96, L"Peak Profile"},
        {kNone, ControlKind::Label, 16, 101, 88, 8, L"Minimum peak width (Da)"},
        {1034, ControlKind::Edit, 150, 99, 40, 12, L""},
        {kNone, ControlKind::Label, 16, 117, 91, 8, L"Expected peak width (Da)"},
        {1035, ControlKind::Edit, 150, 115, 40, 12, L""},
        {kNone, ControlKind::Label, 16, 133, 91, 8, L"Maximum peak width (Da)"},
        {1036, ControlKind::Edit, 150, 131, 40, 12, L""},
        {1037, ControlKind::CheckBox, 16, 148, 86, 10, L"Reject width outliers"},
        {kNone, ControlKind::GroupBox, 206, 8, 192, 176, L"General"},
        {kNone, ControlKind::Label, 214, 20, 117, 8, L"Maximum peak iterations per scan"},
        {1038, ControlKind::Edit, 348, 18, 40, 12, L""},
        {1039, ControlKind::CheckBox, 214, 35, 96, 10, L"Apply baseline correction"},
    }};

// The ids 1025 to 1029 fill the gap between the MS/MS page, which ends at 1024, and the peak page,
// which starts at 1030, so no id occurs in two tables. In both columns the edits end 10 units
// inside their box: 150 + 40 = 190 of 200 on the left, 348 + 40 = 388 of 398 on the right.
const DialogTemplate kTimeDomain{
    105, kWidth, kHeight, kFont, kPoints,
    {
        {kNone, ControlKind::GroupBox, 8, 8, 192, 176, L"Group Assignment"},
        {kNone, ControlKind::Label, 16, 20, 99, 8, L"Minimum precursor mass (Mr) "},
        {1025, ControlKind::Edit, 150, 18, 40, 12, L""},
        {kNone, ControlKind::Label, 16, 36, 101, 8, L"Maximum precursor mass (Mr)"},
        {1026, ControlKind::Edit, 150, 34, 40, 12, L""},
        {kNone, ControlKind::Label, 16, 52, 84, 8, L"Precursor m/z tolerance"},
        {1027, ControlKind::Edit, 150, 50, 40, 12, L""},
        {kNone, ControlKind::Label, 16, 68, 115, 8, L"Maximum intermediate scan count"},
        {1028, ControlKind::Edit, 150, 66, 40, 12, L""},
        {kNone, ControlKind::GroupBox, 206, 8, 192, 176, L"Group Filtering"},
        {kNone, ControlKind::Label, 214, 20, 88, 8, L"Minimum number of scans"},
        {1029, ControlKind::Edit, 348, 18, 40, 12, L""},
    }};

}  // namespace

// The result points to one of the constants above, so it stays valid as long as the module is
// loaded and must not be freed.
const atlu::DialogTemplate* pageTemplate(int dialogId) {
  // A further layout has to be added to this list too, or its number is not found. Number 104
  // passes over two tables and returns the third; 106 matches none and gives null.
  for (const DialogTemplate* t : {&kMs, &kMsms, &kPeakSelection, &kTimeDomain}) {
    if (t->id == dialogId) return t;
  }
  return nullptr;
}

}  // namespace raxoprops
