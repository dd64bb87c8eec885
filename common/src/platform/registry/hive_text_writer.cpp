/*
 * Turns a KeyNode tree into hive text, appending everything to one string. writeKeyTree walks the
 * tree depth first and writes a key line followed by its value lines. For each value
 * appendRegularForm is tried first; data that form could not give back exactly is written as a
 * type number with raw bytes. Quoting escapes newlines and quotes, because the reader splits the
 * text into lines before it looks at strings.
 */
#include "platform/registry/hive_text_writer.h"

#include "platform/registry/utf8_codec.h"

namespace registry::detail {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void appendHexUnit(std::string& out, uint32_t unit) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += "0123456789ABCDEF"[(unit >> shift) & 0xF];
}

void appendEscapedUnit(std::string& out, uint32_t unit) {
  switch (unit) {
    case '\\': out += "\\\\"; return;
    case '"': out += "\\\""; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    case 0: out += "\\0"; return;
    default: break;
  }
  // Surrogates reach this point only when unpaired, as appendQuoted has already joined the pairs,
  // and a lone one has no valid UTF-8 form.
  if (unit < 0x20 || unit == 0x7F || isHighSurrogate(unit) || isLowSurrogate(unit)) {
    appendHexUnit(out, unit);
    return;
  }
  appendUtf8(out, unit);
}

void appendQuoted(std::string& out, const std::wstring& units) {
  out += '"';
  for (std::size_t i = 0; i < units.size(); ++i) {
    const auto unit = static_cast<uint32_t>(units[i]);
    const bool pairFollows = i + 1 < units.size() && isLowSurrogate(static_cast<uint32_t>(units[i + 1]));
    if (isHighSurrogate(unit) && pairFollows) {
      const auto low = static_cast<uint32_t>(units[i + 1]);
      // Joins the two halves into one code point: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
      // 0x1F600. The low half is then skipped so that it is not written twice.
      appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
      ++i;
      continue;
    }
    appendEscapedUnit(out, unit);
  }
  out += '"';
}

void appendHexBytes(std::string& out, const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return;
  out += ' ';
  for (uint8_t b : bytes) {
    out += kHexDigits[b >> 4];
    out += kHexDigits[b & 0xF];
  }
}

// The first shift picks the highest digit: 8 digits start at 28, and 42 comes out as 0x0000002a.
void appendNumber(std::string& out, uint64_t value, int digits) {
  out += " 0x";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHexDigits[(value >> shift) & 0xF];
}

// A String/ExpandString in the regular form: even size, ending in one NUL code unit.
bool isRegularString(const Value& value) {
  const std::vector<uint8_t>& b = value.bytes();
  return b.size() >= 2 && b.size() % 2 == 0 && b[b.size() - 1] == 0 && b[b.size() - 2] == 0;
}

bool isRegularMultiString(const Value& value, std::vector<std::wstring>& strings) {
  // Decoding and encoding again must give an equal value. Bytes that the list of strings cannot
  // express thus go to the raw form instead of being lost.
  return value.asMultiString(strings) && Value::multiString(strings) == value;
}

// Appends the type word and data of a value in one of the regular forms; false if it has none.
bool appendRegularForm(std::string& out, const Value& value) {
  // A case must return false before it appends anything, because the caller then writes the raw
  // form at the same place in out.
  switch (value.type()) {
    case ValueType::None:
      if (!value.bytes().empty()) return false;
      out += "none";
      return true;
    case ValueType::String:
    case ValueType::ExpandString: {
      if (!isRegularString(value)) return false;
      std::wstring units = value.codeUnits();
      // isRegularString has ensured that there is a final NUL to drop. Only that one goes; earlier
      // NULs are kept and written as \0.
      units.pop_back();
      out += value.type() == ValueType::String ? "sz " : "expand_sz ";
      appendQuoted(out, units);
      return true;
    }
    case ValueType::MultiString: {
      std::vector<std::wstring> strings;
      if (!isRegularMultiString(value, strings)) return false;
      out += "multi_sz";
      for (const std::wstring& s : strings) {
        out += ' ';
        appendQuoted(out, s);
      }
      return true;
    }
    case ValueType::Dword: {
      DWORD number = 0;
      if (!value.asDword(number)) return false;
      out += "dword";
      appendNumber(out, number, 8);
      return true;
    }
    case ValueType::Qword: {
      ULONGLONG number = 0;
      if (!value.asQword(number)) return false;
      out += "qword";
      appendNumber(out, number, 16);
      return true;
    }
    case ValueType::Binary:
      out += "binary";
      appendHexBytes(out, value.bytes());
      return true;
  }
  // Reached by type numbers that match no case above.
  return false;
}

void appendValueLine(std::string& out, const KeyNode::NamedValue& named) {
  out += "  value ";
  appendQuoted(out, named.name);
  out += ' ';
  if (!appendRegularForm(out, named.value)) {
    out += "hex(" + std::to_string(static_cast<uint32_t>(named.value.type())) + ")";
    appendHexBytes(out, named.value.bytes());
  }
  out += '\n';
}

}  // namespace

void writeKeyTree(const KeyNode& node, const std::wstring& path, std::string& out) {
  // An empty path means the hive root, which is left out when it has no values; any other key is
  // listed even when empty.
  if (!path.empty() || !node.values().empty()) {
    out += "key ";
    appendQuoted(out, path);
    out += '\n';
    for (const auto& entry : node.values()) appendValueLine(out, entry.second);
  }
  for (const auto& entry : node.children()) {
    const KeyNode& child = *entry.second;
    // Directly below the root no backslash is put in front, as the reader would refuse the empty
    // name before it.
    writeKeyTree(child, path.empty() ? child.name() : path + L'\\' + child.name(), out);
  }
}

std::string writeHiveText(const KeyNode& root) {
  std::string out = kHiveTextHeader;
  out += '\n';
  writeKeyTree(root, std::wstring(), out);
  out += kHiveTextEnd;
  out += '\n';
  return out;
}

}  // namespace registry::detail
