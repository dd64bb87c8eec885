/*
 * Holds the user's settings in memory, moves them to and from the stored profile, and turns them
 * into what a search or a server request needs. load and save share section and key names, so a
 * key changed in one has to change in the other. retrieveServerParameters fetches the server's
 * lists and, on success, adjusts the chosen database, taxonomy, enzyme and modifications to them.
 * The server entry is derived from the plain fields by selectServer and follows their changes only
 * when that runs again.
 */
#include "preferences/wizard_preferences.h"

#include <algorithm>

#include "preferences/maker_addresses.h"
#include "server/parameter_list_request.h"
#include "preferences/password_scrambler.h"
#include "platform/com/com_ptr.h"
#include "platform/com/runtime.h"
#include "platform/com/safearray.h"
#include "platform/com/variant_holder.h"
#include "preferences/preference_values.h"
#include "raxoapi_idl.h"
#include "server/request_thread_block.h"
#include "server/request_wait_dialog.h"
#include "server/server_message_target.h"
#include "server/server_parameter_lists.h"
#include "server/session_parameter_list_request.h"
#include "server/server_session.h"
#include "app/wizard_text.h"

namespace wizard {

namespace {

const wchar_t kGeneral[] = L"Preferences\\General";
const wchar_t kDataFile[] = L"Preferences\\DataFile";
const wchar_t kServer[] = L"Preferences\\ParvexServer";
const wchar_t kChemistry[] = L"Preferences\\ProteinChemistry";
const wchar_t kStopMasses[] = L"Preferences\\StopMasses";

// A request for kGroupAll matches each group, so one call can treat a single group or all of them.
bool inGroup(int32_t group, int32_t wanted) { return group == kGroupAll || group == wanted; }

// A code outside 1 to 3 is stored as an empty text, which accessOfName reads back as 1.
std::wstring accessName(int32_t access) {
  switch (access) {
    case 1: return L"Registry";
    case 2: return L"Direct";
    case 3: return L"Proxy";
    default: return L"";
  }
}

// Only two names are told apart, in either letter case; anything else, an empty text included,
// counts as 1, the "Registry" setting.
int32_t accessOfName(const std::wstring& name) {
  const std::wstring lower = asciiLower(name);
  if (lower == L"direct") return 2;
  if (lower == L"proxy") return 3;
  return 1;
}

// Access modes of a server entry: 0 direct, 1 the system's settings, 2 the named proxy.
int32_t entryAccessMode(int32_t httpAccess) {
  // The two numberings differ: 2 turns into 0 and 3 into 2, while 1 and any unknown value give 1.
  if (httpAccess == 2) return 0;
  if (httpAccess == 3) return 2;
  return 1;
}

bool containsIgnoringCase(const std::vector<std::wstring>& list, const std::wstring& value) {
  const std::wstring wanted = asciiLower(value);
  return std::any_of(list.begin(), list.end(), [&](const std::wstring& entry) { return asciiLower(entry) == wanted; });
}

}  // namespace

// Does not call setDefaults. That call creates the processing record for kAll, and load reads only
// records that already exist, so defaults have to be set before loading for that record to be
// filled.
WizardPreferences::WizardPreferences() : defaultServerUrl(MakerAddresses::load(ApplicationProfile()).defaultServerUrl) {
  typeNames.fillDefaults();
}

// Resets only the groups asked for. securityUser and securityPassword belong to none of them and
// stay as they are.
void WizardPreferences::setDefaults(int32_t group) {
  if (inGroup(group, kGroupGeneral)) alwaysOnTop = 1;
  if (inGroup(group, kGroupProcessing)) setProcessingDefaults();
  if (inGroup(group, kGroupServer)) {
    searchUserName = L"Parvex Wizard";
    email.clear();
    httpTimeout = 7200;
    listTimeout = kDefaultListTimeout;
    httpProtocol = 1;
    httpAccess = 1;
    httpProxy.clear();
    // One address and index 0 are set together, so the index points into the list.
    serverUrls.assign(1, defaultServerUrl);
    currentServerIndex = 0;
  }
  if (inGroup(group, kGroupProteinChemistry)) {
    database = L"MSDB";
    taxonomy = L"All\tEntries";
    enzyme = L"Trypsin";
    missedCleavages = L"1";
    fixedModifications.clear();
    variableModifications.clear();
  }
  if (inGroup(group, kGroupStopMasses)) {
    inactiveStopMasses.clear();
    activeStopMasses.clear();
  }
}

// Replaces the record for kAll and makes it the current one, so a current record exists
// afterwards. Records of other types stay in the map. Pointers to the former kAll record become
// invalid.
void WizardPreferences::setProcessingDefaults() {
  readSupportedFormats();
  auto record = std::make_unique<ProcessingPreferences>(DataSourceTypeNames::kAll);
  record->setDefaults();
  processing[DataSourceTypeNames::kAll] = std::move(record);
  currentDataSourceType = DataSourceTypeNames::kAll;
  treatAsCentroided = 1;
}

void WizardPreferences::readSupportedFormats() {
  // Filled anew, so defaults set a second time do not list a format twice.
  supportedFormats.clear();
  com::ComPtr<IDataSourceCollection> collection;
  if (FAILED(CoCreateInstance(CLSID_DataSourceCollection, nullptr, CLSCTX_ALL,
                              com::InterfaceId<IDataSourceCollection>::value(), collection.putVoid())) ||
      !collection) {
    return;  // no engine: no supported formats, which start-up reports
  }
  com::VariantHolder formats;
  // The list was cleared above, so a failed query leaves it empty rather than with earlier
  // formats.
  if (FAILED(collection->get_FormatsSupported(formats.put()))) return;
  const std::vector<int32_t> found = formatsOfVariant(*formats.get());
  supportedFormats.insert(supportedFormats.end(), found.begin(), found.end());
}

// Accepts a one-dimensional array whose elements have the size of a VARIANT. Any other shape, or a
// failing array call, gives an empty list instead of an error.
std::vector<int32_t> WizardPreferences::formatsOfVariant(const VARIANT& value) {
  std::vector<int32_t> formats;
  if ((value.vt & VT_ARRAY) == 0 || value.parray == nullptr) return formats;
  SAFEARRAY* array = value.parray;
  if (SafeArrayGetDim(array) != 1 || SafeArrayGetElemsize(array) != sizeof(VARIANT)) return formats;
  // These start values describe an empty range.
  LONG lower = 0, upper = -1;
  if (FAILED(SafeArrayGetLBound(array, 1, &lower)) || FAILED(SafeArrayGetUBound(array, 1, &upper))) return formats;
  void* data = nullptr;
  if (FAILED(SafeArrayAccessData(array, &data))) return formats;
  // An empty array gives no data but is locked all the same: it is unlocked in every case, or
  // it could not be destroyed.
  const auto* elements = static_cast<const VARIANT*>(data);
  // The data pointer addresses the element at the lower bound, so counting starts at 0 whatever
  // that bound is: bounds 1 to 3 give upper - lower = 2 and the indices 0, 1 and 2.
  for (LONG index = 0; elements != nullptr && index <= upper - lower; ++index) {
    // Elements of another variant type are skipped, so the result can be shorter than the array.
    if (elements[index].vt == VT_I4) formats.push_back(elements[index].lVal);
  }
  SafeArrayUnaccessData(array);
  return formats;
}

// Gives 1 when the profile reported no problem and 0 otherwise. Reading goes on after a problem,
// so on 0 some fields may already have new values.
int32_t WizardPreferences::load() {
  // Cleared first, so the return value speaks only of this run.
  profile_.clearProblem();
  const PreferenceValues values(profile_);
  values.readFlag(kGeneral, L"AlwaysOnTop", alwaysOnTop);
  // Each pass sets the current type, so the last record visited stays as the fallback when the
  // stored name below can't be used.
  for (auto& [type, record] : processing) {
    record->load(values, typeNames.name(type));
    currentDataSourceType = type;
  }
  std::wstring currentName;
  values.readText(kDataFile, L"CurrentDatafile", currentName);
  int32_t namedType = 0;
  // The stored name counts only if it is known and its type has a record; otherwise
  // currentDataSourceType would point to a type without settings.
  if (!currentName.empty() && typeNames.findByName(currentName, namedType) && findProcessing(namedType) != nullptr) {
    currentDataSourceType = namedType;
  }
  values.readFlag(kDataFile, L"TreatAsCentroided", treatAsCentroided);
  values.readText(kServer, L"Username", searchUserName);
  values.readText(kServer, L"Email", email);
  values.readText(kServer, L"SecUsername", securityUser);
  // Starts as the current password in its stored form, so if the read leaves the variable
  // untouched, the unscrambling below gives the current password back.
  std::wstring storedPassword = PasswordScrambler::scramble(securityPassword);
  values.readText(kServer, L"SecPassword", storedPassword);
  securityPassword = PasswordScrambler::unscramble(storedPassword);
  values.readInt(kServer, L"httpTimeout", httpTimeout);
  values.readInt(kServer, L"listTimeout", listTimeout);
  values.readInt(kServer, L"httpProtocol", httpProtocol);
  // A text left unchanged by the read maps to 1, the same value that setDefaults uses.
  std::wstring accessText = L"Registry";
  values.readText(kServer, L"httpAccess", accessText);
  httpAccess = accessOfName(accessText);
  values.readText(kServer, L"httpProxy", httpProxy);
  // Emptied first, so an empty list after reading means that no server was stored. The default
  // address then fills it, and index 0 is valid from there on.
  serverUrls.clear();
  values.readList(kServer, L"Server", serverUrls);
  if (serverUrls.empty()) serverUrls.push_back(defaultServerUrl);
  values.readInt(kServer, L"CurrentParvexServer", currentServerIndex);
  // A stored index is outside input: one outside the list (negative too) becomes 0.
  if (currentServerIndex < 0 || currentServerIndex >= static_cast<int32_t>(serverUrls.size())) currentServerIndex = 0;
  values.readText(kChemistry, L"Database", database);
  values.readText(kChemistry, L"Taxonomy", taxonomy);
  values.readText(kChemistry, L"Enzyme", enzyme);
  values.readText(kChemistry, L"MaxCleavage", missedCleavages);
  values.readList(kChemistry, L"Fixed", fixedModifications);
  values.readList(kChemistry, L"Variable", variableModifications);
  inactiveStopMasses.clear();
  activeStopMasses.clear();
  values.readList(kStopMasses, L"Inactive", inactiveStopMasses);
  values.readList(kStopMasses, L"Active", activeStopMasses);
  return profile_.problem().empty() ? 1 : 0;
}

// Writes the fields under the keys that load reads and gives 1 or 0 in the same way. A problem
// does not stop the remaining writes, so on 0 the profile may be partly updated.
int32_t WizardPreferences::save() const {
  profile_.clearProblem();
  const PreferenceValues values(profile_);
  values.writeFlag(kGeneral, L"AlwaysOnTop", alwaysOnTop);
  for (const auto& [type, record] : processing) record->save(values, typeNames.name(type));
  // Stored by name, not by number; load finds the type again through findByName.
  values.writeText(kDataFile, L"CurrentDatafile", typeNames.name(currentDataSourceType));
  values.writeFlag(kDataFile, L"TreatAsCentroided", treatAsCentroided);
  values.writeText(kServer, L"Username", searchUserName);
  values.writeText(kServer, L"Email", email);
  values.writeText(kServer, L"SecUsername", securityUser);
  values.writeText(kServer, L"SecPassword", PasswordScrambler::scramble(securityPassword));
  values.writeInt(kServer, L"httpTimeout", httpTimeout);
  values.writeInt(kServer, L"listTimeout", listTimeout);
  values.writeInt(kServer, L"httpProtocol", httpProtocol);
  values.writeText(kServer, L"httpAccess", accessName(httpAccess));
  values.writeText(kServer, L"httpProxy", httpProxy);
  values.writeList(kServer, L"Server", serverUrls);
  values.writeInt(kServer, L"CurrentParvexServer", currentServerIndex);
  values.writeText(kChemistry, L"Database", database);
  values.writeText(kChemistry, L"Taxonomy", taxonomy);
  values.writeText(kChemistry, L"Enzyme", enzyme);
  values.writeText(kChemistry, L"MaxCleavage", missedCleavages);
  values.writeList(kChemistry, L"Fixed", fixedModifications);
  values.writeList(kChemistry, L"Variable", variableModifications);
  values.writeList(kStopMasses, L"Inactive", inactiveStopMasses);
  values.writeList(kStopMasses, L"Active", activeStopMasses);
  return profile_.problem().empty() ? 1 : 0;
}

// Takes over only the groups asked for. The security user and password, the lists fetched from the
// server and the supported formats are not copied. An existing server entry is not rebuilt either;
// it follows the copied fields at the next selectServer.
void WizardPreferences::copyFrom(const WizardPreferences& source, int32_t group) {
  if (inGroup(group, kGroupGeneral)) alwaysOnTop = source.alwaysOnTop;
  if (inGroup(group, kGroupProcessing)) copyProcessing(source);
  if (inGroup(group, kGroupServer)) {
    searchUserName = source.searchUserName;
    email = source.email;
    httpTimeout = source.httpTimeout;
    listTimeout = source.listTimeout;
    httpProtocol = source.httpProtocol;
    httpAccess = source.httpAccess;
    httpProxy = source.httpProxy;
    // List and index are copied together, as the index has a meaning only for its own list.
    serverUrls = source.serverUrls;
    currentServerIndex = source.currentServerIndex;
  }
  if (inGroup(group, kGroupProteinChemistry)) {
    database = source.database;
    taxonomy = source.taxonomy;
    enzyme = source.enzyme;
    missedCleavages = source.missedCleavages;
    fixedModifications = source.fixedModifications;
    variableModifications = source.variableModifications;
  }
  if (inGroup(group, kGroupStopMasses)) {
    inactiveStopMasses = source.inactiveStopMasses;
    activeStopMasses = source.activeStopMasses;
  }
}

// Each record is duplicated, so later edits on one side don't reach the other. Pointers obtained
// from findProcessing on this object become invalid here.
void WizardPreferences::copyProcessing(const WizardPreferences& source) {
  // The source must be another object: with itself as source, the records would be gone before
  // they are copied.
  processing.clear();
  for (const auto& [type, record] : source.processing) processing[type] = std::make_unique<ProcessingPreferences>(*record);
  currentDataSourceType = source.currentDataSourceType;
  treatAsCentroided = source.treatAsCentroided;
}

// The list limit is capped by the general one: 60 with an httpTimeout of 30 gives 30, with 7200 it
// stays 60. A listTimeout of 0 or less means the default, and an httpTimeout of 0 or less sets no
// cap.
int32_t WizardPreferences::listTimeoutSeconds() const {
  const int32_t own = listTimeout > 0 ? listTimeout : kDefaultListTimeout;
  return httpTimeout > 0 ? std::min(own, httpTimeout) : own;
}

// An index outside the list gives an empty address. The check is needed because selectServer
// stores its argument as it comes.
std::wstring WizardPreferences::currentServerUrl() const {
  if (currentServerIndex < 0 || currentServerIndex >= static_cast<int32_t>(serverUrls.size())) return L"";
  return serverUrls[static_cast<std::size_t>(currentServerIndex)];
}

// Brings the server entry in line with the plain fields. The entry is created once and then
// updated in place, so a reference handed out by currentServerEntry keeps naming the same object.
// An index outside the list gives an entry with an empty address.
void WizardPreferences::selectServer(int32_t index) {
  currentServerIndex = index;
  if (currentServer) {
    currentServer->setUrl(currentServerUrl());
  } else {
    currentServer = std::make_unique<ServerEntry>(currentServerUrl());
  }
  currentServer->setPassword(securityPassword);
  currentServer->setUserName(securityUser);
  currentServer->setHttpMode(httpProtocol != 0 ? 1 : 0);
  // The entry gets the limit for lists, not the longer one that searches may use.
  currentServer->setTimeoutSeconds(listTimeoutSeconds());
  currentServer->setProxyServer(httpProxy);
  currentServer->setAccessMode(entryAccessMode(httpAccess));
}

// Rebuilds the entry's values on each call, so fields edited since the last selection are
// included. The entry stays owned by this object.
ServerEntry& WizardPreferences::currentServerEntry() {
  selectServer(currentServerIndex);
  return *currentServer;
}

// Builds a new object owned by the caller. Unlike the server entry, it carries the name and e-mail
// address of the search user, not the security login, and takes httpAccess in its own numbering
// without entryAccessMode.
std::unique_ptr<ServerConnectionSettings> WizardPreferences::makeConnectionSettings() const {
  auto settings = std::make_unique<ServerConnectionSettings>();
  settings->serverUrl = currentServerUrl();
  settings->userName = searchUserName;
  settings->userEmail = email;
  settings->httpTimeoutSeconds = httpTimeout;
  settings->listTimeoutSeconds = listTimeoutSeconds();
  settings->httpMinorVersion = httpProtocol;
  settings->accessType = httpAccess;
  settings->proxyServer = httpProxy;
  return settings;
}

std::unique_ptr<SearchParameters> WizardPreferences::makeSearchParameters() const {
  auto parameters = std::make_unique<SearchParameters>();
  parameters->resetTolerance();
  parameters->database = database;
  parameters->enzyme = enzyme;
  parameters->fixedModifications.insert(parameters->fixedModifications.end(), fixedModifications.begin(),
                                        fixedModifications.end());
  parameters->variableModifications.insert(parameters->variableModifications.end(), variableModifications.begin(),
                                           variableModifications.end());
  parameters->missedCleavages = missedCleavages;
  parameters->taxonomy = taxonomy;
  // Without a current record, the tolerance, its unit and the report fields keep what the new
  // object and resetTolerance gave them.
  if (const ProcessingPreferences* record = currentProcessing()) {
    parameters->peptideTolerance = record->peptideTolerance;
    parameters->toleranceUnit = record->peptideToleranceUnit;
    parameters->reportCount = record->reportCount;
    parameters->reportType = record->summary;
  }
  parameters->title.clear();
  return parameters;
}

// Gives null for a type without a record. The pointer does not own the record and ends with it, as
// when setProcessingDefaults or copyProcessing replaces it.
ProcessingPreferences* WizardPreferences::findProcessing(int32_t type) const {
  const auto found = processing.find(type);
  return found == processing.end() ? nullptr : found->second.get();
}

// Uses the session only if it exists and has an id; an empty id counts as no session. The address
// is masked before it is shown, here and in the log.
RequestResult WizardPreferences::retrieveServerParameters(const std::shared_ptr<ServerMessageTarget>& target,
                                                          ServerSession* session, const plat::ui::UiPorts* ui) {
  target->sendText(L"Trying to communicate with " + maskAddressSecrets(currentServerUrl()), kTextInformation);
  const RequestResult result = (session == nullptr || session->sessionId().empty())
                                   ? retrievePlainText(target, ui)
                                   : retrieveWithSession(target, *session, ui);
  // A failed retrieval keeps the lists, and so the user's choices, as they were: a list that
  // broke off must not drop a stored modification for good.
  if (!isRequestError(result)) checkAgainstServerLists();
  return result;
}

RequestResult WizardPreferences::retrievePlainText(const std::shared_ptr<ServerMessageTarget>& target,
                                                   const plat::ui::UiPorts* ui) {
  // Settings, request and block are held by shared pointers, so they outlive this method if a
  // worker still holds them when the wait ends early.
  std::shared_ptr<const ServerConnectionSettings> settings = makeConnectionSettings();
  auto request = std::make_shared<ParameterListRequest>(settings, target);
  auto block = std::make_shared<RequestThreadBlock>(request);
  logMessage(kLogInfo, 133, {maskAddressSecrets(settings->serverUrl)});
  // The request's own limit bounds the wait; the windows stay responsive meanwhile.
  if (!RequestWaitDialog::runAndWait(ui, block, maskAddressSecrets(settings->serverUrl), settings->listTimeoutSeconds))
    return WIZ_E_CANNOT_CONNECT;
  // The target's last state decides here; the lists of the request are taken over only after it
  // reached the finished state.
  if (target->lastState() == kStateFailed) return block->result;
  if (target->lastState() != kStateFinished) return kRequestOk;
  // Entries with a type are preferred, because they let databasesOfTypes leave some out; the plain
  // list serves when there are none.
  serverDatabases = request->databaseTypes().empty() ? request->databases() : databasesOfTypes(request->databaseTypes());
  serverEnzymes = request->enzymes();
  serverModifications = request->modifications();
  serverTaxonomies = request->taxonomies();
  return kRequestOk;
}

RequestResult WizardPreferences::retrieveWithSession(const std::shared_ptr<ServerMessageTarget>& target,
                                                     ServerSession& session, const plat::ui::UiPorts* ui) {
  logMessage(kLogInfo, 133, {maskAddressSecrets(currentServerUrl())});
  // Has to come before the request is built: it creates currentServer if there is none yet and
  // brings its login, limits and proxy up to date.
  selectServer(currentServerIndex);
  std::shared_ptr<const ServerConnectionSettings> settings = makeConnectionSettings();
  // The worker reads its own copies of the entry and the session id.
  auto request = std::make_shared<SessionParameterListRequest>(settings, target, *currentServer, session.sessionId(), log);
  auto block = std::make_shared<RequestThreadBlock>(request);
  if (!RequestWaitDialog::runAndWait(ui, block, maskAddressSecrets(settings->serverUrl), settings->listTimeoutSeconds))
    return WIZ_E_CANNOT_CONNECT;
  // The worker's own error code is not passed on; the caller sees E_FAIL. Returning here also
  // leaves all four lists unchanged.
  if (isRequestError(block->result)) return E_FAIL;
  serverDatabases = request->databases();
  serverEnzymes = request->enzymes();
  serverTaxonomies = request->taxonomies();
  serverModifications = request->modifications();
  return kRequestOk;
}

// Each entry is a name, a blank and a type. "MSDB AA" gives "MSDB", while an entry ending in "NA"
// is left out. Without a blank, find gives npos and the whole entry is kept.
std::vector<std::wstring> WizardPreferences::databasesOfTypes(const std::vector<std::wstring>& types) {
  std::vector<std::wstring> databases;
  for (const std::wstring& entry : types) {
    if (entry.size() >= 2 && entry.compare(entry.size() - 2, 2, L"NA") == 0) continue;
    databases.push_back(entry.substr(0, entry.find(L' ')));
  }
  return databases;
}

// A choice the server doesn't list is replaced by the server's first entry, whereas an unlisted
// modification is dropped, since a list of modifications may be empty. Each change is logged under
// its own message number.
void WizardPreferences::checkAgainstServerLists() {
  checkChoice(database, serverDatabases, 146);
  checkChoice(taxonomy, serverTaxonomies, 147);
  checkChoice(enzyme, serverEnzymes, 148);
  checkModifications(variableModifications, 149);
  checkModifications(fixedModifications, 150);
}

void WizardPreferences::checkChoice(std::wstring& value, const std::vector<std::wstring>& serverList,
                                    unsigned messageId) const {
  // An empty server list says nothing about the choice, so it is kept. A match in another letter
  // case counts as well and leaves the user's spelling.
  if (serverList.empty() || containsIgnoringCase(serverList, value)) return;
  // Logged before the assignment, as the message names the old value and its replacement: "MSDB"
  // against a list starting with "SwissProt" reports both and ends as "SwissProt".
  logMessage(kLogWarning, messageId, {value, serverList.front()});
  value = serverList.front();
}

void WizardPreferences::checkModifications(std::vector<std::wstring>& chosen, unsigned messageId) const {
  std::vector<std::wstring> kept;
  for (const std::wstring& modification : chosen) {
    // Compared exactly, letter case included, unlike in checkChoice. Entries that match keep their
    // order.
    if (std::find(serverModifications.begin(), serverModifications.end(), modification) != serverModifications.end()) {
      kept.push_back(modification);
    } else {
      logMessage(kLogWarning, messageId, {modification});
    }
  }
  chosen = std::move(kept);
}

void WizardPreferences::logMessage(int32_t level, unsigned id, const std::vector<std::wstring>& arguments) const {
  // The log is optional; without one the message is dropped and the caller goes on.
  if (log) log->add(level, fillPlaceholders(wizardString(id), arguments));
}

}  // namespace wizard
