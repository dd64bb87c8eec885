/*
 * Holds an ordered list of data source specs, refusing null and duplicate entries, and passes
 * collection-wide requests on to the specs in list order. Copying the collection clones its specs,
 * while add stores the pointer it is given. Writing numbers the specs by position, so after a
 * removal the later ones get lower ids at the next write.
 */
#include "eng/ds_spec_colln.h"

#include <algorithm>

#include "pal/assert_failure.h"
#include "pal/log_event.h"
#include "xml_utils/writer.h"

namespace raxoeng {
namespace {

const char* const kSource = "datasource_spec_colln";

// Dereferences the elements unchecked, relying on the null check in add.
std::vector<DataSourceSpecCollection::SpecPtr> deepCopy(const std::vector<DataSourceSpecCollection::SpecPtr>& specs) {
    std::vector<DataSourceSpecCollection::SpecPtr> copies;
    copies.reserve(specs.size());
    for (const auto& spec : specs) copies.emplace_back(new DataSourceSpec(*spec));
    return copies;
}

}  // namespace

DataSourceSpecCollection::DataSourceSpecCollection(bool verifyHashes) : m_verifyHashes(verifyHashes) {}

DataSourceSpecCollection::DataSourceSpecCollection(const DataSourceSpecCollection& other)
    : m_specs(deepCopy(other.m_specs)), m_verifyHashes(other.m_verifyHashes) {}

DataSourceSpecCollection& DataSourceSpecCollection::operator=(const DataSourceSpecCollection& other) {
    // The clones are made before any member changes, so an exception while copying leaves this
    // collection as it was, and self-assignment works too.
    std::vector<SpecPtr> copies = deepCopy(other.m_specs);
    m_specs.swap(copies);
    m_verifyHashes = other.m_verifyHashes;
    return *this;
}

void DataSourceSpecCollection::add(const SpecPtr& spec) {
    if (!spec) throw PAL::AssertFailure(L"ds_specp is NULL", 106, kSource);
    // A pointer stored twice would survive remove, which erases just the first match.
    if (std::find(m_specs.begin(), m_specs.end(), spec) != m_specs.end())
        throw PAL::AppError(static_cast<int32_t>(0x8004043A), PAL::Message(0xC801003A), 114, kSource);
    m_specs.push_back(spec);
}

void DataSourceSpecCollection::remove(const SpecPtr& spec) {
    if (!spec) throw PAL::AssertFailure(L"ds_specp is NULL", 125, kSource);
    const auto found = std::find(m_specs.begin(), m_specs.end(), spec);
    if (found == m_specs.end())
        throw PAL::AppError(static_cast<int32_t>(0x8004043B), PAL::Message(0xC801003B), 133, kSource);
    m_specs.erase(found);
}

void DataSourceSpecCollection::resetOpenErrors() {
    for (const auto& spec : m_specs) spec->resetOpenError();
}

void DataSourceSpecCollection::setOpenErrors(const PAL::AppError& error) {
    for (const auto& spec : m_specs) spec->setOpenError(error);
}

// The same minor goes to the specs in turn, so each sees what earlier ones left in it; an empty
// list leaves it unchanged.
void DataSourceSpecCollection::requireSchemaVersion(int32_t major, int32_t& minor) const {
    for (const auto& spec : m_specs) spec->requireSchemaVersion(major, minor);
}

void DataSourceSpecCollection::write(xmlu::XmlWriter& writer, const EventSocketPtr& socket,
                                     const PAL::SmartPtr<PAL::Progress>& progress) const {
    writer.startElement(L"dataSources").attribute(L"count", xmlu::unsignedToText(static_cast<unsigned int>(m_specs.size())));
    for (std::size_t i = 0; i < m_specs.size(); ++i) {
        // With three specs the count attribute is 3 and the ids are 0, 1 and 2.
        const unsigned int id = static_cast<unsigned int>(i);
        PAL::sendLog(socket, PAL::LogEvent::kDebug2, PAL::Message(0x4C030053).arg(id));
        m_specs[i]->write(writer, id);
        if (progress) progress->step(1);
    }
    writer.endElement();
}

}  // namespace raxoeng
