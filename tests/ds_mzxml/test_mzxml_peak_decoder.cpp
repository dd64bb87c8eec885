// The peaks' base64 decoder: the vector kernel gives the same bytes and the same accept or
// reject decisions as the scalar loop, and decode gives what the common decoder gives.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "mzxml_peak_decoder.h"
#include "pal/base64.h"
#include "pal/str_decode_error.h"

using raxoeng::MzXmlPeakDecoder;

namespace {

const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string encode(const std::vector<unsigned char>& bytes) {
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        uint32_t bits = static_cast<uint32_t>(bytes[i]) << 16;
        if (n > 1) bits |= static_cast<uint32_t>(bytes[i + 1]) << 8;
        if (n > 2) bits |= bytes[i + 2];
        for (std::size_t k = 0; k < 4; ++k) text += k <= n ? kAlphabet[(bits >> (18 - 6 * k)) & 63] : '=';
    }
    return text;
}

std::vector<unsigned char> randomBytes(std::mt19937& random, std::size_t count) {
    std::vector<unsigned char> bytes(count);
    for (auto& b : bytes) b = static_cast<unsigned char>(random());
    return bytes;
}

// The bytes with every whole group of four reversed (big-endian values made native).
std::vector<unsigned char> nativeValues(std::vector<unsigned char> bytes) {
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        std::swap(bytes[i], bytes[i + 3]);
        std::swap(bytes[i + 1], bytes[i + 2]);
    }
    return bytes;
}

struct Plain {
    bool ok = false;
    std::vector<unsigned char> bytes;
};

Plain decodePlain(const std::string& text, bool vector, std::size_t capacity) {
    std::vector<unsigned char> out(capacity);
    std::size_t written = 0;
    Plain result;
    result.ok = MzXmlPeakDecoder::decodePlain(text, capacity, out.data(), written, vector);
    if (result.ok) result.bytes.assign(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(written));
    return result;
}

// Both kernels over one text; their result, which must agree.
Plain bothKernels(const std::string& text, std::size_t capacity) {
    const Plain vector = decodePlain(text, true, capacity);
    const Plain scalar = decodePlain(text, false, capacity);
    EXPECT_EQ(vector.ok, scalar.ok) << text;
    EXPECT_EQ(vector.bytes, scalar.bytes) << text;
    return vector;
}

}  // namespace

TEST(MzXmlPeakDecoderTest, KernelsDecodeRandomBytesOfEveryLength) {
    std::mt19937 random(59);
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 200; ++n) lengths.push_back(n);
    for (std::size_t n : {1000, 4095, 4096, 4097, 100000, 100001, 100002}) lengths.push_back(n);
    for (const std::size_t n : lengths) {
        for (int round = 0; round < 3; ++round) {
            const std::vector<unsigned char> bytes = randomBytes(random, n);
            const std::string text = encode(bytes);
            const Plain plain = bothKernels(text, n);
            ASSERT_TRUE(plain.ok) << n;
            EXPECT_EQ(plain.bytes, nativeValues(bytes)) << n;
            // One byte less room than the text needs refuses the plain form.
            if (n > 0) {
                EXPECT_FALSE(bothKernels(text, n - 1).ok) << n;
            }
        }
    }
}

TEST(MzXmlPeakDecoderTest, PaddingForms) {
    struct Case {
        std::string text;
        bool plain;
    };
    const std::string body = encode(std::vector<unsigned char>(48, 0xA5));  // 64 characters
    const std::vector<Case> cases = {
        {"", true},
        {"QQ==", true},
        {"QUI=", true},
        {"QUJD", true},
        {body + "QQ==", true},
        {body + "QUI=", true},
        {body + body + "QR==", true},  // bits left over in the last character are dropped
        {"Q===", false},
        {"====", false},
        {"QQ=A", false},
        {"Q=Q=", false},
        {"=QUJ", false},
        {body + "QQ==" + body, false},  // padding before the end: the common decoder's case
        {body.substr(0, 40) + "=" + body.substr(41), false},
        {body + "QUJ", false},
        {body + "Q", false},
    };
    for (const Case& c : cases) {
        const Plain plain = bothKernels(c.text, c.text.size());
        EXPECT_EQ(plain.ok, c.plain) << c.text;
        if (!plain.ok) continue;
        std::vector<unsigned char> expected(c.text.size() + 1);  // never empty: the decoder wants bytes
        expected.resize(PAL::base64Decode(c.text, std::string_view(), c.text.size(), expected.data()));
        EXPECT_EQ(plain.bytes, nativeValues(expected)) << c.text;
    }
}

