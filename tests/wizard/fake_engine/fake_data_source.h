/*
 * Stands for one opened data source and serves its header from the same object. The collection
 * makes it, sets what was opened and then hands it out; experiment type and header texts come from
 * the script read at construction, so a script written later changes only later objects.
 */
#pragma once
// FakeDataSource: a data source that the fake engine opened, which is also its own header: the
// experiment type, sample name and sample id of the script.

#include <string>

#include "fake_object.h"
#include "platform/com/bstr.h"

namespace fake_engine {

class FakeDataSource final : public FakeObject, public IDataSourceObj, public IDataSourceHeader {
 public:
  COM_OBJECT_UNKNOWN()
  COM_DISPATCH_IMPL(IDataSourceObj, raxoapiTypeLib)
  void* findInterface(REFIID iid) override;

  // Called by the collection before a client sees the object; until then the format is the default
  // below.
  void setOpened(raxoDataSourceFormat_e format, const std::wstring& path) {
    format_ = format;
    path_ = path;
  }

  // IDataSourceObj
  HRESULT get_Format(raxoDataSourceFormat_e* pVal) override { return answer("get_Format", format_, pVal); }
  FAKE_NOT_USED(get_Path(BSTR*))
  FAKE_NOT_USED(get_Sample(LONG*))
  FAKE_NOT_USED(get_DataAcquisitionComplete(VARIANT_BOOL*))
  HRESULT get_Header(IDataSourceHeader** pVal) override;
  HRESULT get_ExperimentType(raxoExperimentType_e* pVal) override {
    return answer("get_ExperimentType", script_.experimentType, pVal);
  }
  FAKE_NOT_USED(get_IsCentroided(VARIANT_BOOL*))

  // IDataSourceHeader
  HRESULT get_SampleName(BSTR* pVal) override { return text("get_SampleName", script_.sampleName, pVal); }
  HRESULT get_SampleId(BSTR* pVal) override { return text("get_SampleId", script_.sampleId, pVal); }
  FAKE_NOT_USED(get_Comment(BSTR*))
  FAKE_NOT_USED(get_CreationDate(BSTR*))
  FAKE_NOT_USED(get_Operator(BSTR*))
  FAKE_NOT_USED(get_Version(BSTR*))
  FAKE_NOT_USED(get_Instrument(BSTR*))
  FAKE_NOT_USED(get_InstrumentMethod(BSTR*))
  FAKE_NOT_USED(get_ExtendedInfo(VARIANT*))

 private:
  // The string is allocated only after the call is recorded and not failed by the script; the
  // caller owns it.
  HRESULT text(const char* name, const std::wstring& value, BSTR* pVal) const {
    return answerObject(name, {}, pVal, [&] { return com::allocBstr(value); });
  }

  raxoDataSourceFormat_e format_ = raxoDataSourceFormatText;
  std::wstring path_;
};

}  // namespace fake_engine
