// Peak-list collections through the COM interface: the job's status, its lists once
// completed, cancelling, a failing job, the options it ran with, formatted output, and
// releasing a collection while its job runs.

#include "eng/peak_detector.h"
#include "job_api_support.h"
#include "recording_stream.h"

#include <chrono>

namespace {

using apitest::ApiTest;
using apitest::RecordingStream;
using com::ComPtr;
using peakapi::contextOf;
using peakapi::countOf;
using peakapi::statusOf;
using peakapi::waitDone;

// Follows a processing job from start to release through the collection that the driver returns
// for it. SetUp fills m_run with four in-memory scans and gives the driver options under which
// each scan yields its own list. A test that must catch a job midway sets blockId before start(),
// waits in waitEntered() until the worker is held, acts, then calls release() and waitDone().
// TearDown repeats the release and pumps until the sweep finds no released job, so that no worker
// runs on into the next test.
class PeakListCollnTest : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    ASSERT_EQ(apitest::callEntry("libstreamkit.so", "DllRegisterServer"), S_OK);
    peakapi::fourScans(m_run);
    m_driver = peakapi::newDriver(peakapi::eachScanAlone());
  }
  void TearDown() override {
    m_run.source->release();  // never leave a worker held by the latch
    m_driver.reset();
    // Every released job ends on its own once unlatched.
    apitest::pumpUntil([] { return raxoeng::PeakDetector::sweepReleasedJobs() == 0; });
    ApiTest::TearDown();
  }

  ComPtr<IPeakListCollection2> start() { return peakapi::startJob(m_driver.get(), m_run.all()); }

  RecordingStream* newStream() {
    RecordingStream* stream = nullptr;
    EXPECT_EQ(com::createObject(&stream), S_OK);
    m_streams.push_back(ComPtr<IUnknown>::attach(stream->innerUnknown()));
    return stream;
  }

  job_test::TestRun m_run;
  ComPtr<IStrovel3> m_driver;
  std::vector<ComPtr<IUnknown>> m_streams;
};

// With no driver behind it the collection has no job, so output is refused with E_INVALIDARG,
// while cancelling succeeds and changes nothing: the status is Unknown before and after.
TEST_F(PeakListCollnTest, ClientCreatedCollectionNeverRuns) {
  auto lists = create<IPeakListCollection2>(CLSID_PeakListCollection);
  EXPECT_EQ(statusOf(lists.get()), raxoProcessingStatusUnknown);
  EXPECT_EQ(countOf(lists.get()), 0);
  EXPECT_EQ(lists->GetLastError(), S_OK);
  RecordingStream* stream = newStream();
  EXPECT_EQ(lists->ExportPeakLists(stream->innerUnknown(), peakapi::formatOptions(raxoPeakListFormatPGF).get(),
                                   peakapi::missingArgument()),
            E_INVALIDARG);
  EXPECT_EQ(lists->SaveToStream(stream->innerUnknown(), peakapi::missingArgument()), E_INVALIDARG);
  EXPECT_TRUE(stream->written.empty());
  EXPECT_EQ(lists->CancelProcessing(), S_OK);
  EXPECT_EQ(statusOf(lists.get()), raxoProcessingStatusUnknown);
}

TEST_F(PeakListCollnTest, ListsAppearOnceTheJobCompleted) {
  m_run.source->blockId = 2;
  auto lists = start();
  // Once this returns the worker is held at id 2, so the InProgress check cannot race with the end
  // of the job. The count must still be 0: lists are not handed out one by one as they are
  // finished.
  ASSERT_TRUE(m_run.source->waitEntered());
  EXPECT_EQ(statusOf(lists.get()), raxoProcessingStatusInProgress);
  EXPECT_EQ(countOf(lists.get()), 0);
  m_run.source->release();
  ASSERT_EQ(waitDone(lists.get()), raxoProcessingStatusCompleted);
  ASSERT_EQ(countOf(lists.get()), 4);
  EXPECT_EQ(lists->GetLastError(), S_OK);

  ComPtr<IPeakList> last;
  ASSERT_EQ(lists->get_Item(4, last.put()), S_OK);
  auto last2 = ComPtr<IPeakList2>::queryFrom(last.get());
  ComPtr<IScanCollection> scans;
  ASSERT_EQ(last->get_Scans(scans.put()), S_OK);
  ComPtr<IScan> scan;
  ASSERT_EQ(scans->get_Item(1, scan.put()), S_OK);
  LONG id = 0;
  EXPECT_EQ(scan->get_Id(&id), S_OK);
  EXPECT_EQ(id, 4) << "the last list holds the last scan";
  ComPtr<IPeakList> none;
  // Items count from 1. An index below the range and one beyond it give different codes: 0 is
  // E_INVALIDARG, 5 of 4 is E_FAIL.
  EXPECT_EQ(lists->get_Item(0, none.put()), E_INVALIDARG);
  EXPECT_EQ(lists->get_Item(5, none.put()), E_FAIL);
  ComPtr<IUnknown> enumerator;
  ASSERT_EQ(lists->get__NewEnum(enumerator.put()), S_OK);
  EXPECT_EQ(apitest::enumerated<IPeakList>(enumerator.get()).size(), 4u);
}

