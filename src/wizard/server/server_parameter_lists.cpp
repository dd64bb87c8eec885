/*
 * Reads a server's enzymes, databases, modifications and taxonomies into lists of names, one file
 * after another. A time check comes before each file object is built and hands it the time that
 * remains. A file that cannot be read is reported and the next one is still tried, whereas a
 * passed deadline or a stop request ends the retrieval at once. The connection settings are shared
 * by all the files, and the names are copied out before the file objects are deleted.
 */
#include "server/server_parameter_lists.h"

#include <chrono>

#include "pal/ansi_code_page.h"
#include "core/pv_connection_settings.h"
#include "config/pv_databaseoptions.h"
#include "config/pv_databases.h"
#include "config/pv_datfile.h"
#include "chemistry/pv_enzyme.h"
#include "chemistry/pv_enzymefile.h"
#include "chemistry/pv_masses.h"
#include "chemistry/pv_modfile.h"
#include "chemistry/pv_modification.h"
#include "taxonomy/pv_taxonomychoice.h"
#include "taxonomy/pv_taxonomyfile.h"
#include "server/parameter_list_request.h"
#include "server/server_entry.h"
#include "server/server_session.h"
#include "app/wizard_text.h"

namespace wizard {

using namespace halvorn;

namespace {

constexpr int kAminoAcids = 0;
constexpr int32_t kDefaultLimitSeconds = 60;

// Drops one trailing carriage return, such as remains when a line ending in CR LF is split at the
// LF.
std::wstring titleText(std::string title) {
  if (!title.empty() && title.back() == '\r') title.pop_back();
  return PAL::fromAnsiCodePage(title);
}

}  // namespace

ServerParameterLists::ServerParameterLists(std::shared_ptr<ApplicationLog> log) : log_(std::move(log)) {}

// Defined here because the header only declares the library classes, and deleting them through
// unique_ptr needs their full types.
ServerParameterLists::~ServerParameterLists() = default;

void ServerParameterLists::release() {
  // The mod file goes before the masses, since it was built with a plain pointer to them. The
  // modification names are not emptied here; retrieve clears them itself when it starts.
  modFile_.reset();
  taxonomyFile_.reset();
  masses_.reset();
  enzymeFile_.reset();
  datFile_.reset();
  databases_.clear();
  enzymes_.clear();
  taxonomies_.clear();
}

void ServerParameterLists::reportFailure(const char* what, const std::string& base, const std::string& error) {
  // Set even without a log, and overwritten by each further failure, so the last one remains. The
  // log line below is masked again as a whole because the base address enters it unmasked.
  errorText_ = maskAddressSecrets(maskKnownSecret(PAL::fromAnsiCodePage(error), sessionId_));
  if (!log_) return;
  log_->add(kLogError, maskAddressSecrets(maskKnownSecret(
                           fillPlaceholders(L"Error returned while getting '%s' from Parvex Server '%s' ('%s')",
                                            {PAL::fromAnsiCodePage(what), PAL::fromAnsiCodePage(base), errorText_}),
                           sessionId_)));
}

bool ServerParameterLists::retrieve(const ServerEntry& entry, const ServerSession* session) {
  // Without a session the id is empty. The limit of 0 selects the entry's time-out, and the empty
  // function means no stop request.
  return retrieve(entry, session != nullptr ? session->sessionId() : std::wstring(), 0, {});
}

bool ServerParameterLists::retrieve(const ServerEntry& entry, const std::wstring& sessionId, int32_t limitSeconds,
                                    const std::function<bool()>& stopRequested) {
  release();
  modifications_.clear();
  errorText_.clear();
  // Must be set before the first failure can be reported, because reportFailure masks this id in
  // its texts.
  sessionId_ = sessionId;
  // A limit of 20 is used as it is; 0 with an entry time-out of 90 gives 90, and 0 with 0 gives
  // 60.
  if (limitSeconds <= 0) limitSeconds = entry.timeoutSeconds() > 0 ? entry.timeoutSeconds() : kDefaultLimitSeconds;
  bool result = true;
  const std::string base = PAL::toAnsiCodePage(entry.url());
  pv_connection_settings settings;
  if (!sessionId.empty()) settings.setSessionID(PAL::toAnsiCodePage(sessionId));
  entry.applyTo(&settings);
  // The bounds of the plain-text lists hold for each file: its size, its entries (counted
  // while it is read), the deadline and the stop request (asked while it is fetched and read).
  settings.setStopRequested(stopRequested);
  settings.setMaxReplyBytes(kMaxParameterListBytes);
  settings.setMaxEntries(static_cast<int32_t>(kMaxParameterListEntries));
  // One deadline for the five files: each request gets what is left of it. Each file object
  // goes as soon as its names are copied, so only one file is held at a time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
  const auto timeLeft = [&](const char* what) {
    // The cast cuts off fractions, so 0.9 seconds left becomes 0 and counts as passed. The library
    // is therefore given a limit of at least 1 second.
    const auto left = std::chrono::duration_cast<std::chrono::seconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() >= 1 && !(stopRequested && stopRequested())) {
      settings.setRequestTimeLimit(static_cast<int>(left.count()));
      return true;
    }
    reportFailure(what, base, stopRequested && stopRequested() ? "request cancelled"
                                                               : "time limit of " + std::to_string(limitSeconds) +
                                                                     " seconds passed");
    // Names already read from earlier files are given up too, apart from the modifications.
    release();
    return false;
  };

