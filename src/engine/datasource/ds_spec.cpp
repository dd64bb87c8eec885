/*
 * Describes one data source to open: its format, path, sample and optional parameters, together
 * with the error of the last attempt to open it. Required values are tracked as set or unset, and
 * reading an unset one throws. The path is kept in a full form and a form resolved against the
 * project home folder, and opening uses the resolved one. The whole description can be written as
 * XML.
 */
#include "eng/ds_spec.h"

#include "ds/types.h"
#include "pal/assert_failure.h"
#include "pal/shown_name.h"
#include "pal/utf8_lenient.h"
#include "xml_utils/writer.h"

namespace raxoeng {
namespace {

const char* const kSource = "datasource_spec";

// Stands for "no failure" in m_openError; checkOpenError recognises it by its HRESULT.
PAL::AppError noError(int32_t line) {
    return PAL::AppError(PAL::AppError::kNoErrorHresult, PAL::Message(PAL::AppError::kNoErrorMessageId), line, kSource);
}

[[noreturn]] void notSet(int32_t line) {
    throw PAL::AppError(static_cast<int32_t>(0x8004041A), PAL::Message(0xC801001A), line, kSource);
}

void checkSample(int32_t sample) {
    if (sample == 0) throw PAL::AppError(static_cast<int32_t>(0x80040804), PAL::Message(0xC8020004), 163, kSource);
}

// Little-endian byte order of xmlu::doubleToBase64.
constexpr int kLittleEndian = 1;

}  // namespace

DataSourceSpec::DataSourceSpec() : m_openError(noError(207)) {}

DataSourceSpec::DataSourceSpec(int32_t format, const PAL::FilePath& path, int32_t sample,
                               const DataSourceParams& params)
    : m_params(params), m_openError(noError(207)) {
    checkSample(sample);
    setFormat(format);
    // An empty path does not fail the construction. It leaves the path unset, and reading it later
    // throws.
    setPath(path);
    setSample(sample);
}

void DataSourceSpec::setFormat(int32_t format) {
    m_format = format;
    m_formatSet = true;
}

int32_t DataSourceSpec::format() const {
    if (!m_formatSet) notSet(59);
    return m_format;
}

void DataSourceSpec::setPath(const PAL::FilePath& path) {
    // An empty text names no file (it is not the current folder): the path is left unset.
    if (path.isEmpty() && path.isRelative()) {
        // This also discards a path set earlier.
        m_multiPath = MultiPath();
        return;
    }
    // Uses the home folder known at this moment; setProjectHomePath handles a later change.
    m_multiPath.assign(path, m_homePath);
}

void DataSourceSpec::setMultiPath(const MultiPath& multiPath) { m_multiPath = multiPath; }

void DataSourceSpec::path(PAL::FilePath& out) const {
    if (m_multiPath.isFullEmpty()) notSet(84);
    // Gives the full path whether or not it could be resolved; activePath is the one that requires
    // a resolved path.
    out = m_multiPath.fullPath();
}

void DataSourceSpec::activePath(PAL::FilePath& out) const {
    // Tested before the plain unset case, so the caller learns why the path did not resolve. The
    // error carries both the full path and the disagreement text.
    if (m_multiPath.isResolvedEmpty() && !m_multiPath.disagreement().empty()) {
        throw PAL::AppError(static_cast<int32_t>(0x80040802),
                            PAL::Message(0xC8020003)
                                .arg(PAL::shownName(m_multiPath.fullPath().text()))
                                .arg(m_multiPath.disagreement()),
                            101, kSource);
    }
    if (m_multiPath.isResolvedEmpty()) notSet(102);
    out = m_multiPath.resolvedPath();
}

void DataSourceSpec::setProjectHomePath(const PAL::FilePath& home, bool rebase) {
    if (home.isEmpty()) throw PAL::AssertFailure(L"Empty project home path", 125, kSource);
    // Handled before the comparison below, so a rebase is carried out even when the home folder is
    // unchanged.
    if (rebase) {
        m_multiPath.rebase(home);
        m_homePath = home;
        return;
    }
    if (home == m_homePath) return;
    m_multiPath.resolve(home);
    // Updated after resolve, so if that throws the old home stays recorded and a repeated call is
    // not skipped as unchanged.
    m_homePath = home;
}

void DataSourceSpec::setSample(int32_t sample) {
    checkSample(sample);
    m_sample = sample;
    m_sampleSet = true;
}

int32_t DataSourceSpec::sample() const {
    if (!m_sampleSet) notSet(151);
    return m_sample;
}

void DataSourceSpec::checkOpenError() const {
    // Throws a copy and keeps the stored error, so each call throws again until the error is reset
    // or replaced.
    if (m_openError.hresult() != PAL::AppError::kNoErrorHresult) throw PAL::AppError(m_openError);
}

void DataSourceSpec::resetOpenError() { m_openError = noError(207); }

void DataSourceSpec::setOpenError(const PAL::AppError& error) { m_openError = error; }

void DataSourceSpec::requireSchemaVersion(int32_t major, int32_t& minor) const {
    const int32_t dataFormat = format();
    // Raises the minor version but does not lower it: for this format, 1.2 becomes 1.4 and 1.5
    // stays. Other major versions and formats are left alone. An unset format throws before any of
    // this is tested.
    if (major == 1 && dataFormat == raxoDataSourceFormatAgilentQTof && minor < 4) minor = 4;
}

void DataSourceSpec::write(xmlu::XmlWriter& writer, uint32_t id) const {
    // Format and sample are read before the element starts, so an unset one throws before anything
    // is written.
    const int32_t dataFormat = format();
    const int32_t dataSample = sample();
    writer.startElement(L"dataSource").attribute(L"id", xmlu::unsignedToText(id));
    writer.textElement(L"format", xmlu::intToText(dataFormat));
    m_multiPath.writeXml(writer);
    writer.textElement(L"sample", xmlu::unsignedToText(static_cast<unsigned int>(dataSample)));
    writer.textElement(L"verifyHash", m_verifyHash);
    // Optional parts are left out when unset. The tests are needed because the getters throw for
    // an unset value.
    if (m_params.isScanTypeSet()) {
        const ScanType type = m_params.scanType();
        writer.startElement(L"scanType");
        writer.textElement(L"class", xmlu::intToText(type.scanClass));
        writer.textElement(L"msLevel", xmlu::intToText(type.msLevel));
        writer.textElement(L"ionPolarity", xmlu::intToText(type.ionPolarity));
        writer.endElement();
    }
    if (m_params.isPrecursorMzSet())
        writer.textElement(L"preMZ", xmlu::doubleToBase64(m_params.precursorMZ(), kLittleEndian));
    if (m_params.isPrecursorChargeSet())
        writer.textElement(L"preCharge", xmlu::intToText(m_params.precursorCharge()));
    // Written for false as well as true, since a missing element means the value was not set.
    if (m_params.isCentroidedSet()) writer.textElement(L"centroided", xmlu::boolToText(m_params.isCentroided(), true));
    writer.endElement();
}

}  // namespace raxoeng
