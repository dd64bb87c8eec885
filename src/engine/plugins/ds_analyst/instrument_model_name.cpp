/*
 * Looks a model code up in one switch, with names kept exactly as spelled here, and covers
 * unlisted codes in the default case.
 */
#include "instrument_model_name.h"

namespace raxoeng {

// The signed 64-bit parameter holds any unsigned 32-bit code without turning it negative.
std::wstring instrumentModelName(int64_t code) {
    switch (code) {
    case 1: return L"API 100";
    case 2: return L"API 100 LC";
    case 3: return L"API 150 MCA";
    case 4: return L"API 150 EX";
    case 5: return L"API 165";
    case 6: return L"API 300";
    case 7: return L"API 350";
    case 8: return L"API 365";
    case 9: return L"API 2000";
    case 10: return L"API 3000";
    case 11: return L"API 4000";
    case 12: return L"Generic Single Quad";
    case 13: return L"QTrap";
    case 14: return L"4000 Q TRAP";
    case 15: return L"Triassic2000__";
    case 16: return L"TriassicQTrap__";
    case 1001: return L"ELAN 6000";
    case 2001: return L"QStar";
    case 2002: return L"API QStar Pulsar";
    case 2003: return L"API QStar Pulsar i";
    case 2004: return L"QSTAR XL System";
    case 2005: return L"QSTAR Elite System";
    // Code 17 is not listed and gives "17".
    default: return code > 0 ? std::to_wstring(code) : std::wstring();
    }
}

}  // namespace raxoeng