TEST_F(PeakListCollnTest, CancelDuringTheJob) {
  m_run.source->blockId = 2;
  auto lists = start();
  ASSERT_TRUE(m_run.source->waitEntered());
  // Returns while the worker is still held, so cancelling only requests the stop; the status
  // settles after release(). A cancelled job is no error, hence S_OK from GetLastError below.
  EXPECT_EQ(lists->CancelProcessing(), S_OK);
  m_run.source->release();
  EXPECT_EQ(waitDone(lists.get()), raxoProcessingStatusCancelled);
  EXPECT_EQ(countOf(lists.get()), 0);
  EXPECT_EQ(lists->GetLastError(), S_OK);
}

TEST_F(PeakListCollnTest, CancelAfterCompletionKeepsOnlyListsAlreadyRead) {
  auto read = start();
  auto unread = start();
  ASSERT_EQ(waitDone(read.get()), raxoProcessingStatusCompleted);
  ASSERT_EQ(waitDone(unread.get()), raxoProcessingStatusCompleted);
  // This count is what separates the two collections: reading it makes the first one keep its four
  // lists, while the cancel below drops those of the one never asked. Both statuses stay
  // Completed, so the status does not show the loss.
  ASSERT_EQ(countOf(read.get()), 4);
  EXPECT_EQ(read->CancelProcessing(), S_OK);
  EXPECT_EQ(unread->CancelProcessing(), S_OK);
  EXPECT_EQ(statusOf(read.get()), raxoProcessingStatusCompleted);
  EXPECT_EQ(statusOf(unread.get()), raxoProcessingStatusCompleted);
  EXPECT_EQ(countOf(read.get()), 4);
  EXPECT_EQ(countOf(unread.get()), 0);
}

TEST_F(PeakListCollnTest, FailedJobKeepsItsError) {
  // The job fails at id 3 of four, and no lists are handed out for the other scans either.
  m_run.source->failId = 3;
  auto lists = start();
  ASSERT_EQ(waitDone(lists.get()), raxoProcessingStatusError);
  EXPECT_EQ(countOf(lists.get()), 0);
  // GetLastError returns the job's failure as its own HRESULT, so a failing value here is the
  // answer and not a failed call.
  EXPECT_EQ(lists->GetLastError(), static_cast<HRESULT>(job_test::kInjectedHresult));
  const apitest::ErrorRecord error = apitest::takeError();
  EXPECT_EQ(error.guid, IID_IPeakListCollection);
  EXPECT_FALSE(error.description.empty());
  EXPECT_EQ(error.description.find(L"IDispatch error"), std::wstring::npos) << "the catalogue text";
}

TEST_F(PeakListCollnTest, ProcessingOptionsAreThoseOfTheStartAndReadOnly) {
  auto lists = start();
  // A change to the driver after the start reaches neither the job nor its options.
  raxoeng::ProcOpts changed = peakapi::eachScanAlone();
  changed.setFilteringThreshold(0.25);
  ASSERT_EQ(m_driver->put_ProcessingOptions(peakapi::comOptions(changed).get()), S_OK);

  ComPtr<IProcessingOptions> options;
  ASSERT_EQ(lists->get_ProcessingOptions(options.put()), S_OK);
  EXPECT_TRUE(peakapi::engineOptions(options.get()) == peakapi::eachScanAlone());
  ComPtr<IPeakSelectionOptions> selection;
  ASSERT_EQ(options->get_PeakSelection(selection.put()), S_OK);
  // The options are read-only in depth: the nested selection object refuses a change as well.
  EXPECT_EQ(selection->put_FilteringThreshold(0.5), E_ACCESSDENIED);
  ComPtr<IProcessingOptions> again;
  ASSERT_EQ(lists->get_ProcessingOptions(again.put()), S_OK);
  EXPECT_NE(again.get(), options.get()) << "a new object each time";
  EXPECT_EQ(waitDone(lists.get()), raxoProcessingStatusCompleted);
}

