#pragma once
// Helpers of the data-source tests: a plug-in manager of the test's own (plug-in files stay
// loaded, so every plug-in set gets its own manager), fixtures of the scripted plug-in
// (format 1), and variants for object arguments.

#include "api_test_support.h"
#include "eng/dsi_factory_mgr.h"
#include "pal/code_cvt.h"
#include "pal/utf8_lenient.h"
#include "scripted_fixture.h"

#include <filesystem>
#include <ostream>
#include <string>

namespace datatest {

constexpr raxoDataSourceFormat_e kScripted = static_cast<raxoDataSourceFormat_e>(1);
constexpr raxoDataSourceFormat_e kMzXml = static_cast<raxoDataSourceFormat_e>(10);

// A BSTR that frees itself.
class Text {
 public:
  explicit Text(const std::string& text) : m_text(com::allocBstr(PAL::fileNameToWide(text))) {}
  ~Text() { SysFreeString(m_text); }
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  operator BSTR() const { return m_text; }  // NOLINT: passed where a BSTR is expected

 private:
  BSTR m_text;
};

inline std::wstring taken(BSTR text) {
  std::wstring result = com::bstrText(text);
  SysFreeString(text);
  return result;
}

inline VARIANT missingArgument() {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ERROR;
  v.scode = DISP_E_PARAMNOTFOUND;
  return v;
}

// A variant borrowing `object` (no reference).
inline VARIANT objectVariant(IUnknown* object) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_UNKNOWN;
  v.punkVal = object;
  return v;
}

// What a data-source object answers about itself.
struct SourceAnswers {
  LONG format = -2;
  LONG sample = 0;
  LONG experiment = -2;
  VARIANT_BOOL centroided = 1;
  VARIANT_BOOL complete = 1;
  bool operator==(const SourceAnswers& o) const {
    return format == o.format && sample == o.sample && experiment == o.experiment && centroided == o.centroided &&
           complete == o.complete;
  }
};

inline std::ostream& operator<<(std::ostream& out, const SourceAnswers& a) {
  return out << "format " << a.format << ", sample " << a.sample << ", experiment " << a.experiment << ", centroided "
             << a.centroided << ", complete " << a.complete;
}

inline SourceAnswers answersOf(IDataSourceObj* source) {
  SourceAnswers a;
  raxoDataSourceFormat_e format = static_cast<raxoDataSourceFormat_e>(-2);
  raxoExperimentType_e experiment = static_cast<raxoExperimentType_e>(-2);
  EXPECT_EQ(source->get_Format(&format), S_OK);
  EXPECT_EQ(source->get_Sample(&a.sample), S_OK);
  EXPECT_EQ(source->get_ExperimentType(&experiment), S_OK);
  EXPECT_EQ(source->get_IsCentroided(&a.centroided), S_OK);
  EXPECT_EQ(source->get_DataAcquisitionComplete(&a.complete), S_OK);
  a.format = format;
  a.experiment = experiment;
  return a;
}

class DataApiTest : public apitest::ApiTest {
 protected:
  void SetUp() override {
    apitest::ApiTest::SetUp();
    usePlugins(HALVORN_TEST_PLUGIN_DIR);
  }
  void TearDown() override {
    raxoeng::DsiFactoryMgr::setInstance(PAL::SmartPtr<raxoeng::DsiFactoryMgr>());
    apitest::ApiTest::TearDown();
  }

  void usePlugins(const std::string& folder) {
    raxoeng::DsiFactoryMgr::setInstance(
        PAL::SmartPtr<raxoeng::DsiFactoryMgr>(new raxoeng::DsiFactoryMgr(PAL::fromUtf8(folder))));
  }
  // A folder of the test's own holding links to the named plug-in files of the build.
  void useLinkedPlugins(const std::vector<std::string>& files) {
    const std::string folder = m_folder + "/plugins";
    std::filesystem::create_directories(folder);
    for (const std::string& file : files)
      std::filesystem::create_symlink(apitest::serverPath(file.c_str()), folder + "/" + file);
    usePlugins(folder);
  }

  std::string writeScripted(const std::string& name, const scripted::Source& source) {
    const std::string path = m_folder + "/" + name;
    EXPECT_TRUE(scripted::writeFixture(path, source));
    return path;
  }

  com::ComPtr<IDataSourceCollection2> newCollection() {
    return create<IDataSourceCollection2>(CLSID_DataSourceCollection);
  }

  HRESULT open(IDataSourceCollection2* collection, const std::string& path, com::ComPtr<IDataSourceObj>& source,
               raxoDataSourceFormat_e format = kScripted) {
    Text text(path);
    return collection->Open(format, text, 1, missingArgument(), source.put());
  }
};

}  // namespace datatest
