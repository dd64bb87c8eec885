#pragma once

#include <string>

namespace ZDAL::AIDA {

// READ format ids.
enum ReadFormatId {
  kFormatUnknown = -1,
  kFormatXmass = 1,
  kFormatBaf = 16,
  kFormatYep = 256,
  kFormatMsfOrScs = 257,
  kFormatSer = 258,
  kFormatMs = 259,
  kFormatMmd = 260,
  kFormatCdf = 261,
  kFormatRaw = 262,
  kFormatCsv = 0x100000,
};

// The format id of a bare file name, compared without regard to case: "ANALYSIS.BAF" 16,
// "ANALYSIS.YEP" 256, "FID" and "1R" 1, else by extension of at most 3 characters.
int FormatIdFromFileName(const std::string& name);
// The format id of a file or directory path. Replaces `path` by its normal form, and for a
// directory that directly holds a recognised file, by that file's path.
int FormatIdFromPath(std::string& path);

}  // namespace ZDAL::AIDA