TEST_F(PeakListCollnTest, MergeRefusesMzDataAndForeignOptions) {
  job_test::TestRun msms;
  peakapi::fourMsmsScans(msms);
  auto lists = peakapi::startJob(m_driver.get(), msms.all());
  ASSERT_EQ(waitDone(lists.get()), raxoProcessingStatusCompleted);
  com::VariantHolder lines;
  // The format is refused even though the job completed. The VARIANT stays empty, so the later
  // calls can use it again.
  EXPECT_EQ(lists->MergeFormattedPeakData(peakapi::formatOptions(raxoPeakListFormatMZData).get(), lines.get()),
            E_INVALIDARG);
  EXPECT_EQ(lines->vt, VT_EMPTY);
  RecordingStream* foreign = newStream();
  auto* notOptions = reinterpret_cast<IPeakListFormatOptions*>(foreign->innerUnknown());
  EXPECT_EQ(lists->MergeFormattedPeakData(notOptions, lines.get()), E_NOINTERFACE);
  EXPECT_EQ(lists->ExportPeakLists(newStream()->innerUnknown(), notOptions, peakapi::missingArgument()),
            E_NOINTERFACE);

  auto pgf = peakapi::formatOptions(raxoPeakListFormatPGF);
  ASSERT_EQ(pgf->put_TitleIncludeScanLabel(VARIANT_FALSE), S_OK);  // the in-memory scans carry no label
  ASSERT_EQ(lists->MergeFormattedPeakData(pgf.get(), lines.get()), S_OK);
  const std::vector<std::wstring> text = peakapi::elementsOf(*lines.get(), VT_BSTR);
  // One block for each of the four MS/MS scans, since the driver still runs with each scan alone.
  EXPECT_EQ(std::count(text.begin(), text.end(), L"BEGIN IONS"), 4);
}

TEST_F(PeakListCollnTest, ReleasingARunningCollectionIsSafeAndKeepsItsIdTaken) {
  m_run.source->blockId = 2;
  auto lists = start();
  ASSERT_TRUE(m_run.source->waitEntered());
  // Read before the reset, as the id cannot be asked for once the collection is gone.
  const LONG releasedId = contextOf(lists.get());
  lists.reset();  // the job is cancelled; its thread is still held by the latch

  // A second run with its own source is needed because the first source still holds its worker.
  job_test::TestRun other;
  peakapi::fourScans(other);
  auto next = peakapi::startJob(m_driver.get(), other.all());
  EXPECT_NE(contextOf(next.get()), releasedId) << "a live thread keeps its id";
  EXPECT_EQ(waitDone(next.get()), raxoProcessingStatusCompleted);
  next.reset();

  m_run.source->release();
  // The id becomes free only after the thread has ended, so this wait has to come before the next
  // start; otherwise the comparison below would depend on timing.
  ASSERT_TRUE(apitest::pumpUntil([] { return raxoeng::PeakDetector::sweepReleasedJobs() == 0; }));
  auto reused = peakapi::startJob(m_driver.get(), other.all());
  EXPECT_EQ(contextOf(reused.get()), releasedId) << "freed once its thread ended";
  EXPECT_EQ(waitDone(reused.get()), raxoProcessingStatusCompleted);
}

TEST_F(PeakListCollnTest, ReleasingTheDriverDoesNotStopTheJob) {
  m_run.source->blockId = 2;
  auto lists = start();
  ASSERT_TRUE(m_run.source->waitEntered());
  // The collection must carry on by itself: the worker is held, the test's driver reference goes,
  // and all four lists still arrive. TearDown then resets an already empty pointer.
  m_driver.reset();
  m_run.source->release();
  EXPECT_EQ(waitDone(lists.get()), raxoProcessingStatusCompleted);
  EXPECT_EQ(countOf(lists.get()), 4);
}

}  // namespace
