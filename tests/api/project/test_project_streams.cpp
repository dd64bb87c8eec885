// Member streams of a project through RAXOProject::OpenStream and the stream contract of
// RAXOProjectIOStream: what reaches the file and when, the segment argument, the refusals of
// read-only projects, the operation rules of the stream, operations ended without commit, and
// streams that outlive their project.

#include "project_api_support.h"

#include "declared_byte_array.h"
#include "eng/peak_detector.h"
#include "platform/com/safearray.h"

#include <filesystem>
#include <memory>

using namespace projapi;

namespace {

// Writes, reads and deletes member streams of a project and checks when their bytes reach the
// project file. A stream comes from OpenStream with exactly one of the read and write flags. Bytes
// then move inside an operation opened by BeginStreamOp and ended by EndStreamOp, and Close is
// refused while an operation runs. A closed writing stream can be read back from the same project
// at once, but enters the file with Save, which in turn needs the streams closed. The helpers
// therefore close the stream before they save, and reopen the project where a test must see the
// file's own content.
class ProjectStreamTest : public ProjectApiTest {
 protected:
  ComPtr<IRAXOProjectIOStream> openStream(IRAXOProject* project, LONG flags, raxoProjectStm_e type,
                                          const VARIANT& segment = missingArgument()) {
    ComPtr<IRAXOProjectIOStream> stream;
    // A function that returns a value cannot use ASSERT_EQ, so a failed open is recorded and the
    // caller gets a null pointer.
    EXPECT_EQ(project->OpenStream(flags, type, segment, stream.put()), S_OK);
    return stream;
  }
  // A project whose Drevo member holds "abcd", saved and open again.
  ComPtr<IRAXOProject> projectWithMember() {
    ComPtr<IRAXOProject> project = newProject();
    writeMember(project.get(), raxoProjectStmDrevo, missingArgument(), "abcd");
    EXPECT_EQ(project->Save(), S_OK);
    project.reset();
    return reopen();
  }
};

std::vector<std::wstring> listingOf(IProcessingOptions* options) {
  VARIANT text;
  VariantInit(&text);
  EXPECT_EQ(options->FormatAsText(&text), S_OK);
  std::vector<std::wstring> lines;
  // If the bound cannot be read, upper stays -1 and the loop does not run.
  LONG upper = -1;
  SafeArrayGetUBound(text.parray, 1, &upper);
  for (LONG i = 0; i <= upper; ++i) {
    VARIANT line;
    VariantInit(&line);
    // SafeArrayGetElement hands out a copy of the element, which has to be cleared in each round
    // apart from the array itself.
    SafeArrayGetElement(text.parray, &i, &line);
    lines.push_back(com::bstrText(line.bstrVal));
    VariantClear(&line);
  }
  VariantClear(&text);
  return lines;
}

TEST_F(ProjectStreamTest, ProcessingOptionsMemberHoldsWhatSaveToFileWrites) {
  auto options = create<IProcessingOptions2>(CLSID_ProcessingOptions);
  ComPtr<IMSProcessingOptions> ms;
  ASSERT_EQ(options->get_MS(ms.put()), S_OK);
  ASSERT_EQ(ms->put_AggregationMethod(raxoAggregationMethodSum), S_OK);
  const std::string file = m_folder + "/options.xml";
  ASSERT_EQ(options->SaveToFile(Text(file)), S_OK);

  ComPtr<IRAXOProject> project = newProject();
  ComPtr<IRAXOProjectIOStream> stream = openStream(project.get(), kWrite, raxoProjectStmProcOpts);
  // No BeginStreamOp comes before this call and Close succeeds after it, so SaveToStream begins
  // and ends the write operation itself. LoadFromStream below does the same for reading.
  ASSERT_EQ(options->SaveToStream(stream.get(), missingArgument()), S_OK);
  ASSERT_EQ(stream->Close(), S_OK);
  ASSERT_EQ(project->Save(), S_OK);
  project.reset();

  project = reopen();
  // The member must match the file byte for byte. The listing compared further down checks the
  // loaded settings as well.
  EXPECT_EQ(readMember(project.get(), raxoProjectStmProcOpts, missingArgument()), mzxmltest::readFile(file));
  auto loaded = create<IProcessingOptions2>(CLSID_ProcessingOptions);
  stream = openStream(project.get(), kRead, raxoProjectStmProcOpts);
  ASSERT_EQ(loaded->LoadFromStream(stream.get(), missingArgument()), S_OK);
  EXPECT_EQ(listingOf(loaded.get()), listingOf(options.get()));
  stream.reset();
  project.reset();

  if (!ziptest::havePython()) GTEST_SKIP() << "python3 is absent: the member is not read independently";
  const std::string member = m_folder + "/member.xml";
  ASSERT_TRUE(extractMember(m_path, "raxo_proc_opts", member));
  EXPECT_EQ(mzxmltest::readFile(member), mzxmltest::readFile(file));
}

TEST_F(ProjectStreamTest, OnlySaveMakesAStreamPartOfTheFile) {
  ComPtr<IRAXOProject> project = newProject();
  writeMember(project.get(), raxoProjectStmDrevo, missingArgument(), "unsaved");
  // The project serves the new member before any Save. After Close and reopen it is gone, so
  // closing a project does not save it.
  EXPECT_EQ(readMember(project.get(), raxoProjectStmDrevo, missingArgument()), "unsaved");
  ASSERT_EQ(project->Close(), S_OK);
  project.reset();
  project = reopen();
  EXPECT_EQ(readOpenResult(project.get(), raxoProjectStmDrevo, missingArgument()), kNoSuchStream);
}

TEST_F(ProjectStreamTest, SaveWhileAStreamIsOpenFails) {
  ComPtr<IRAXOProject> project = projectWithMember();
  // A reading stream blocks Save just as a writing one does. Once both are closed, the same call
  // succeeds.
  for (LONG flags : {kWrite, kRead}) {
    ComPtr<IRAXOProjectIOStream> stream = openStream(project.get(), flags, raxoProjectStmDrevo);
    EXPECT_EQ(project->Save(), hr(0x8004083Eu)) << "flags " << flags;
    ASSERT_EQ(stream->Close(), S_OK);
  }
  EXPECT_EQ(project->Save(), S_OK);
}

TEST_F(ProjectStreamTest, SegmentArgumentNamesTheMember) {
  ComPtr<IRAXOProject> project = newProject();
  VARIANT seven = comtest::text(L"7");
  writeMember(project.get(), raxoProjectStmDrevo, missingArgument(), "zero");
  writeMember(project.get(), raxoProjectStmDrevo, seven, "seven");
  // Written without a segment and read as segment 0, the member is the same one. Likewise the text
  // "7" and the number 7 name one member.
  EXPECT_EQ(readMember(project.get(), raxoProjectStmDrevo, segmentVariant(0)), "zero");
  EXPECT_EQ(readMember(project.get(), raxoProjectStmDrevo, segmentVariant(7)), "seven");
  VariantClear(&seven);

  VARIANT word = comtest::text(L"seven");
  VARIANT converted;
  VariantInit(&converted);
  // The expected error is worked out here by the same kind of conversion, as OpenStream and
  // DeleteStream must pass on the conversion's own HRESULT and not one of the engine's codes.
  const HRESULT conversion = VariantChangeType(&converted, &word, 0, VT_I4);
  ASSERT_TRUE(FAILED(conversion));
  ComPtr<IRAXOProjectIOStream> stream;
  EXPECT_EQ(project->OpenStream(kWrite, raxoProjectStmDrevo, word, stream.put()), conversion);
  EXPECT_EQ(project->DeleteStream(raxoProjectStmDrevo, word), conversion);
  VariantClear(&word);

  ASSERT_EQ(project->Save(), S_OK);
  project.reset();
  if (!ziptest::havePython()) GTEST_SKIP() << "python3 is absent: the member names are not read independently";
  const std::string members = "\n" + zipMembers(m_path, m_folder) + "\n";
  // Segment 0 gives the bare member name and a higher segment adds a plus sign and its number, so
  // segment 7 becomes "drevo_data+7".
  EXPECT_NE(members.find("\ndrevo_data\n"), std::string::npos) << members;
  EXPECT_NE(members.find("\ndrevo_data+7\n"), std::string::npos) << members;
}

TEST_F(ProjectStreamTest, RefusedOpensAndDeletes) {
  ComPtr<IRAXOProject> writable = projectWithMember();
  struct Case {
    const char* what;
    LONG flags;
    raxoProjectStm_e type;
    LONG segment;
    HRESULT expected;
  };
  // Each row breaks one rule, and the result pointer must stay null. A segment other than 0 is
  // refused for processing options, a DrevoBeta stream cannot be newly made, and flags must name
  // either reading or writing, not both or neither.
  const Case cases[] = {
      {"segment of processing options", kWrite, raxoProjectStmProcOpts, 1, hr(0x80040840u)},
      {"new DrevoBeta stream", kWrite, raxoProjectStmDrevoBeta, 0, hr(0x80040848u)},
      {"stream not listed", kRead, raxoProjectStmSearchStatus, 0, kNoSuchStream},
      {"neither read nor write", 0, raxoProjectStmDrevo, 3, kBadFlags},
      {"read and write", kRead | kWrite, raxoProjectStmDrevo, 0, kBadFlags},
  };
  for (const Case& c : cases) {
    ComPtr<IRAXOProjectIOStream> stream;
    EXPECT_EQ(writable->OpenStream(c.flags, c.type, segmentVariant(c.segment), stream.put()), c.expected) << c.what;
    EXPECT_FALSE(stream) << c.what;
  }
  writable.reset();

  ComPtr<IRAXOProject> readOnly = reopen(raxoProjectFlagReadOnly);
  ComPtr<IRAXOProjectIOStream> stream;
  EXPECT_EQ(readOnly->OpenStream(kWrite, raxoProjectStmDrevo, missingArgument(), stream.put()), kReadOnly);
  // The flags are checked before the read-only state: with flags 0 even a read-only project
  // answers kBadFlags.
  EXPECT_EQ(readOnly->OpenStream(0, raxoProjectStmDrevo, missingArgument(), stream.put()), kBadFlags);
  EXPECT_EQ(readOnly->DeleteStream(raxoProjectStmDrevo, missingArgument()), kReadOnly);
  EXPECT_EQ(readOnly->Save(), kReadOnly);
  EXPECT_EQ(readMember(readOnly.get(), raxoProjectStmDrevo, missingArgument()), "abcd");
}

TEST_F(ProjectStreamTest, DeletedStreamLeavesTheFileWithSave) {
  ComPtr<IRAXOProject> project = projectWithMember();
  ASSERT_EQ(project->DeleteStream(raxoProjectStmDrevo, missingArgument()), S_OK);
  // The deletion counts within the open project at once, so a second one finds no stream although
  // the file still holds it until Save.
  EXPECT_EQ(project->DeleteStream(raxoProjectStmDrevo, missingArgument()), kNoSuchStream);
  ASSERT_EQ(project->Save(), S_OK);
  project.reset();
  project = reopen();
  EXPECT_EQ(readOpenResult(project.get(), raxoProjectStmDrevo, missingArgument()), kNoSuchStream);
}

TEST_F(ProjectStreamTest, OperationRulesOfAWritingStream) {
  ComPtr<IRAXOProject> project = newProject();
  ComPtr<IRAXOProjectIOStream> stream = openStream(project.get(), kWrite, raxoProjectStmDrevo);
  auto signal = signalOf(stream.get());
  auto sequential = sequentialOf(stream.get());
  // The start value 99 makes it visible that the refused Write sets its count to 0.
  ULONG written = 99;
  EXPECT_EQ(sequential->Write("lost", 4, &written), E_ACCESSDENIED);
  EXPECT_EQ(written, 0u);
  // Known flags that the stream was not opened for are an access error, even when the permitted
  // one is among them. An unknown flag or none at all is an argument error.
  EXPECT_EQ(signal->BeginStreamOp(kRead), E_ACCESSDENIED);
  EXPECT_EQ(signal->BeginStreamOp(kRead | kWrite), E_ACCESSDENIED);
  EXPECT_EQ(signal->BeginStreamOp(4), E_INVALIDARG);
  EXPECT_EQ(signal->BeginStreamOp(0), E_INVALIDARG);
  ASSERT_EQ(signal->BeginStreamOp(kWrite), S_OK);
  // Operations do not nest, and Close does not end a running one for the caller. Both calls return
  // the same code and leave the operation usable, as the Write below shows.
  EXPECT_EQ(signal->BeginStreamOp(kWrite), kStreamInUse);
  EXPECT_EQ(stream->Close(), kStreamInUse);
  char buffer[4];
  ULONG count = 0;
  EXPECT_EQ(sequential->Read(buffer, sizeof buffer, &count), E_ACCESSDENIED);
  ASSERT_EQ(sequential->Write("kept", 4, &written), S_OK);
  EXPECT_EQ(written, 4u);
  ASSERT_EQ(signal->EndStreamOp(VARIANT_TRUE), S_OK);
  // Ending an operation that is not running fails, whereas a second Close further down succeeds.
  EXPECT_EQ(signal->EndStreamOp(VARIANT_TRUE), E_FAIL);
  const apitest::ErrorRecord error = apitest::takeError();
  EXPECT_EQ(error.guid, IID_IByteStreamSignal);
  ASSERT_EQ(stream->Close(), S_OK);
  EXPECT_EQ(stream->Close(), S_OK);
  EXPECT_EQ(signal->BeginStreamOp(kWrite), E_ACCESSDENIED);
  // "lost" was offered outside an operation and refused, so the member holds the four bytes of
  // "kept" and nothing else.
  EXPECT_EQ(readMember(project.get(), raxoProjectStmDrevo, missingArgument()), "kept");
}

TEST_F(ProjectStreamTest, ReadingStreamGivesWhatIsLeft) {
  ComPtr<IRAXOProject> project = projectWithMember();
  ComPtr<IRAXOProjectIOStream> stream = openStream(project.get(), kRead, raxoProjectStmDrevo);
  auto signal = signalOf(stream.get());
  ASSERT_EQ(signal->BeginStreamOp(kRead), S_OK);
  auto io = ComPtr<IByteStreamIO>::queryFrom(stream.get());
  SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, 10);
  LONG count = 0;
  ASSERT_EQ(io->ReadBytes(&array, &count), S_OK);
  EXPECT_EQ(count, 4);
  // The count tells how much was read. With 4 bytes left and room for 10, the array keeps its 10
  // elements and just the first 4 are filled.
  EXPECT_EQ(array->rgsabound[0].cElements, 10u);
  EXPECT_EQ(std::string(static_cast<const char*>(array->pvData), 4), "abcd");
  EXPECT_EQ(io->WriteBytes(&array), E_ACCESSDENIED);
  SafeArrayDestroy(array);
  char buffer[8];
  ULONG read = 99;
  // The end of the data is no error: Read returns S_OK with a count of 0, which is what the loop
  // in readAll relies on to stop.
  EXPECT_EQ(sequentialOf(stream.get())->Read(buffer, sizeof buffer, &read), S_OK);
  EXPECT_EQ(read, 0u);
  SAFEARRAY* words = SafeArrayCreateVector(VT_I4, 0, 2);
  // The array must hold bytes. An array of VT_I4 elements is refused even though there is nothing
  // left to read.
  EXPECT_EQ(io->ReadBytes(&words, &count), E_INVALIDARG);
  SafeArrayDestroy(words);
  ASSERT_EQ(signal->EndStreamOp(VARIANT_FALSE), S_OK);
  EXPECT_EQ(stream->Close(), S_OK);
}

