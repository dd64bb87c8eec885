#pragma once
// Reads the header items of a MassLynx raw data folder from its "_header.txt" (the name is
// matched without regard to case). Lines of the form "$$ key: value" give the items:
// "Sample Description" (key 0), "SampleID" (1), "Conditions" (2), "Acquired Date" and
// "Acquired Time" (3, as date, one blank, time), "User Name" (4), "Version" (5),
// "Instrument" (6); every other key becomes an item 8 "key|value". The value is the text
// after the ":" without the one blank that usually follows it.
//
// A file that cannot be opened or read is AppError 0x80040816 / 0xC8020016 with an empty
// argument.

#include <string>

#include "ds/types.h"

namespace raxoeng {

class MassLynxHeaderReader {
public:
    // `folder` is the raw data folder as UTF-8 (narrow) text.
    static HeaderInfo read(const std::string& folder);

    // Splits one header line into key and value; false when the line holds no item.
    static bool parseLine(const std::string& line, std::string& key, std::string& value);
};

}  // namespace raxoeng
