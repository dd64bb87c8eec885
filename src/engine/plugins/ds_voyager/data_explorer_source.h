#pragma once
// One document of the Data Explorer automation server, as the Voyager plug-in uses it: the
// server is created per open, the document is kept in the global interface table and
// fetched for each call. Every failed server call throws ComFailure; the plug-in turns it
// into its own AppError.

#include <cstdint>
#include <string>

#include "data_explorer_com.h"
#include "ds/datasource_intf.h"
#include "ds/utils.h"
#include "platform/com/com_ptr.h"

namespace raxoeng {

class DataExplorerSource {
public:
    DataExplorerSource();
    DataExplorerSource(const DataExplorerSource&) = delete;
    DataExplorerSource& operator=(const DataExplorerSource&) = delete;
    ~DataExplorerSource();

    // Creates the server and replaces the held application; false (after a warning event
    // with the result code) when it cannot be created. Probes the server's type library
    // for the member "SpectrumType" and sets spectrumTypeSupported() when it is declared.
    bool createApplication(const EventSocketPtr& events);
    // Opens the path as a document and keeps it in the global interface table.
    void openDocument(const std::wstring& path);
    // Closes the document and revokes it; every failure is ignored.
    void closeDocument();

    // Ion polarity from long setting 0: absent or 1 gives 0, 2 gives 1, others -1.
    int32_t polarity();
    // Double setting 14 when it exists.
    bool precursorSetting(double& mz);
    int32_t spectrumType();
    void addHeaderItems(HeaderInfo& header);
    // The points of the spectrum over the whole m/z range, appended to `points`.
    void readPoints(DsPointVector& points, uint32_t scanId, const EventSocketPtr& events);

    static bool spectrumTypeSupported() { return s_spectrumTypeSupported; }

private:
    com::ComPtr<dataexplorer::IDocument> document();
    com::ComPtr<dataexplorer::IInstrumentSettings> settings();
    void probeTypeLibrary(const EventSocketPtr& events);

    static bool s_spectrumTypeSupported;
    com::ComPtr<dataexplorer::IApplication> m_application;
    GlobalInterfacePtr m_document;
};

}  // namespace raxoeng
