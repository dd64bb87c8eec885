// Data-source specifications and their collections: set values, open errors, identity in
// collections, schema versions and the dataSources element.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine_test_support.h"
#include "eng/ds_spec.h"
#include "eng/ds_spec_colln.h"
#include "pal/assert_failure.h"
#include "pal/progress.h"
#include "pal/recording_event_handler.h"
#include "xml_utils/writer.h"

namespace {

using enginetest::appErrorOf;
using raxoeng::DataSourceSpec;
using raxoeng::DataSourceSpecCollection;

PAL::FilePath posix(const std::wstring& text) { return PAL::FilePath(text, PAL::FilePath::kNameSpacePosix); }

// The defaults, format 4 and sample 2, are relied on by later tests: the third entry of the XML
// test is written from them, and format 4 serves as the case whose schema version does not rise.
DataSourceSpec fileSpec(int32_t format = 4, int32_t sample = 2) {
    return DataSourceSpec(format, posix(L"/data/run one.raw"), sample, raxoeng::DataSourceParams());
}

// Copies the given specification into a new object on each call, so two results are equal in
// content but never the same entry to a collection.
PAL::SmartPtr<DataSourceSpec> specPtr(const DataSourceSpec& spec = fileSpec()) {
    return PAL::SmartPtr<DataSourceSpec>(new DataSourceSpec(spec));
}

// The inner block ends the writer before the text is taken, so whatever it may still write on its
// way out is included.
std::string xmlOf(const std::function<void(xmlu::XmlWriter&)>& write) {
    std::ostringstream out;
    {
        xmlu::XmlWriter writer(out);
        write(writer);
    }
    return out.str();
}

}  // namespace

TEST(DataSourceSpec, FreshSpecificationHasNothingSet) {
    DataSourceSpec spec;
    PAL::Message message;
    EXPECT_EQ(appErrorOf([&] { spec.format(); }, &message), 0x8004041Au);
    EXPECT_EQ(message.id(), 0xC801001Au);
    EXPECT_EQ(appErrorOf([&] { spec.sample(); }), 0x8004041Au);
    PAL::FilePath path;
    EXPECT_EQ(appErrorOf([&] { spec.path(path); }), 0x8004041Au);
    EXPECT_EQ(appErrorOf([&] { spec.activePath(path); }), 0x8004041Au);
    EXPECT_NO_THROW(spec.checkOpenError());
    EXPECT_FALSE(spec.hasPath());
    EXPECT_FALSE(spec.isFormatSet());
    EXPECT_FALSE(spec.isSampleSet());
    // The code has its top bit clear, which makes it a success value as an HRESULT, so
    // checkOpenError() has nothing to throw. Failure codes such as 0x80040802 have that bit set.
    EXPECT_EQ(spec.openError().hresult(), 0x00040401);
    EXPECT_EQ(spec.openError().message().id(), 0x08010001u);
}

TEST(DataSourceSpec, ConstructedSpecificationRecordsItsPath) {
    const DataSourceSpec spec = fileSpec();
    EXPECT_EQ(spec.format(), 4);
    EXPECT_EQ(spec.sample(), 2);
    EXPECT_TRUE(spec.hasPath());
    PAL::FilePath active;
    spec.activePath(active);
    EXPECT_EQ(active.text(), L"/data/run one.raw");
    PAL::FilePath full;
    spec.path(full);
    EXPECT_EQ(full.text(), L"/data/run one.raw");
    // The constructor applies the same check as setSample(), so a zero sample can't get in by this
    // way either.
    EXPECT_EQ(appErrorOf([&] { fileSpec(4, 0); }), 0x80040804u);
}

TEST(DataSourceSpec, SamplesAreCheckedOnlyForZero) {
    DataSourceSpec spec;
    PAL::Message message;
    EXPECT_EQ(appErrorOf([&] { spec.setSample(0); }, &message), 0x80040804u);
    EXPECT_EQ(message.id(), 0xC8020004u);
    // The refused zero leaves the specification as it was, with no sample set. Negative numbers
    // pass, as the -3 below shows.
    EXPECT_FALSE(spec.isSampleSet());
    spec.setSample(-3);
    EXPECT_EQ(spec.sample(), -3);
}