// ReadBytes reports its count as a LONG: an array of more elements than a LONG can count is
// refused before anything is read, and the read goes on from where it was.
TEST_F(ProjectStreamTest, ReadBytesRefusesAnArrayLongerThanItsCountCanReport) {
  ComPtr<IRAXOProject> project = projectWithMember();
  ComPtr<IRAXOProjectIOStream> stream = openStream(project.get(), kRead, raxoProjectStmDrevo);
  ASSERT_EQ(signalOf(stream.get())->BeginStreamOp(kRead), S_OK);
  // The helper gets the stream inside a running read operation with its four bytes still unread,
  // as the text passed with it says.
  testsupport::expectReadBytesRefusesUncountableArrays(ComPtr<IByteStreamIO>::queryFrom(stream.get()).get(), "abcd");
  ASSERT_EQ(signalOf(stream.get())->EndStreamOp(VARIANT_TRUE), S_OK);
  EXPECT_EQ(stream->Close(), S_OK);
}

// One write operation of `bytes` through WriteBytes, ended with `commit`.
void writeOperation(IRAXOProjectIOStream* stream, const std::string& bytes, VARIANT_BOOL commit) {
  auto signal = signalOf(stream);
  ASSERT_EQ(signal->BeginStreamOp(kWrite), S_OK);
  SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
  std::memcpy(array->pvData, bytes.data(), bytes.size());
  // WriteBytes takes the array by address but leaves it to the caller, who destroys it. The stream
  // stays open afterwards, so further operations can follow.
  EXPECT_EQ(ComPtr<IByteStreamIO>::queryFrom(stream)->WriteBytes(&array), S_OK);
  SafeArrayDestroy(array);
  ASSERT_EQ(signal->EndStreamOp(commit), S_OK);
}