// Every byte value at every position of a text that runs through several vector blocks and
// the scalar tail: both kernels refuse exactly the bytes outside the alphabet.
TEST(MzXmlPeakDecoderTest, EveryByteAtEveryPosition) {
    std::mt19937 random(7);
    const std::string text = encode(randomBytes(random, 120));  // 160 characters, no padding
    for (std::size_t position = 0; position < text.size(); ++position) {
        for (int value = 0; value < 256; ++value) {
            std::string changed = text;
            changed[position] = static_cast<char>(value);
            const bool inAlphabet = kAlphabet.find(static_cast<char>(value)) != std::string::npos && value != 0;
            const bool padding = value == '=' && position + 1 == text.size();
            const Plain vector = decodePlain(changed, true, text.size());
            const Plain scalar = decodePlain(changed, false, text.size());
            ASSERT_EQ(vector.ok, inAlphabet || padding) << position << " " << value;
            ASSERT_EQ(scalar.ok, vector.ok) << position << " " << value;
            ASSERT_EQ(scalar.bytes, vector.bytes) << position << " " << value;
        }
    }
}

// decode against the common decoder: plain texts, texts with white space between groups and
// texts with a bad character give the same values or the same error.
TEST(MzXmlPeakDecoderTest, DecodeEqualsTheCommonDecoder) {
    std::mt19937 random(11);
    std::vector<float> room;
    for (int round = 0; round < 300; ++round) {
        const std::size_t values = random() % 120;
        std::string text = encode(randomBytes(random, 4 * values + (round % 7 == 0 ? random() % 4 : 0)));
        if (round % 3 == 1) {
            for (std::size_t group = text.size() / 4; group > 0; --group)
                if (random() % 5 == 0) text.insert(4 * group - 4, round % 2 ? "\n  " : "\t");
        }
        if (round % 5 == 2 && !text.empty()) text[random() % text.size()] = "*-_.\x80"[random() % 5];
        std::vector<unsigned char> expected(text.size() + 1);
        int expectedCode = 0;
        uint32_t expectedOffset = 0;
        try {
            expected.resize(PAL::base64Decode(text, std::string_view(" \t\n\r"), text.size(), expected.data()));
            if (expected.size() % 4 != 0) {
                expectedCode = 1;
                expectedOffset = static_cast<uint32_t>(text.size());
            }
        } catch (const PAL::StrDecodeError& e) {
            expectedCode = e.code();
            expectedOffset = e.offset();
        }
        room.assign(random() % 3 == 0 ? 0 : 1000, -1.0f);  // larger room holds stale values
        int code = 0;
        uint32_t offset = 0;
        std::size_t count = 0;
        try {
            count = MzXmlPeakDecoder::decode(text, text.size(), room);
        } catch (const PAL::StrDecodeError& e) {
            code = e.code();
            offset = e.offset();
        }
        ASSERT_EQ(code, expectedCode) << text;
        EXPECT_EQ(offset, expectedOffset) << text;
        if (code != 0) continue;
        const std::vector<unsigned char> native = nativeValues(expected);
        ASSERT_EQ(count * 4, native.size()) << text;
        if (!native.empty()) {
            EXPECT_EQ(std::memcmp(room.data(), native.data(), native.size()), 0) << text;
        }
    }
}

TEST(MzXmlPeakDecoderTest, APolledDecodeGivesTheWholeDecodeAndStopsAtThePoll) {
    // Texts of more than one polled piece (4 MB): plain, wrapped in lines of 76 characters, with
    // padding, with a bad character late and with a '=' inside: the polled decode gives the values
    // (or the failure) of the decode in one go, reading the poll several times; a poll that throws
    // ends it.
    std::mt19937 random(3);
    std::vector<unsigned char> bytes(7 * 1024 * 1024 + 4);  // whole values, one padding character
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
    const std::string plain = encode(bytes);
    std::string wrapped;
    for (std::size_t i = 0; i < plain.size(); i += 76) wrapped += plain.substr(i, 76) + "\n";
    std::string late = plain;
    late[late.size() - 100] = '*';
    std::string inner = wrapped;
    inner[5 * 1024 * 1024 + 3] = '=';
    for (const std::string* text : std::vector<const std::string*>{&plain, &wrapped, &late, &inner}) {
        std::vector<float> whole;
        std::vector<float> polled;
        std::string wholeFailure = "none";
        std::string polledFailure = "none";
        std::size_t wholeCount = 0;
        std::size_t polledCount = 0;
        std::size_t polls = 0;
        try {
            wholeCount = MzXmlPeakDecoder::decode(*text, bytes.size() / 4 + 1, whole);
        } catch (const PAL::StrDecodeError& e) {
            wholeFailure = std::to_string(e.code()) + "@" + std::to_string(e.offset());
        }
        try {
            polledCount = MzXmlPeakDecoder::decode(*text, bytes.size() / 4 + 1, polled, [&polls] { ++polls; });
        } catch (const PAL::StrDecodeError& e) {
            polledFailure = std::to_string(e.code()) + "@" + std::to_string(e.offset());
        }
        EXPECT_EQ(polledFailure, wholeFailure);
        ASSERT_EQ(polledCount, wholeCount);
        EXPECT_EQ(std::memcmp(polled.data(), whole.data(), 4 * wholeCount), 0);
        EXPECT_GE(polls, 2u);
        struct Stop {};
        std::vector<float> stopped;
        EXPECT_THROW(MzXmlPeakDecoder::decode(*text, bytes.size() / 4 + 1, stopped, [] { throw Stop(); }), Stop);
    }
}
