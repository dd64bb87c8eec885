/*
 * Maps the WIFF reader's result codes to the English texts that AnalystIntf puts into its open and
 * read errors. Two of the texts build in the subject and the rest ignore it; a code without a case
 * of its own, kOk included, gives "Unknown error".
 */
#include "analyst_error_text.h"

#include "wiff_codes.h"

namespace raxoeng {

std::wstring analystErrorText(int32_t code, const std::wstring& subject) {
    switch (code) {
    case wiff::kNotAnalystFile: return L"Not an Analyst File";
    case wiff::kNotWiffFile: return L"Not a wiff file";
    case wiff::kNoMassSpecData: return L"No massspec data";
    case wiff::kUnknownScanFile: return L"Can't read .scan file (unknown format)";
    case wiff::kNoScanFile: return L"No .scan file found";
    case wiff::kScanReadError: return L"Error reading scan data";
    case wiff::kUnsupportedScanFormat: return L"Unsupported Scan format";
    case wiff::kMrmMethod: return L"The method " + subject + L" acquires MRM transitions: the sample holds no spectra";
    case wiff::kFileNotFound: return L"The file does not exist";
    case wiff::kScanFileGiven:
        return L"This is the scan file of the WIFF file " + subject + L"; open the WIFF file instead";
    default: return L"Unknown error";
    }
}

}  // namespace raxoeng
