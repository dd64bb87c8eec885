/*
 * Finds the runs in a folder that belong to one spot. findRuns builds a file name pattern from the
 * spot's text, lists the folder and returns the base paths of the matching runs in listing order.
 * patternText gives the same pattern unescaped, and both go through patternPart, which checks the
 * text before it becomes part of a path.
 */
#include "kratos_spot_search.h"

#include <fnmatch.h>

#include <algorithm>
#include <set>

#include "axima_error.h"
#include "pal/file_name_match.h"
#include "pal/utf8_lenient.h"

namespace raxoeng {
namespace {

const char* const kSource = "kratos_spot_search";
const char kRunTail[] = "-*-0001.run*";

// The strict comparison rejects a name that is nothing but the tail, so a base name is never
// empty.
bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() > tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::wstring AximaSpotSearch::patternPart(const std::wstring& spotText, const std::wstring& dataPath) {
    // The explicit length 3 keeps the zero character in the set; without it the literal would end
    // there.
    const bool unusable = spotText.find_first_of(std::wstring(L"/\\\0", 3)) != std::wstring::npos ||
                          spotText.find(L"..") != std::wstring::npos;
    if (unusable) throwAximaUnusableText(spotText, dataPath, 40, kSource);
    std::wstring part = spotText;
    // A text such as "A1-10:20:30" becomes "A1-10-20-30".
    std::replace(part.begin(), part.end(), L':', L'-');
    return part;
}

std::wstring AximaSpotSearch::patternText(const std::wstring& folder, const std::wstring& spotText,
                                          const std::wstring& dataPath) {
    return folder + patternPart(spotText, dataPath) + PAL::utf8ToWideLenient(kRunTail);
}

// Makes fnmatch take these characters literally: "S[1]" becomes "S\[1\]" and no longer matches
// "S1".
std::string AximaSpotSearch::escapeLiteral(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') escaped.push_back('\\');
        escaped.push_back(c);
    }
    return escaped;
}

std::vector<std::wstring> AximaSpotSearch::findRuns(const std::wstring& folder, const std::wstring& spotText,
                                                    const std::wstring& dataPath) {
    // The folder may end inside a name (a base path without a folder); only the part after the
    // last "/" is matched against names, the rest names the folder to list.
    const std::string literal = PAL::fileNameToBytes(folder + patternPart(spotText, dataPath));
    const std::size_t slash = literal.rfind('/');
    const std::string listed = slash == std::string::npos ? std::string() : literal.substr(0, slash + 1);
    const std::string namePrefix = slash == std::string::npos ? literal : literal.substr(slash + 1);
    // The tail is added after escaping, so its stars remain wildcards.
    const std::string pattern = escapeLiteral(namePrefix) + kRunTail;

    std::set<std::string> seen;
    std::vector<std::wstring> runs;
    for (const std::string& name : PAL::sortedFolderNames(listed.empty() ? "." : listed)) {
        if (::fnmatch(pattern.c_str(), name.c_str(), 0) != 0) continue;
        std::string base;
        // The pattern's last star also admits names like "x.run.bak", which are dropped here.
        if (endsWith(name, ".run.gz"))
            base = name.substr(0, name.size() - 7);
        else if (endsWith(name, ".run"))
            base = name.substr(0, name.size() - 4);
        else
            continue;
        // A run present both plain and compressed gives the same base twice and is returned once.
        if (!seen.insert(base).second) continue;
        runs.push_back(PAL::fileNameToWide(listed + base));
    }
    return runs;
}

}  // namespace raxoeng
