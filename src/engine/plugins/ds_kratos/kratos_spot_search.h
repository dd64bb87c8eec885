#pragma once
// AximaSpotSearch: finds the MS/MS runs of an LC spot. They lie in the spot plate's folder and
// their names are the spot text (with every ":" replaced by "-"), a hyphen, any text and
// "-0001.run" or "-0001.run.gz", as the pattern <folder><spot>-*-0001.run* says.
//
// The spot text comes from a data file, so it is only ever matched against names that the
// folder listing gives: a text holding "/", "\", ".." or a zero character is refused with
// AppError 0x80040871, and pattern characters in it ("*", "?", "[", "\") match only
// themselves. Names are matched case by case as they are on disk; the listing is sorted by
// name, and a run present both plain and compressed is listed once.

#include <string>
#include <vector>

namespace raxoeng {

class AximaSpotSearch {
public:
    // The spot text as it enters the pattern: ":" replaced by "-"; refused as above.
    // dataPath names the file the text came from (for the error).
    static std::wstring patternPart(const std::wstring& spotText, const std::wstring& dataPath);
    // The pattern text for a folder (ending in "/" or empty) and a spot text.
    static std::wstring patternText(const std::wstring& folder, const std::wstring& spotText,
                                    const std::wstring& dataPath);
    // Base paths (folder + name without ".run.gz" or ".run") of the MS/MS runs of the spot.
    static std::vector<std::wstring> findRuns(const std::wstring& folder, const std::wstring& spotText,
                                              const std::wstring& dataPath);
    // Escapes the fnmatch pattern characters of a literal text.
    static std::string escapeLiteral(const std::string& text);
};

}  // namespace raxoeng
