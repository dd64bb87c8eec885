#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/application_log.h"
#include "preferences/application_profile.h"
#include "platform/com/variant.h"
#include "platform/ui/ui_ports.h"
#include "preferences/data_source_type_names.h"
#include "preferences/processing_preferences.h"
#include "server/request_result.h"
#include "server/search_parameters.h"
#include "server/server_connection_settings.h"
#include "server/server_entry.h"

namespace wizard {

class ServerMessageTarget;
class ServerSession;

// Groups of preferences that the defaults and copies work on.
enum PreferenceGroup : int32_t {
  kGroupAll = 0,
  kGroupGeneral = 1,
  kGroupProcessing = 2,
  kGroupServer = 3,
  kGroupProteinChemistry = 4,
  kGroupStopMasses = 5,
};

// All settings of the wizard, kept in the application profile under "Preferences\...":
// processing and search values per data-source type, the search servers with their HTTP and
// login settings, the protein chemistry, the stop masses, and the lists last fetched from the
// current server. It also builds the per-request records of the server traffic.
class WizardPreferences {
 public:
  WizardPreferences();

  // Defaults of one group (0 all). The processing group asks the engine which formats it
  // supports (none when the engine's data-source collection cannot be created, so start-up
  // ends with message 151) and takes the peak-picking defaults from a fresh engine object.
  void setDefaults(int32_t group);
  // 1 when every value could be read or written, 0 when the registry failed (a damaged hive
  // file, for instance, which the store never writes over): load then keeps the current values
  // of what it could not read, and profileProblem() tells the store's message.
  int32_t load();
  int32_t save() const;
  // The registry's failure met by the last load or save ("registry hive <file> is corrupt:
  // line N: ..."); empty when there was none.
  const std::wstring& profileProblem() const { return profile_.problem(); }
  // Copies one group (0 all) from `source`.
  void copyFrom(const WizardPreferences& source, int32_t group);

  std::wstring currentServerUrl() const;
  // Makes `index` current and points the current server entry at it with this object's
  // login and access settings.
  void selectServer(int32_t index);
  ServerEntry& currentServerEntry();
  std::unique_ptr<ServerConnectionSettings> makeConnectionSettings() const;
  std::unique_ptr<SearchParameters> makeSearchParameters() const;
  ProcessingPreferences* findProcessing(int32_t type) const;
  ProcessingPreferences* currentProcessing() const { return findProcessing(currentDataSourceType); }

  // Fetches the current server's databases, enzymes, modifications and taxonomies (plain text
  // without a login session, through the parser library with one), then checks the stored
  // choices against them. Returns 0 or the failure code; a failure keeps the lists and the
  // stored choices as they were. Both roads run on a worker thread within the list time-out;
  // with `ui` and a main window the windows stay responsive meanwhile and the user may cancel
  // (a failure, WIZ_E_CANNOT_CONNECT).
  RequestResult retrieveServerParameters(const std::shared_ptr<ServerMessageTarget>& target, ServerSession* session,
                                         const plat::ui::UiPorts* ui = nullptr);
  // Replaces stored choices that the server's lists lack, with a warning each.
  void checkAgainstServerLists();
  // The databases of a "[DB_type]" list: entries ending in "NA" dropped, the others cut
  // before their first blank.
  static std::vector<std::wstring> databasesOfTypes(const std::vector<std::wstring>& types);
  // The VT_I4 elements of a one-dimensional array of variants (the engine's supported
  // formats), in order; none for any other value.
  static std::vector<int32_t> formatsOfVariant(const VARIANT& value);

  std::shared_ptr<ApplicationLog> log;
  DataSourceTypeNames typeNames;
  int32_t alwaysOnTop = 0;
  std::map<int32_t, std::unique_ptr<ProcessingPreferences>> processing;
  int32_t treatAsCentroided = 0;
  int32_t currentDataSourceType = DataSourceTypeNames::kAll;
  std::wstring searchUserName;
  std::wstring email;
  std::wstring securityUser;
  std::wstring securityPassword;
  int32_t httpTimeout = 0;
  // Limit in seconds of the parameter lists, server checks and logins: no request of theirs
  // waits longer for the server (never longer than httpTimeout, the search's limit, either).
  int32_t listTimeout = kDefaultListTimeout;
  static constexpr int32_t kDefaultListTimeout = 60;
  int32_t listTimeoutSeconds() const;
  int32_t httpProtocol = 0;
  int32_t httpAccess = 0;  // 1 system settings, 2 direct, 3 the proxy below
  std::wstring httpProxy;
  std::vector<std::wstring> serverUrls;
  std::wstring database;
  std::wstring taxonomy;
  std::wstring enzyme;
  std::wstring missedCleavages;
  std::vector<std::wstring> fixedModifications;
  std::vector<std::wstring> variableModifications;
  std::vector<std::wstring> inactiveStopMasses;
  std::vector<std::wstring> activeStopMasses;
  std::vector<std::wstring> serverDatabases;
  std::vector<std::wstring> serverModifications;
  std::vector<std::wstring> serverEnzymes;
  std::vector<std::wstring> serverTaxonomies;
  std::wstring defaultServerUrl;
  std::vector<int32_t> supportedFormats;
  std::unique_ptr<ServerEntry> currentServer;
  int32_t currentServerIndex = 0;

 private:
  void setProcessingDefaults();
  void readSupportedFormats();
  void copyProcessing(const WizardPreferences& source);
  RequestResult retrievePlainText(const std::shared_ptr<ServerMessageTarget>& target, const plat::ui::UiPorts* ui);
  RequestResult retrieveWithSession(const std::shared_ptr<ServerMessageTarget>& target, ServerSession& session,
                                    const plat::ui::UiPorts* ui);
  void logMessage(int32_t level, unsigned id, const std::vector<std::wstring>& arguments) const;
  // Replaces `value` by the list's first entry when the list is not empty and lacks it.
  void checkChoice(std::wstring& value, const std::vector<std::wstring>& serverList, unsigned messageId) const;
  void checkModifications(std::vector<std::wstring>& chosen, unsigned messageId) const;
  ApplicationProfile profile_;
};

}  // namespace wizard
