/*
 * Builds a whole Unimod XML document in one string: elements, then modifications, amino acids and
 * bricks. The count asked for changes only the modifications section; the other sections are fixed
 * text. Each varying value comes from the modification's index by a remainder, so a modification
 * keeps its text whatever the count. The golden test compares what is read and saved from this
 * text byte for byte, so a change here also changes its expected files.
 */
#pragma once

// A larger Unimod document for the golden cases, made at test time: `mods` modifications with
// one to three specificities each, and the elements, amino acids and bricks they use. Fixed
// text (no clock, no randomness): the same bytes on every run.

#include <cstdio>
#include <string>

namespace golden_xml {

inline std::string generatedUnimod(int mods) {
    static const char* const kSites[] = {"S", "T", "Y", "K", "C", "M", "N-term", "C-term"};
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<umod:unimod xmlns:umod=\"http://www.unimod.org/xmlns/schema/unimod_2\""
        " majorVersion=\"2\" minorVersion=\"0\">\n<umod:elements>\n"
        "<umod:elem title=\"H\" full_name=\"Hydrogen\" avge_mass=\"1.00794\" mono_mass=\"1.007825035\"/>\n"
        "<umod:elem title=\"C\" full_name=\"Carbon\" avge_mass=\"12.0107\" mono_mass=\"12\"/>\n"
        "<umod:elem title=\"O\" full_name=\"Oxygen\" avge_mass=\"15.9994\" mono_mass=\"15.99491463\"/>\n"
        "</umod:elements>\n<umod:modifications>\n";
    // Holds one formatted piece at a time. snprintf cuts off text that does not fit, so a longer
    // format may need a larger buffer.
    char line[512];
    for (int i = 0; i < mods; ++i) {
        std::snprintf(line, sizeof line, "<umod:mod title=\"Gen%d\" full_name=\"Generated %d\" username_of_poster=\"u\" record_id=\"%d\" approved=\"%d\">\n",
                      i, i, 1000 + i, i % 2);
        text += line;
        // Runs i % 3 + 1 times. For i = 5 that gives three sites, kSites[5] to kSites[7]: M,
        // N-term and C-term.
        for (int s = 0; s <= i % 3; ++s) {
            const char* site = kSites[(i + s) % 8];
            // A one-letter site has its ending null at index 1, so this read stays in range.
            const bool terminus = site[1] == '-';
            std::snprintf(line, sizeof line,
                          "  <umod:specificity hidden=\"%d\" site=\"%s\" position=\"%s\" classification=\"Chemical derivative\" spec_group=\"%d\"/>\n",
                          (i + s) % 2, terminus ? (site[0] == 'N' ? "N-term" : "C-term") : site,
                          terminus ? (site[0] == 'N' ? "Any N-term" : "Any C-term") : "Anywhere", s + 1);
            text += line;
        }
        // The masses use the same atom counts as the composition. For i = 0, H(1) C(1) O gives
        // mono_mass 29.002740 and avge_mass 29.0180.
        std::snprintf(line, sizeof line,
                      "  <umod:delta composition=\"H(%d) C(%d) O\" avge_mass=\"%.4f\" mono_mass=\"%.6f\">"
                      "<umod:element symbol=\"H\" number=\"%d\"/><umod:element symbol=\"C\" number=\"%d\"/>"
                      "<umod:element symbol=\"O\" number=\"1\"/></umod:delta>\n</umod:mod>\n",
                      1 + i % 7, 1 + i % 5, (1 + i % 7) * 1.00794 + (1 + i % 5) * 12.0107 + 15.9994,
                      (1 + i % 7) * 1.007825035 + (1 + i % 5) * 12.0 + 15.99491463, 1 + i % 7, 1 + i % 5);
        text += line;
    }
    text += "</umod:modifications>\n<umod:amino_acids>\n"
            "<umod:aa title=\"A\" three_letter=\"Ala\" full_name=\"Alanine\" avge_mass=\"71.0779\" mono_mass=\"71.037114\"/>\n"
            "</umod:amino_acids>\n<umod:mod_bricks>\n"
            "<umod:brick title=\"H\" full_name=\"Hydrogen\" avge_mass=\"1.00794\" mono_mass=\"1.007825\"/>\n"
            "</umod:mod_bricks>\n</umod:unimod>\n";
    return text;
}

}  // namespace golden_xml