  if (!timeLeft("enzymes")) return false;
  enzymeFile_ = std::make_unique<pv_enzymefile>(base.c_str(), &settings);
  if (enzymeFile_->isValid()) {
    for (int i = 0; i < enzymeFile_->getNumberOfEnzymes(); ++i)
      enzymes_.push_back(titleText(enzymeFile_->getEnzymeByNumber(i)->getTitle()));
  } else {
    result = false;
    reportFailure("enzymes", base, enzymeFile_->getLastErrorString());
  }
  enzymeFile_.reset();

  if (!timeLeft("parvex.dat")) return false;
  datFile_ = std::make_unique<pv_datfile>(base.c_str(), 0, &settings);
  // Used only while datFile_ exists; the names are copied before the reset below.
  const pv_databases* databases = datFile_->getDatabases();
  if (datFile_->isValid() && databases != nullptr && databases->isSectionAvailable()) {
    for (int i = 0; i < databases->getNumberOfDatabases(); ++i) {
      const pv_databaseoptions* database = databases->getDatabase(i);
      // Inactive databases and those of another type are left out without an error.
      if (database->isActive() && database->getDBType() == kAminoAcids)
        databases_.push_back(PAL::fromAnsiCodePage(database->getName()));
    }
  } else {
    result = false;
    // A valid file whose databases section is unavailable is reported under a name of its own,
    // which tells it from an unreadable file.
    reportFailure(datFile_->isValid() ? "parvex.dat(Databases)" : "parvex.dat", base, datFile_->getLastErrorString());
  }
  datFile_.reset();

  if (!timeLeft("masses")) return false;
  // Kept until the mod file has been read, as that object receives a plain pointer to the masses.
  // It has its own time check, which makes five checks for four lists.
  masses_ = std::make_unique<pv_masses>(base.c_str(), &settings);
  if (!timeLeft("mod_file")) return false;
  modFile_ = std::make_unique<pv_modfile>(base.c_str(), masses_.get(), false, &settings);
  if (modFile_->isValid()) {
    for (int i = 0; i < modFile_->getNumberOfModifications(); ++i) {
      const pv_modification* modification = modFile_->getModificationByNumber(i);
      if (!modification->isHidden()) modifications_.push_back(titleText(modification->getTitle()));
    }
  } else {
    result = false;
    reportFailure("mod_file", base, modFile_->getLastErrorString());
  }
  // Reset before the masses it points to.
  modFile_.reset();
  masses_.reset();

  if (!timeLeft("taxonomy")) return false;
  taxonomyFile_ = std::make_unique<pv_taxonomyfile>(base.c_str(), &settings);
  if (taxonomyFile_->isValid()) {
    for (int i = 0; i < taxonomyFile_->getNumberOfEntries(); ++i)
      taxonomies_.push_back(titleText(taxonomyFile_->getEntryByNumber(i)->getTitle()));
  } else {
    result = false;
    reportFailure("taxonomy", base, taxonomyFile_->getLastErrorString());
  }
  taxonomyFile_.reset();
  // One failed file empties the databases, enzymes and taxonomies, including those read well. The
  // error text is left for the caller.
  if (!result) release();
  return result;
}

}  // namespace wizard