TEST(DataSourceSpec, OpenErrorIsStoredAndRethrownAsACopy) {
    DataSourceSpec spec = fileSpec();
    // The cast is needed because 0x80040802 is too large for a positive int32_t; the test turns it
    // back to unsigned to compare. Code, message argument, line and source name are all given
    // distinct values, so losing one of them in storage would show.
    spec.setOpenError(PAL::AppError(static_cast<int32_t>(0x80040802), PAL::Message(0xC8020002).arg(L"x"), 12, "here"));
    try {
        spec.checkOpenError();
        FAIL() << "no error";
    } catch (const PAL::AppError& e) {
        EXPECT_EQ(static_cast<uint32_t>(e.hresult()), 0x80040802u);
        EXPECT_EQ(e.message().arguments(), std::vector<std::wstring>{L"x"});
        EXPECT_EQ(e.line(), 12);
        EXPECT_STREQ(e.sourceFile(), "here");
    }
    // A copy takes the stored error along. It is made before the reset, so the error has to travel
    // with the copied state.
    const DataSourceSpec copy = spec;
    EXPECT_EQ(appErrorOf([&] { copy.checkOpenError(); }), 0x80040802u);
    spec.resetOpenError();
    EXPECT_NO_THROW(spec.checkOpenError());
}

TEST(DataSourceSpec, VerifyHashAndProjectHome) {
    DataSourceSpec spec = fileSpec();
    spec.setVerifyHash(L"abc");
    EXPECT_EQ(spec.verifyHash(), L"abc");
    spec.resetVerifyHash();
    EXPECT_EQ(spec.verifyHash(), L"");
    try {
        spec.setProjectHomePath(PAL::FilePath(PAL::FilePath::kNameSpacePosix), false);
        FAIL() << "empty home accepted";
    } catch (const PAL::AssertFailure& e) {
        EXPECT_EQ(e.message(), L"Empty project home path");
        // Text and line belong to the assertion in the specification's own source, so code added
        // above it there changes the 125.
        EXPECT_EQ(e.line(), 125);
    }
    // With the home /data, the full path /data/run one.raw leaves \"run one.raw\" as its relative
    // part.
    spec.setProjectHomePath(posix(L"/data"), true);
    EXPECT_EQ(spec.projectHomePath().text(), L"/data");
    EXPECT_EQ(spec.multiPath().relativePath().text(), L"run one.raw");
}

TEST(DataSourceSpec, SchemaVersionRisesOnlyForMassHunterInVersionOne) {
    // The minor version is raised to 4 when format 13 meets major version 1: 1.2 becomes 1.4, but
    // 1.5 stays because the value is a minimum and is not lowered. Major version 2 and format 4
    // leave it alone.
    const struct {
        int32_t format;
        int32_t major;
        int32_t minor;
        int32_t expected;
    } cases[] = {{13, 1, 2, 4}, {13, 1, 5, 5}, {13, 2, 2, 2}, {4, 1, 2, 2}};
    for (const auto& c : cases) {
        // requireSchemaVersion() changes its second argument in place, so it gets a local copy of
        // the constant table entry.
        int32_t minor = c.minor;
        fileSpec(c.format).requireSchemaVersion(c.major, minor);
        EXPECT_EQ(minor, c.expected) << c.format << " " << c.major << "." << c.minor;
    }
    int32_t minor = 0;
    EXPECT_EQ(appErrorOf([&] { DataSourceSpec().requireSchemaVersion(1, minor); }), 0x8004041Au);
}

