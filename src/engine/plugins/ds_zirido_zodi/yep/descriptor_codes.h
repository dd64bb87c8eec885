#pragma once

// The polarity and scan-mode codes of a spectrum's descriptor values (elements 2 and 3 of
// its header's second list). A value is truncated toward zero to a code, after adding 0.5
// where asked; a code outside its range, or a value that is no number, gives 255.

namespace ZDAL::AIDA::YEP {

constexpr int kUnknownDescriptorCode = 255;

// 0 or 1.
int PolarityCode(double value, bool addHalf);
// 0 to 3; 0.5 is always added.
int ScanModeCode(double value);

}  // namespace ZDAL::AIDA::YEP
