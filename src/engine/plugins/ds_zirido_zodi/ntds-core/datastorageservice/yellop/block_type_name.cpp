/*
 * Turns raw container data into readable or structured form: block type numbers into names, bytes
 * into formatted text, and a block's leading bytes into a header. The names sit in a table of runs
 * of consecutive type numbers, which the name lookup walks in order. The three functions share no
 * changing state.
 */
#include <array>
#include <cstdio>
#include <vector>

#include "ntds-core/datastorageservice/yellop/yellop_format.h"

namespace Yellop {

namespace {

// The name at index i belongs to type first + i, so in the run at 0x110 index 3 names type 0x113.
// Inserting a name in the middle renumbers the ones after it.
struct NameRun {
  uint32_t first;
  std::vector<const char*> names;
};

const std::array<NameRun, 9>& nameRuns()
{
  // Built on the first call and kept for the life of the process; the language makes that first
  // initialisation thread-safe.
  static const std::array<NameRun, 9> runs = {{
      {1, {"DATABLOCK_CONTENTS", "DATABLOCK_FREE", "DATABLOCK_MISC", "DATABLOCK_SCRATCH", "DATABLOCK_COMMENT"}},
      {0x10, {"DATABLOCK_OLD_LINESPEC", "DATABLOCK_OLD_SCANSPEC", "DATABLOCK_OLD_MSCALTABLE", "DATABLOCK_OLD_MSMSCALTABLE",
              "DATABLOCK_OLD_VARARRAYS", "DATABLOCK_OLD_VARVALUES", "DATABLOCK_OLD_GLOBALDATA", "DATABLOCK_OLD_VARTABLE",
              "DATABLOCK_OLD_STARTMEASUREMENT", "DATABLOCK_OLD_STOPMEASUREMENT"}},
      {0x20, {"DATABLOCK_OLD_LINESPECQUICK", "DATABLOCK_OLD_SCANSPECQUICK", "DATABLOCK_OLD_LINESPECQUICKCOLLECTION",
              "DATABLOCK_OLD_SCANSPECQUICKCOLLECTION"}},
      {0x30, {"DATABLOCK_RESULTFILE"}},
      {0x101, {"DATABLOCK_DS_LS_USER", "DATABLOCK_DS_USER_CLASS", "DATABLOCK_DS_USER_CLASS_RIGHT", "DATABLOCK_DS_USER_RIGHT",
               "DATABLOCK_DS_ICON", "DATABLOCK_DS_ANALYSIS", "DATABLOCK_DS_ANALYSIS_TYPE", "DATABLOCK_DS_RESULT",
               "DATABLOCK_DS_ANALYSIS_EXTENSION"}},
      {0x110, {"DATABLOCK_DS_TASK", "DATABLOCK_DS_TASK_CLASS", "DATABLOCK_DS_BATCH", "DATABLOCK_DS_INSTRUMENT",
               "DATABLOCK_DS_INSTRUMENT_CLASS", "DATABLOCK_DS_COMPONENT", "DATABLOCK_DS_COMPONENT_CLASS", "DATABLOCK_DS_PART",
               "DATABLOCK_DS_PART_CLASS", "DATABLOCK_DS_METHOD"}},
      {0x120, {"DATABLOCK_DS_METHOD_CLASS", "DATABLOCK_DS_MODULE", "DATABLOCK_DS_MODULE_CLASS", "DATABLOCK_DS_METHOD_ITEM",
               "DATABLOCK_DS_METHOD_ITEM_CLASS", "DATABLOCK_DS_SAMPLE", "DATABLOCK_DS_SAMPLE_FORM", "DATABLOCK_DS_SAMPLE_ITEM",
               "DATABLOCK_DS_SAMPLE_ITEM_CLASS", "DATABLOCK_DS_SAMPLE_VALUE"}},
      {0x130, {"DATABLOCK_DS_SEQUENCE", "DATABLOCK_DS_SEQUENCE_STATEMENT", "DATABLOCK_DS_SEQUENCE_SAMPLE",
               "DATABLOCK_DS_SAMPLE_TRAY", "DATABLOCK_DS_SAMPLE_POSITION", "DATABLOCK_DS_UNIQUE_ID",
               "DATABLOCK_DS_REGISTRATION", "DATABLOCK_DS_SAMPLE_TRAY_CLASS", "DATABLOCK_DS_RESULT_CLASS",
               "DATABLOCK_DS_ANALYSIS_DATA_CLASS", "DATABLOCK_DS_ANALYSIS_DATA", "DATABLOCK_ANALYSIS_DATA_DATA",
               "DATABLOCK_ANALYSIS_DATA_SUMMARY", "DATABLOCK_ANALYSIS_DATA_SUMMARY_COLLECTION"}},
      {kTypeNone, {"DATABLOCK_NONE"}},
  }};
  return runs;
}

}  // namespace

std::string BlockTypeName(uint32_t type)
{
  for (const NameRun& run : nameRuns()) {
    // The lower bound is tested first because the subtraction is unsigned and would wrap for a
    // smaller type. Type 6 has offset 5 in the first run, which holds five names, so that run
    // passes it by.
    if (type < run.first || type - run.first >= run.names.size()) continue;
    return *(run.names.begin() + (type - run.first));
  }
  // The number appears in decimal although the table is written in hex: 0x40 would read as 64.
  return "UNKNOWN (" + std::to_string(type) + ")";
}

std::string BytesText(const uint8_t* bytes, size_t count, const char* format)
{
  std::string text;
  char piece[16];
  for (size_t i = 0; i < count; ++i) {
    // The format must consume exactly one unsigned int. A piece longer than 15 characters is cut,
    // since the buffer also holds the terminator.
    std::snprintf(piece, sizeof piece, format, static_cast<unsigned>(bytes[i]));
    text += piece;
  }
  return text;
}

// The caller must supply at least 28 + 4 * kKeyCount bytes. Seven words fill bytes 0 to 27 and the
// keys follow, so key index 1 is loaded from offset 32.
BlockHeader BlockHeader::Parse(const uint8_t* bytes)
{
  BlockHeader header;
  header.magic = LoadU32(bytes);
  header.payloadLength = LoadU32(bytes + 4);
  header.paddingLength = LoadU32(bytes + 8);
  header.type = LoadU32(bytes + 12);
  header.id = LoadU32(bytes + 16);
  header.attributes = LoadU32(bytes + 20);
  header.presence = LoadU32(bytes + 24);
  for (uint32_t k = 0; k < kKeyCount; ++k) header.keys[k] = LoadU32(bytes + 28 + 4 * k);
  return header;
}

}  // namespace Yellop