TEST(DataSourceSpecCollection, SpecificationsAreListedByIdentity) {
    DataSourceSpecCollection specs(false);
    const auto spec = specPtr();
    specs.add(spec);
    PAL::Message message;
    EXPECT_EQ(appErrorOf([&] { specs.add(spec); }, &message), 0x8004043Au);
    EXPECT_EQ(message.id(), 0xC801003Au);
    specs.add(specPtr(*spec));  // an equal copy is another specification
    EXPECT_EQ(specs.count(), 2u);

    // specPtr() makes an equal but new object, which is not in the list, so removal fails. Null
    // pointers are treated differently below: they raise an AssertFailure and not an AppError.
    EXPECT_EQ(appErrorOf([&] { specs.remove(specPtr()); }, &message), 0x8004043Bu);
    EXPECT_EQ(message.id(), 0xC801003Bu);
    EXPECT_THROW(specs.add(PAL::SmartPtr<DataSourceSpec>()), PAL::AssertFailure);
    EXPECT_THROW(specs.remove(PAL::SmartPtr<DataSourceSpec>()), PAL::AssertFailure);
    // Taken before the removal, because the entries move up: what was at index 1 is found at index
    // 0 afterwards.
    const auto second = specs.item(1);
    specs.remove(spec);
    EXPECT_EQ(specs.count(), 1u);
    EXPECT_EQ(specs.item(0), second);
    EXPECT_THROW(specs.item(1), std::out_of_range);
    specs.clear();
    EXPECT_EQ(specs.count(), 0u);
}

TEST(DataSourceSpecCollection, CopiesAreDeepAndOpenErrorsApplyToAll) {
    DataSourceSpecCollection specs(true);
    specs.add(specPtr());
    specs.add(specPtr(fileSpec(13)));
    // Copied before the errors are set, so the copy can show that its specifications are separate
    // objects: they stay free of the error that reaches the originals.
    const DataSourceSpecCollection copy(specs);
    EXPECT_TRUE(copy.verifyHashes());
    ASSERT_EQ(copy.count(), 2u);
    EXPECT_NE(copy.item(0), specs.item(0));
    EXPECT_EQ(copy.item(1)->format(), 13);

    specs.setOpenErrors(PAL::AppError(static_cast<int32_t>(0x80040835), PAL::Message(0xC8020035), 1, "x"));
    EXPECT_EQ(appErrorOf([&] { specs.item(1)->checkOpenError(); }), 0x80040835u);
    EXPECT_NO_THROW(copy.item(1)->checkOpenError());
    specs.resetOpenErrors();
    EXPECT_NO_THROW(specs.item(1)->checkOpenError());

    // The value is passed through both specifications: format 4 leaves the 2 alone and format 13
    // raises it to 4, so the collection ends with the highest need.
    int32_t minor = 2;
    specs.requireSchemaVersion(1, minor);
    EXPECT_EQ(minor, 4);

    // Starts with the opposite flag, which proves that assignment takes over the verify setting
    // along with deep copies of the entries.
    DataSourceSpecCollection assigned(false);
    assigned = specs;
    EXPECT_TRUE(assigned.verifyHashes());
    EXPECT_NE(assigned.item(0), specs.item(0));
}

