// The header items of "_header.txt".

#include "masslynx_header_reader.h"
#include "masslynx_test_support.h"

using raxoeng::MassLynxHeaderReader;

// An item needs "$$" and a blank, then a colon. The first colon splits the line, so "10:15:00"
// stays whole, and just one blank after it is dropped, so "Two:  blanks" keeps the second. An
// empty key or value still makes an item.
TEST(MassLynxHeaderTest, SplitsLinesIntoKeyAndValue) {
    const struct {
        const char* line;
        bool item;
        const char* key;
        const char* value;
    } cases[] = {
        {"$$ Acquired Date: 12-Mar-2004", true, "Acquired Date", "12-Mar-2004"},
        {"  $$ Job Code: X1  \r", true, "Job Code", "X1"},
        {"$$ Empty:", true, "Empty", ""},
        {"$$ Tight:value", true, "Tight", "value"},
        {"$$ Two:  blanks", true, "Two", " blanks"},
        {"$$ Time: 10:15:00", true, "Time", "10:15:00"},
        {"$$ : no key", true, "", "no key"},
        {"$$ no colon", false, "", ""},
        {"$$:x", false, "", ""},
        {"$ Key: value", false, "", ""},
        {"$$ ", false, "", ""},
    };
    for (const auto& c : cases) {
        std::string key;
        std::string value;
        EXPECT_EQ(MassLynxHeaderReader::parseLine(c.line, key, value), c.item) << c.line;
        // For a refused line the contents of key and value are left open, so they are not
        // compared.
        if (!c.item) continue;
        EXPECT_EQ(key, c.key) << c.line;
        EXPECT_EQ(value, c.value) << c.line;
    }
}

TEST(MassLynxHeaderTest, ReadsTheItemsOfTheFolder) {
    const mltest::Layout layout = mltest::makeLayout();
    mltest::makeDirs(layout.raw());
    // The upper-case name shows that the file is found whatever the case of its letters, even on a
    // case-sensitive file system.
    mltest::writeFile(layout.raw() + "/_HEADER.TXT",
                      "$$ Sample Description: Digest A\n$$ SampleID: 42\n$$ Conditions: fast\n"
                      "$$ Acquired Date: 12-Mar-2004\n$$ Acquired Time: 10:15:00\n$$ User Name: ann\n"
                      "$$ Version:4.1\n$$ Instrument: Q-Tof\n$$ Job Code: X1\n$$ Bottle Number: 7\n"
                      "not an item\n");
    const raxoeng::HeaderInfo header = MassLynxHeaderReader::read(layout.raw());
    // Date and time are joined into item 3. Keys without a number of their own share number 8 as
    // "key|value", so that number occurs more than once.
    const raxoeng::HeaderInfo expected = {
        {0, L"Digest A"}, {1, L"42"},  {2, L"fast"},        {3, L"12-Mar-2004 10:15:00"},        {4, L"ann"},
        {5, L"4.1"},      {6, L"Q-Tof"}, {8, L"Job Code|X1"}, {8, L"Bottle Number|7"},
    };
    EXPECT_EQ(header, expected);
}

TEST(MassLynxHeaderTest, WithoutDateAndTimeTheCreationDateIsOneBlank) {
    const mltest::Layout layout = mltest::makeLayout();
    mltest::makeDirs(layout.raw());
    mltest::writeFile(layout.raw() + "/_header.txt", "$$ SampleID: 1\n");
    const raxoeng::HeaderInfo header = MassLynxHeaderReader::read(layout.raw());
    // The blank that joins date and time remains when both are empty.
    EXPECT_EQ(header, (raxoeng::HeaderInfo{{1, L"1"}, {3, L" "}}));
}

TEST(MassLynxHeaderTest, AMissingFileIsAHeaderError) {
    const mltest::Layout layout = mltest::makeLayout();
    // The raw folder itself was never created here, only its path is named.
    const auto failure = mltest::failureOf([&] { MassLynxHeaderReader::read(layout.raw()); });
    EXPECT_EQ(failure.hresult, 0x80040816u);
    EXPECT_EQ(failure.messageId, 0xC8020016u);
    EXPECT_EQ(failure.arguments, std::vector<std::wstring>{L""});
}
