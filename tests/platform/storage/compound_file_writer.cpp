/*
 * Turns a tree of nodes into the complete bytes of a compound file held in memory. Layout flattens
 * the tree into directory entries; writeCompoundFile then sizes the tables, hands out sector
 * numbers, links them in the FAT and only then writes header, tables and data at offsets derived
 * from those numbers. The order matters, because an entry gets its start sector during the
 * assignment and must have it before it is written. The WrittenFile accessors use the same
 * little-endian helpers and sector arithmetic to change single fields afterwards.
 */
#include "compound_file_writer.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace storage_test {
namespace {

// Has the same value as kFree but is used for directory links, while kFree marks unused FAT, DIFAT
// and mini FAT slots.
constexpr uint32_t kNoStream = 0xFFFFFFFF;
constexpr uint32_t kEnd = 0xFFFFFFFE;
constexpr uint32_t kFree = 0xFFFFFFFF;
constexpr uint32_t kFatMark = 0xFFFFFFFD;
constexpr uint32_t kDifatMark = 0xFFFFFFFC;
// A stream of exactly 4096 bytes already takes regular sectors; 4095 bytes still go to the mini
// stream.
constexpr uint64_t kCutoff = 4096;
constexpr uint32_t kMini = 64;

// The defaults describe an unused directory slot: type 0, no links, no sectors. Used entries have
// type 1 for a storage, 2 for a stream and 5 for the root.
struct FlatEntry {
  std::wstring name;
  std::wstring path;
  uint8_t type = 0;
  uint32_t left = kNoStream;
  uint32_t right = kNoStream;
  uint32_t child = kNoStream;
  uint32_t start = kEnd;
  uint64_t size = 0;
  // Borrowed from the caller's Node tree, which must stay alive and unchanged until the stream
  // bytes are copied.
  const std::string* data = nullptr;
};

wchar_t upcaseAscii(wchar_t c) {
  return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c;
}

// Rounds up, so 1000 bytes in 64-byte units give 16, and zero gives zero. The divisor must not be
// zero.
uint64_t ceilDiv(uint64_t a, uint64_t b) {
  return (a + b - 1) / b;
}

class Layout {
 public:
  std::vector<FlatEntry> entries;

  // Works on the half-open range [lo, hi) and makes its middle element the subtree's root. For
  // three names the second becomes the root, with the first on its left and the third on its
  // right.
  uint32_t buildTree(const std::vector<uint32_t>& sorted, size_t lo, size_t hi) {
    if (lo >= hi) {
      return kNoStream;
    }
    const size_t mid = lo + (hi - lo) / 2;
    const uint32_t index = sorted[mid];
    entries[index].left = buildTree(sorted, lo, mid);
    entries[index].right = buildTree(sorted, mid + 1, hi);
    return index;
  }

  // Appends all direct children before descending, so siblings get consecutive indices. The
  // storage's own entry must exist already, because its child link is set here.
  void flatten(const Node& storage, uint32_t storageIndex, const std::wstring& prefix) {
    std::vector<uint32_t> indices;
    for (const Node& child : storage.children) {
      FlatEntry entry;
      entry.name = child.name;
      entry.path = prefix + child.name;
      entry.type = child.isStorage ? 1 : 2;
      entry.size = child.isStorage ? 0 : child.data.size();
      entry.data = child.isStorage ? nullptr : &child.data;
      indices.push_back(static_cast<uint32_t>(entries.size()));
      entries.push_back(entry);
    }
    // Sorting works on a copy because the loop below needs indices[i] to still match
    // storage.children[i].
    std::vector<uint32_t> sorted = indices;
    std::sort(sorted.begin(), sorted.end(),
              [this](uint32_t a, uint32_t b) { return compoundNameLess(entries[a].name, entries[b].name); });
    entries[storageIndex].child = buildTree(sorted, 0, sorted.size());
    for (size_t i = 0; i < storage.children.size(); ++i) {
      if (storage.children[i].isStorage) {
        flatten(storage.children[i], indices[i], prefix + storage.children[i].name + L"/");
      }
    }
  }
};

// The checked at() makes an offset beyond the buffer throw std::out_of_range instead of writing
// past its end.
void putLe16(std::vector<uint8_t>& bytes, uint64_t offset, uint16_t value) {
  bytes.at(offset) = static_cast<uint8_t>(value);
  bytes.at(offset + 1) = static_cast<uint8_t>(value >> 8);
}

void putLe32(std::vector<uint8_t>& bytes, uint64_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    bytes.at(offset + i) = static_cast<uint8_t>(value >> (8 * i));
  }
}

