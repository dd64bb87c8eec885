#pragma once

// A dump of what a reader took, for the golden outputs: one "key: value" line a getter, in the
// order the test asks them, so that a change of any value shows as one changed line in the
// diff. Texts are written with their control bytes and bytes above 0x7e escaped (\t, \r, \n,
// \xNN), so the dump itself is plain ASCII whatever the input held; numbers of type double
// with seventeen significant digits, which give back the same double on every machine.
//
// What differs from run to run or between machines (the test's temporary folder, a date, a
// process id) is replaced by a fixed token before it is written, with `replaceAll`; each test
// says which tokens it uses and why.

#include <cstdint>
#include <cstdio>
#include <string>

namespace golden {

inline std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (byte < 0x20 || byte > 0x7e) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", byte);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

inline std::string numberText(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// Every `from` in `text` replaced by `to` (an empty `from` changes nothing).
inline std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    if (from.empty()) return text;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

class Dump {
public:
    // Lines written after this are indented by two more blanks, until `close`.
    void open(const std::string& title) {
        line(title + ":");
        m_indent += "  ";
    }
    void close() {
        if (m_indent.size() >= 2) m_indent.resize(m_indent.size() - 2);
    }

    void line(const std::string& text) { m_text += m_indent + text + "\n"; }

    void put(const std::string& key, const std::string& value) { line(key + ": \"" + escaped(value) + "\""); }
    void put(const std::string& key, const char* value) {
        if (value == nullptr) {
            line(key + ": (null)");
        } else {
            put(key, std::string(value));
        }
    }
    void put(const std::string& key, bool value) { line(key + ": " + (value ? "true" : "false")); }
    void put(const std::string& key, char value) { put(key, std::string(1, value)); }
    void put(const std::string& key, double value) { line(key + ": " + numberText(value)); }
    void put(const std::string& key, float value) { put(key, static_cast<double>(value)); }
    void put(const std::string& key, int value) { line(key + ": " + std::to_string(value)); }
    void put(const std::string& key, long value) { line(key + ": " + std::to_string(value)); }
    void put(const std::string& key, long long value) { line(key + ": " + std::to_string(value)); }
    void put(const std::string& key, unsigned value) { line(key + ": " + std::to_string(value)); }
    void put(const std::string& key, unsigned long value) { line(key + ": " + std::to_string(value)); }
    void put(const std::string& key, unsigned long long value) { line(key + ": " + std::to_string(value)); }

    std::string text() const { return m_text; }

private:
    std::string m_text;
    std::string m_indent;
};

}  // namespace golden
