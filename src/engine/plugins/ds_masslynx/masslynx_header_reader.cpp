/*
 * Collects the descriptive items of a raw data folder from its text header. read locates the file,
 * feeds it line by line to parseLine and files each pair under a fixed item number or the
 * catch-all 8. Date and time are held back until the end, because they share one item. Nothing is
 * kept between calls.
 */
#include "masslynx_header_reader.h"

#include <dirent.h>
#include <strings.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "pal/app_error.h"
#include "pal/str_util.h"
#include "pal/utf8_lenient.h"

namespace raxoeng {
namespace {

const char* const kSource = "masslynx_intf";
const char* const kHeaderFile = "_header.txt";
constexpr int32_t kLine = 466;

struct ItemKey {
    const char* name;
    int32_t item;
};

// Keys match exactly, including case. Number 3 is absent because read builds that item from two
// lines.
const ItemKey kItems[] = {
    {"Sample Description", 0}, {"SampleID", 1}, {"Conditions", 2}, {"User Name", 4},
    {"Version", 5},            {"Instrument", 6},
};

[[noreturn]] void fail() {
    throw PAL::AppError(static_cast<int32_t>(0x80040816), PAL::Message(0xC8020016).arg(L""), kLine, kSource);
}

// The folder's file of that name in any case (the first by sorted name); the plain path
// when the folder has none.
std::string findNoCase(const std::string& folder, const char* name) {
    std::vector<std::string> matches;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (::strcasecmp(entry->d_name, name) == 0) matches.emplace_back(entry->d_name);
        ::closedir(dir);
    }
    // readdir gives no fixed order, so sorting makes the choice repeatable when several spellings
    // exist: "_HEADER.TXT" comes before "_header.txt".
    std::sort(matches.begin(), matches.end());
    return folder + "/" + (matches.empty() ? std::string(name) : matches.front());
}

std::wstring widen(const std::string& text) { return PAL::utf8ToWideLenient(text); }

}  // namespace

bool MassLynxHeaderReader::parseLine(const std::string& rawLine, std::string& key, std::string& value) {
    const std::string line = PAL::trim(rawLine);
    if (line.size() < 4 || line.compare(0, 3, "$$ ") != 0) return false;
    // The first colon ends the key, so "$$ Acquired Time: 10:15:00" splits at position 16 into
    // "Acquired Time" and "10:15:00".
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    key = line.substr(3, colon - 3);
    std::size_t start = colon + 1;
    if (start < line.size() && line[start] == ' ') ++start;
    value = line.substr(start);
    return true;
}

HeaderInfo MassLynxHeaderReader::read(const std::string& folder) {
    std::ifstream file(findNoCase(folder, kHeaderFile), std::ios::in | std::ios::binary);
    if (!file.is_open()) fail();
    HeaderInfo header;
    std::string date;
    std::string time;
    std::string line;
    while (std::getline(file, line)) {
        std::string key;
        std::string value;
        if (!parseLine(line, key, value)) continue;
        if (key == "Acquired Date") {
            date = value;
            continue;
        }
        if (key == "Acquired Time") {
            time = value;
            continue;
        }
        const auto known = std::find_if(std::begin(kItems), std::end(kItems),
                                        [&key](const ItemKey& item) { return key == item.name; });
        if (known != std::end(kItems))
            header.emplace(known->item, widen(value));
        else
            header.emplace(8, widen(key + "|" + value));
    }
    // getline also stops at the normal end of the file; only bad() tells a real read error from
    // that.
    if (file.bad()) fail();
    // Added even when both lines were missing; the item is then a single blank.
    header.emplace(3, widen(date + " " + time));
    return header;
}

}  // namespace raxoeng