void putLe64(std::vector<uint8_t>& bytes, uint64_t offset, uint64_t value) {
  putLe32(bytes, offset, static_cast<uint32_t>(value));
  putLe32(bytes, offset + 4, static_cast<uint32_t>(value >> 32));
}

void writeEntry(std::vector<uint8_t>& bytes, uint64_t offset, const FlatEntry& entry) {
  // The name field has 64 bytes; stopping at 31 units keeps the last two zero as the terminator.
  for (size_t i = 0; i < entry.name.size() && i < 31; ++i) {
    putLe16(bytes, offset + 2 * i, static_cast<uint16_t>(entry.name[i]));
  }
  // The length is in bytes and counts the terminator: "Root Entry" has 10 characters and gives 22.
  // An unused entry gets 0.
  putLe16(bytes, offset + 64, entry.type == 0 ? 0 : static_cast<uint16_t>((entry.name.size() + 1) * 2));
  bytes.at(offset + 66) = entry.type;
  bytes.at(offset + 67) = 1;  // black
  putLe32(bytes, offset + 68, entry.left);
  putLe32(bytes, offset + 72, entry.right);
  putLe32(bytes, offset + 76, entry.child);
  putLe32(bytes, offset + 116, entry.start);
  putLe64(bytes, offset + 120, entry.size);
}

}  // namespace

Node Node::stream(std::wstring name, std::string data) {
  Node node;
  node.name = std::move(name);
  node.data = std::move(data);
  return node;
}

Node Node::storage(std::wstring name, std::vector<Node> children) {
  Node node;
  node.name = std::move(name);
  node.isStorage = true;
  node.children = std::move(children);
  return node;
}

// Only a to z are folded. Names that differ just in ASCII case compare as equal, false both ways,
// which keeps this a valid ordering for std::sort.
bool compoundNameLess(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) {
    return a.size() < b.size();
  }
  for (size_t i = 0; i < a.size(); ++i) {
    const wchar_t ua = upcaseAscii(a[i]);
    const wchar_t ub = upcaseAscii(b[i]);
    if (ua != ub) {
      return ua < ub;
    }
  }
  return false;
}

void WrittenFile::setLe16(uint64_t offset, uint16_t value) { putLe16(bytes, offset, value); }
void WrittenFile::setLe32(uint64_t offset, uint32_t value) { putLe32(bytes, offset, value); }
void WrittenFile::setLe64(uint64_t offset, uint64_t value) { putLe64(bytes, offset, value); }

uint32_t WrittenFile::fatEntry(uint32_t sector) const {
  const uint32_t perSector = (1u << sectorShift) / 4;
  // With 512-byte sectors, sector 200 is found in the second FAT sector (200 / 128 = 1) at slot
  // 72. A number beyond the FAT makes at() throw.
  const uint64_t offset = sectorOffset(fatSectors.at(sector / perSector)) + 4 * (sector % perSector);
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) {
    value = (value << 8) | bytes.at(offset + i);
  }
  return value;
}

void WrittenFile::setFatEntry(uint32_t sector, uint32_t value) {
  const uint32_t perSector = (1u << sectorShift) / 4;
  setLe32(sectorOffset(fatSectors.at(sector / perSector)) + 4 * (sector % perSector), value);
}

// Needs a file that has a mini FAT; otherwise firstMiniFatSector is the end mark and the checked
// write throws.
void WrittenFile::setMiniFatEntry(uint32_t miniSector, uint32_t value) {
  // The mini FAT is written in consecutive sectors.
  setLe32(sectorOffset(firstMiniFatSector) + 4 * uint64_t{miniSector}, value);
}

void WrittenFile::save(const std::string& path) const {
  // Truncating lets a test save a shorter image over an earlier one without leaving old bytes at
  // the end.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    throw std::runtime_error("cannot write " + path);
  }
}

