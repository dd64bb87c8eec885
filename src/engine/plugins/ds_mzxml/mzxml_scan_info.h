#pragma once
// What the mzXML reader takes from the start of one scan element.

namespace raxoeng {

struct MzXmlScanInfo {
    int msLevel = 0;
    int polarity = -1;           // -1 not read, 0 "+", 1 "-"
    double retentionTime = 0.0;  // seconds
    double precursorMz = 0.0;
    int precursorCharge = 0;
    double totalIonCurrent = 0.0;
    // False when the msLevel attribute is missing or an attribute is written in a form the
    // reader cannot read (single quotes, blanks around '='): the file is not in the format.
    bool wellFormed = true;
};

}  // namespace raxoeng