TEST(DataSourceSpecCollection, DataSourcesElementWithIdsEventsAndProgress) {
    // The three entries cover the optional elements: one has a charge alone, one has the other
    // optional values, and one has none.
    DataSourceSpecCollection specs(true);
    DataSourceSpec chargeOnly = fileSpec(10, 1);
    chargeOnly.params().setPrecursorCharge(-2);
    DataSourceSpec everything = fileSpec(13, 3);
    everything.params().setScanType(raxoeng::ScanType(0, 2, 1));
    everything.params().setPrecursorMz(1.0);
    everything.params().setCentroided(false);
    everything.setVerifyHash(L"h<1>");
    specs.add(specPtr(chargeOnly));
    specs.add(specPtr(everything));
    specs.add(specPtr());

    PAL::RecordingEventHandler logHandler;
    PAL::RecordingEventHandler progressHandler;
    raxoeng::EventSocketPtr log(new PAL::EventSocket(&logHandler));
    raxoeng::EventSocketPtr progressSocket(new PAL::EventSocket(&progressHandler));
    // The 3 is the number of steps and has to match the number of specifications written, so that
    // the last one brings the progress to 100.
    PAL::SmartPtr<PAL::Progress> progress(new PAL::Progress(0, PAL::Message(1), progressSocket, 3, 1));
    const std::string xml = xmlOf([&](xmlu::XmlWriter& w) { specs.write(w, log, progress); });

    // Optional elements appear when they were set, whatever their value, hence the centroided
    // element with false; verifyHash is written even when empty. The ids are the positions in the
    // collection. The precursor 1.0 is written as Base64 of its eight bytes, lowest first: six
    // zero bytes, then F0 and 3F, give AAAAAAAA8D8=.
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<dataSources count=\"3\">\n"
        "\t<dataSource id=\"0\">\n"
        "\t\t<format>10</format>\n"
        "\t\t<path>\n"
        "\t\t\t<relativeWin/>\n"
        "\t\t\t<fullWin alt=\"\">/data/run one.raw</fullWin>\n"
        "\t\t</path>\n"
        "\t\t<sample>1</sample>\n"
        "\t\t<verifyHash/>\n"
        "\t\t<preCharge>-2</preCharge>\n"
        "\t</dataSource>\n"
        "\t<dataSource id=\"1\">\n"
        "\t\t<format>13</format>\n"
        "\t\t<path>\n"
        "\t\t\t<relativeWin/>\n"
        "\t\t\t<fullWin alt=\"\">/data/run one.raw</fullWin>\n"
        "\t\t</path>\n"
        "\t\t<sample>3</sample>\n"
        "\t\t<verifyHash>h&lt;1&gt;</verifyHash>\n"
        "\t\t<scanType>\n"
        "\t\t\t<class>0</class>\n"
        "\t\t\t<msLevel>2</msLevel>\n"
        "\t\t\t<ionPolarity>1</ionPolarity>\n"
        "\t\t</scanType>\n"
        "\t\t<preMZ>AAAAAAAA8D8=</preMZ>\n"
        "\t\t<centroided>false</centroided>\n"
        "\t</dataSource>\n"
        "\t<dataSource id=\"2\">\n"
        "\t\t<format>4</format>\n"
        "\t\t<path>\n"
        "\t\t\t<relativeWin/>\n"
        "\t\t\t<fullWin alt=\"\">/data/run one.raw</fullWin>\n"
        "\t\t</path>\n"
        "\t\t<sample>2</sample>\n"
        "\t\t<verifyHash/>\n"
        "\t</dataSource>\n"
        "</dataSources>\n";
    EXPECT_EQ(xml, expected);

    const auto events = enginetest::logged(logHandler);
    ASSERT_EQ(events.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(events[i].id, 0x4C030053u);
        EXPECT_EQ(events[i].level, 6);
        EXPECT_EQ(events[i].arguments, std::vector<std::wstring>{std::to_wstring(i)});
    }
    // One report at the start and one after each entry, cut down to whole percents: 100/3 gives 33
    // and 200/3 gives 66.
    EXPECT_EQ(progressHandler.progressPercents(), (std::vector<int16_t>{0, 33, 66, 100}));
    // Released after the list was compared, since a root progress reports its completion once more
    // when it goes. The sockets are detached last, while the local handlers still exist.
    progress.reset();
    log->detach();
    progressSocket->detach();
}

TEST(DataSourceSpecCollection, WritingWithoutSocketOrProgress) {
    DataSourceSpecCollection specs(false);
    // Both the socket and the progress may be null, and an empty collection still writes its
    // element, closed in one tag with a count of 0.
    const std::string xml =
        xmlOf([&](xmlu::XmlWriter& w) { specs.write(w, raxoeng::EventSocketPtr(), PAL::SmartPtr<PAL::Progress>()); });
    EXPECT_NE(xml.find("<dataSources count=\"0\"/>"), std::string::npos) << xml;

    DataSourceSpecCollection unset(false);
    // Nothing is set in this specification, so writing it stops with the same error that its
    // getters raise for a missing value; an incomplete entry is not skipped.
    unset.add(PAL::SmartPtr<DataSourceSpec>(new DataSourceSpec()));
    std::ostringstream out;
    xmlu::XmlWriter writer(out);
    EXPECT_EQ(appErrorOf([&] { unset.write(writer, {}, {}); }), 0x8004041Au);
}