WrittenFile writeCompoundFile(const Node& root, const WriteOptions& options) {
  WrittenFile file;
  // Any version other than 4 gets 512-byte sectors.
  file.sectorShift = options.majorVersion == 4 ? 12 : 9;
  const uint64_t sectorSize = uint64_t{1} << file.sectorShift;
  const uint64_t perFat = sectorSize / 4;

  Layout layout;
  FlatEntry rootEntry;
  rootEntry.name = L"Root Entry";
  rootEntry.type = 5;
  // The root has to be entry 0 before flatten runs, which sets its child link. The name of the
  // passed root node is not used.
  layout.entries.push_back(rootEntry);
  layout.flatten(root, 0, L"");

  // Mini sectors for the small streams, regular sector counts for the others.
  std::vector<uint32_t> miniFat;
  std::vector<uint32_t> bigStreams;
  uint64_t bigSectorTotal = 0;
  for (uint32_t i = 1; i < layout.entries.size(); ++i) {
    FlatEntry& entry = layout.entries[i];
    // Storages and empty streams own no sectors and keep kEnd as their start.
    if (entry.type != 2 || entry.size == 0) {
      continue;
    }
    if (entry.size >= kCutoff) {
      bigStreams.push_back(i);
      bigSectorTotal += ceilDiv(entry.size, sectorSize);
      continue;
    }
    entry.start = static_cast<uint32_t>(miniFat.size());
    const uint64_t count = ceilDiv(entry.size, kMini);
    for (uint64_t k = 0; k < count; ++k) {
      // The size is read before the push, so it is the index of the new slot and size + 1 is the
      // one after it. A 1000-byte stream placed first fills slots 0 to 15, with slot 15 ending the
      // chain.
      miniFat.push_back(k + 1 < count ? static_cast<uint32_t>(miniFat.size() + 1) : kEnd);
    }
  }

  const uint64_t dirSectors = ceilDiv(layout.entries.size() * 128, sectorSize);
  const uint64_t miniFatSectors = ceilDiv(miniFat.size() * 4, sectorSize);
  const uint64_t miniStreamSectors = ceilDiv(miniFat.size() * kMini, sectorSize);
  const uint64_t dataSectors = dirSectors + miniFatSectors + miniStreamSectors + bigSectorTotal;
  uint64_t fatCount = 0;
  uint64_t difatCount = 0;
  // FAT and DIFAT sectors need FAT slots themselves, so the counts are recomputed until they stop
  // changing. With 16 data sectors of 512 bytes, the first pass finds one FAT sector and the
  // second confirms it for 17.
  for (;;) {
    const uint64_t total = dataSectors + fatCount + difatCount;
    const uint64_t fatNeeded = ceilDiv(total, perFat);
    // The header lists 109 FAT sectors. Each DIFAT sector lists perFat - 1 more, as its last slot
    // links to the next one.
    const uint64_t difatNeeded = fatNeeded > 109 ? ceilDiv(fatNeeded - 109, perFat - 1) : 0;
    if (fatNeeded == fatCount && difatNeeded == difatCount) {
      break;
    }
    fatCount = fatNeeded;
    difatCount = difatNeeded;
  }
  const uint64_t totalSectors = dataSectors + fatCount + difatCount;
  // Slots beyond the last real sector keep this free mark.
  std::vector<uint32_t> fat(fatCount * perFat, kFree);
  uint32_t next = 0;
  for (uint64_t i = 0; i < fatCount; ++i) {
    file.fatSectors.push_back(next);
    fat[next++] = kFatMark;
  }
  for (uint64_t i = 0; i < difatCount; ++i) {
    file.difatSectors.push_back(next);
    fat[next++] = kDifatMark;
  }
  // Takes the next count sectors as one consecutive chain. A count of zero takes nothing and
  // returns the end mark.
  auto chainRun = [&fat, &next](uint64_t count) {
    const uint32_t first = next;
    for (uint64_t k = 0; k < count; ++k, ++next) {
      fat[next] = k + 1 < count ? next + 1 : kEnd;
    }
    return count > 0 ? first : kEnd;
  };
  // These runs must stay consecutive: entryOffset, setMiniFatEntry and the mini stream copy below
  // compute positions from the first sector alone.
  file.firstDirectorySector = chainRun(dirSectors);
  file.firstMiniFatSector = chainRun(miniFatSectors);
  const uint32_t miniStreamStart = chainRun(miniStreamSectors);
  // The root entry carries the start and size of the mini stream.
  layout.entries[0].start = miniStreamStart;
  layout.entries[0].size = miniFat.size() * kMini;

  // Regular streams: one after another, or one sector each in turn.
  std::vector<std::vector<uint32_t>> bigChains(bigStreams.size());
  bool assigned = true;
  // Each round gives every unfinished stream its share, and a round that assigns nothing ends the
  // loop. When interleaved from sector 20, streams needing 3 and 2 sectors get 20, 22, 24 and 21,
  // 23.
  for (size_t round = 0; assigned; ++round) {
    assigned = false;
    for (size_t s = 0; s < bigStreams.size(); ++s) {
      const uint64_t need = ceilDiv(layout.entries[bigStreams[s]].size, sectorSize);
      const size_t take = options.interleaveStreams ? 1 : static_cast<size_t>(need);
      for (size_t k = 0; k < take && bigChains[s].size() < need; ++k) {
        bigChains[s].push_back(next++);
        assigned = true;
      }
    }
  }
  for (size_t s = 0; s < bigStreams.size(); ++s) {
    const std::vector<uint32_t>& chain = bigChains[s];
    for (size_t k = 0; k < chain.size(); ++k) {
      fat[chain[k]] = k + 1 < chain.size() ? chain[k + 1] : kEnd;
    }
    layout.entries[bigStreams[s]].start = chain.front();
  }

  // The extra sector is the header's, which is why sectorOffset adds one. The zero fill also
  // serves as padding after short data.
  file.bytes.assign((totalSectors + 1) * sectorSize, 0);
  std::vector<uint8_t>& bytes = file.bytes;
  const uint8_t magic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::copy(magic, magic + 8, bytes.begin());
  putLe16(bytes, 24, 0x3E);
  putLe16(bytes, 26, options.majorVersion);
  putLe16(bytes, 28, 0xFFFE);
  putLe16(bytes, 30, static_cast<uint16_t>(file.sectorShift));
  putLe16(bytes, 32, 6);
  // The directory sector count is a version 4 field; version 3 keeps it zero.
  putLe32(bytes, 40, options.majorVersion == 4 ? static_cast<uint32_t>(dirSectors) : 0);
  putLe32(bytes, 44, static_cast<uint32_t>(fatCount));
  putLe32(bytes, 48, file.firstDirectorySector);
  putLe32(bytes, 56, static_cast<uint32_t>(kCutoff));
  putLe32(bytes, 60, file.firstMiniFatSector);
  putLe32(bytes, 64, static_cast<uint32_t>(miniFatSectors));
  putLe32(bytes, 68, difatCount > 0 ? file.difatSectors.front() : kEnd);
  putLe32(bytes, 72, static_cast<uint32_t>(difatCount));
  for (size_t i = 0; i < 109; ++i) {
    putLe32(bytes, 76 + 4 * i, i < fatCount ? file.fatSectors[i] : kFree);
  }
  for (size_t d = 0; d < difatCount; ++d) {
    const uint64_t base = file.sectorOffset(file.difatSectors[d]);
    for (uint64_t k = 0; k + 1 < perFat; ++k) {
      // In version 3 the second DIFAT sector starts at FAT sector index 109 + 127 = 236.
      const uint64_t fatIndex = 109 + d * (perFat - 1) + k;
      putLe32(bytes, base + 4 * k, fatIndex < fatCount ? file.fatSectors[fatIndex] : kFree);
    }
    putLe32(bytes, base + 4 * (perFat - 1), d + 1 < difatCount ? file.difatSectors[d + 1] : kEnd);
  }
  for (uint64_t i = 0; i < fat.size(); ++i) {
    putLe32(bytes, file.sectorOffset(file.fatSectors[i / perFat]) + 4 * (i % perFat), fat[i]);
  }
  for (uint64_t i = 0; i < miniFatSectors * perFat; ++i) {
    putLe32(bytes, file.sectorOffset(file.firstMiniFatSector) + 4 * i, i < miniFat.size() ? miniFat[i] : kFree);
  }
  // Fills whole directory sectors: 7 entries in version 3 take 8 slots, and slot 7 is written as
  // unused.
  for (uint64_t i = 0; i < dirSectors * sectorSize / 128; ++i) {
    const uint64_t offset = file.entryOffset(static_cast<uint32_t>(i));
    if (i < layout.entries.size()) {
      writeEntry(bytes, offset, layout.entries[i]);
    } else {
      writeEntry(bytes, offset, FlatEntry{});
    }
  }
  for (uint32_t i = 1; i < layout.entries.size(); ++i) {
    const FlatEntry& entry = layout.entries[i];
    // If two siblings have the same name, both are written but the maps keep the later one.
    file.entryIndex[entry.path] = i;
    file.startSector[entry.path] = entry.start;
    if (entry.type != 2 || entry.size == 0) {
      continue;
    }
    // Mini sectors lie back to back in the mini stream, so a start of 16 means byte 1024 of it.
    if (entry.size < kCutoff) {
      std::copy(entry.data->begin(), entry.data->end(),
                bytes.begin() + file.sectorOffset(miniStreamStart) + uint64_t{entry.start} * kMini);
      continue;
    }
    // bigChains runs parallel to bigStreams, so the position found in one indexes the other.
    const std::vector<uint32_t>& chain = bigChains[std::find(bigStreams.begin(), bigStreams.end(), i) - bigStreams.begin()];
    for (size_t k = 0; k < chain.size(); ++k) {
      const size_t from = k * sectorSize;
      // The last piece may be short: a 5000-byte stream puts 392 bytes into its tenth 512-byte
      // sector.
      const size_t length = std::min<size_t>(sectorSize, entry.data->size() - from);
      std::copy(entry.data->begin() + from, entry.data->begin() + from + length,
                bytes.begin() + file.sectorOffset(chain[k]));
    }
  }
  return file;
}

}  // namespace storage_test