// The commit flag of EndStreamOp is not looked at: an operation ended without commit keeps what
// it wrote, and above all what the committed operations before it wrote, in a new member as in
// one the project file holds already; Save makes all of it final.
TEST_F(ProjectStreamTest, AnOperationEndedWithoutCommitDropsNothingWritten) {
  struct Case {
    const char* what;
    bool existing;
    LONG segment;
  };
  // Segment 0 is the member that projectWithMember has saved with "abcd". Segment 2 does not exist
  // before the test writes it.
  const Case cases[] = {{"new member", false, 2}, {"saved member", true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(m_path);  // each case makes its project anew
    ComPtr<IRAXOProject> project = c.existing ? projectWithMember() : newProject();
    {
      ComPtr<IRAXOProjectIOStream> stream = openStream(project.get(), kWrite, raxoProjectStmDrevo, segmentVariant(c.segment));
      writeOperation(stream.get(), "first", VARIANT_TRUE);
      writeOperation(stream.get(), "second", VARIANT_FALSE);
      writeOperation(stream.get(), "-third", VARIANT_FALSE);
      EXPECT_EQ(stream->Close(), S_OK);
    }
    // The three operations follow one another without a gap: 5, 6 and 6 bytes give 17. In the
    // saved case the old "abcd" is gone, so opening a member for writing replaces its content.
    EXPECT_EQ(readMember(project.get(), raxoProjectStmDrevo, segmentVariant(c.segment)), "firstsecond-third");
    ASSERT_EQ(project->Save(), S_OK);
    project.reset();
    project = reopen();
    EXPECT_EQ(readMember(project.get(), raxoProjectStmDrevo, segmentVariant(c.segment)), "firstsecond-third");
    project.reset();
  }
}

TEST_F(ProjectStreamTest, StreamsOutlivingTheirProjectFailCleanly) {
  ComPtr<IRAXOProject> project = projectWithMember();
  ComPtr<IRAXOProjectIOStream> reader = openStream(project.get(), kRead, raxoProjectStmDrevo);
  // The writer uses a segment of its own, so the two streams open at once belong to different
  // members.
  ComPtr<IRAXOProjectIOStream> writer = openStream(project.get(), kWrite, raxoProjectStmDrevo, segmentVariant(4));
  ASSERT_EQ(signalOf(reader.get())->BeginStreamOp(kRead), S_OK);
  ASSERT_EQ(signalOf(writer.get())->BeginStreamOp(kWrite), S_OK);
  // Unlike Save, Close is not held up by open streams, not even by streams in the middle of an
  // operation.
  ASSERT_EQ(project->Close(), S_OK);
  char buffer[4];
  ULONG count = 0;
  EXPECT_EQ(sequentialOf(reader.get())->Read(buffer, sizeof buffer, &count), hr(0x8004043Du));
  EXPECT_EQ(sequentialOf(writer.get())->Write("x", 1, &count), hr(0x8004043Du));

  ComPtr<IRAXOProject> second = reopen();
  ComPtr<IRAXOProjectIOStream> late = openStream(second.get(), kRead, raxoProjectStmDrevo);
  ASSERT_EQ(signalOf(late.get())->BeginStreamOp(kRead), S_OK);
  // Here the project is released without Close, and the stream must fail with the same code as
  // after an explicit Close.
  second.reset();
  EXPECT_EQ(sequentialOf(late.get())->Read(buffer, sizeof buffer, &count), hr(0x8004043Du));
  for (IRAXOProjectIOStream* stream : {reader.get(), writer.get(), late.get()}) {
    // The operations can still be ended and the streams closed after their project has gone, so a
    // caller's usual tidying up needs no special case.
    EXPECT_EQ(signalOf(stream)->EndStreamOp(VARIANT_FALSE), S_OK);
    EXPECT_EQ(stream->Close(), S_OK);
  }
}

// Title, precursor m/z and peak count of every list, in list order.
std::vector<std::string> listingOf(IPeakListCollection* lists) {
  std::vector<std::string> out;
  LONG count = 0;
  EXPECT_EQ(lists->get_Count(&count), S_OK);
  // Lists are numbered from 1, so the last one has the number `count`.
  for (LONG i = 1; i <= count; ++i) {
    ComPtr<IPeakList> list;
    EXPECT_EQ(lists->get_Item(i, list.put()), S_OK);
    BSTR title = nullptr;
    EXPECT_EQ(list->get_Title(&title), S_OK);
    double precursor = 0;
    EXPECT_EQ(list->get_PrecursorMZRatio(&precursor), S_OK);
    ComPtr<IPeakCollection> peaks;
    EXPECT_EQ(list->get_Peaks(peaks.put()), S_OK);
    LONG peakCount = 0;
    EXPECT_EQ(peaks->get_Count(&peakCount), S_OK);
    // std::to_string writes six decimals, so 445.1234567 would become "445.123457". Precursor
    // values are thus compared to that precision and not bit by bit.
    out.push_back(PAL::toUtf8(taken(title)) + " | " + std::to_string(precursor) + " | " + std::to_string(peakCount));
  }
  return out;
}

TEST_F(ProjectStreamTest, PeakListsLoadBackFromTheProject) {
  ComPtr<IScanCollection> scans;
  ASSERT_EQ(m_sources->get_Scans(scans.put()), S_OK);
  // MS/MS charges from the defaults and at least one peak per list, as the desktop program sets it.
  auto driver = create<IStrovel>(CLSID_Strovel);
  ComPtr<IProcessingOptions> options;
  ASSERT_EQ(driver->get_ProcessingOptions(options.put()), S_OK);
  ComPtr<IMSMSProcessingOptions> msms;
  ASSERT_EQ(options->get_MSMS(msms.put()), S_OK);
  VARIANT none;
  VariantInit(&none);
  none.vt = VT_ARRAY | VT_VARIANT;
  none.parray = SafeArrayCreateVector(VT_VARIANT, 0, 0);
  EXPECT_EQ(msms->put_PrecursorChargeSources(none), S_OK);
  // Clearing the variant also frees the empty array created above.
  VariantClear(&none);
  EXPECT_EQ(msms->put_MinPeakCount(1), S_OK);
  ASSERT_EQ(driver->put_ProcessingOptions(options.get()), S_OK);
  ComPtr<IPeakListCollection> made;
  ASSERT_EQ(driver->CreatePeakLists(scans.get(), made.put()), S_OK);
  const auto status = [&] {
    raxoProcessingStatus_e value = raxoProcessingStatusUnknown;
    EXPECT_EQ(made->get_Status(&value), S_OK);
    return value;
  };
  // CreatePeakLists returns while the lists may still be in the making, so their status is polled
  // while messages are pumped.
  ASSERT_TRUE(apitest::pumpUntil([&] { return status() != raxoProcessingStatusInProgress; }));
  // The wait ends on any status other than InProgress, so success has to be checked separately.
  ASSERT_EQ(status(), raxoProcessingStatusCompleted);
  const std::vector<std::string> saved = listingOf(made.get());
  // Without this check two empty listings would compare equal below and the test would prove
  // nothing.
  ASSERT_FALSE(saved.empty());

  ComPtr<IRAXOProject> project = newProject();
  ComPtr<IRAXOProjectIOStream> stream = openStream(project.get(), kWrite, raxoProjectStmPeakLists);
  ASSERT_EQ(ComPtr<IPeakListCollection2>::queryFrom(made.get())->SaveToStream(stream.get(), missingArgument()), S_OK);
  ASSERT_EQ(stream->Close(), S_OK);
  ASSERT_EQ(project->Save(), S_OK);
  project.reset();

  project = reopen();
  stream = openStream(project.get(), kRead, raxoProjectStmPeakLists);
  auto loaded = create<IPeakListCollection2>(CLSID_PeakListCollection);
  // Loading also needs the collection with the open data source, which is why m_sources stays open
  // throughout.
  ASSERT_EQ(loaded->LoadFromStream(stream.get(), m_sources.get(), missingArgument()), S_OK)
      << PAL::toUtf8(apitest::takeError().description);
  ASSERT_EQ(stream->Close(), S_OK);
  EXPECT_EQ(listingOf(loaded.get()), saved);
  made.reset();
  loaded.reset();
  // Both collections are released first, then the test waits until the detector counts no released
  // jobs, so that none is left over when the fixture is torn down.
  EXPECT_TRUE(apitest::pumpUntil([] { return raxoeng::PeakDetector::sweepReleasedJobs() == 0; }));
}

}  // namespace
