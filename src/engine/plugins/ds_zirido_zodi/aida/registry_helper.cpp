/*
 * Reads and writes text values in the registry through one connected root and one open key, and
 * turns failures into return values or exceptions. Connect must succeed before OpenKey or
 * CreateKey, and one of these before a value is read or set. Each step reports only true or false,
 * while the codes pile up in an error list that the next successful Connect clears. The two free
 * functions at the end run that whole sequence on a helper of their own, so callers share no state
 * through them.
 */
#include "aida/registry_helper.h"

#include <exception>

#include "ds/registry_failure.h"
#include "pal/utf8_lenient.h"
#include "zfl/zfl_supp_exception.h"

namespace ZDAL::AIDA {

namespace {

constexpr long kErrorBadNetPath = 53;
constexpr long kErrorInvalidParameter = 87;
constexpr long kErrorException = 1064;
constexpr size_t kStringLimit = 2048;

}  // namespace

// Returns false in every case, so that a caller can record the code and leave in a single return
// statement.
bool CRegistryHelper::fail(long code)
{
  m_errors.push_back(static_cast<uint32_t>(code));
  return false;
}

bool CRegistryHelper::Connect(int rootCode, const char* machine)
{
  // Drops the earlier key and connection first, so a refused root leaves the helper disconnected
  // instead of still on its old one.
  Close();
  if (machine != nullptr) return fail(kErrorBadNetPath);
  switch (rootCode) {
    case kRootCurrentUser:
      m_hive = registry::Hive::CurrentUser;
      break;
    case kRootClassesRoot:
      m_hive = registry::Hive::ClassesRoot;
      break;
    case kRootPerformanceData:
    case kRootUsers:
    case kRootCurrentConfig:
    case kRootDynData:
      return fail(kErrorBadNetPath);
    default:
      m_hive = registry::Hive::LocalMachine;
  }
  m_connected = true;
  m_errors.clear();
  return true;
}

bool CRegistryHelper::CreateKey(const char* path, bool* created)
{
  if (!m_connected) return fail(ERROR_INVALID_HANDLE);
  if (path == nullptr) return fail(kErrorInvalidParameter);
  try {
    m_key = registry::Key();
    const LONG result = registry::Key::create(m_hive, PAL::utf8ToWideLenient(path), m_key, created);
    if (result != ERROR_SUCCESS) return fail(result);
    m_path = path;
    return true;
  } catch (const std::exception&) {
    return fail(kErrorException);
  }
}

bool CRegistryHelper::OpenKey(const char* path)
{
  if (!m_connected) return fail(ERROR_INVALID_HANDLE);
  if (path == nullptr) return fail(kErrorInvalidParameter);
  try {
    // The old key is released before the attempt; after a failed open, later value calls cannot
    // reach the key opened before.
    m_key = registry::Key();
    const LONG result = registry::Key::open(m_hive, PAL::utf8ToWideLenient(path), m_key);
    if (result != ERROR_SUCCESS) return fail(result);
    m_path = path;
    return true;
  } catch (const std::exception&) {
    return fail(kErrorException);
  }
}

bool CRegistryHelper::QueryValue(const char* name, registry::Value& out)
{
  if (name == nullptr) return fail(kErrorInvalidParameter);
  try {
    const LONG result = m_key.queryValue(PAL::utf8ToWideLenient(name), out);
    // Success short-circuits, so only a failing result is added to the error list.
    return result == ERROR_SUCCESS || fail(result);
  } catch (const std::exception&) {
    return fail(kErrorException);
  }
}

bool CRegistryHelper::SetValue(const char* name, const registry::Value& value)
{
  if (name == nullptr) return fail(kErrorInvalidParameter);
  try {
    const LONG result = m_key.setValue(PAL::utf8ToWideLenient(name), value);
    return result == ERROR_SUCCESS || fail(result);
  } catch (const std::exception&) {
    return fail(kErrorException);
  }
}

bool CRegistryHelper::ReadString(const char* name, std::string& out)
{
  out.clear();
  registry::Value value;
  if (!QueryValue(name, value)) return false;
  // The stored type is not checked: the data are taken as text up to the first zero.
  const std::string text = PAL::wideToUtf8Lenient(value.codeUnits());
  // Without a zero, find gives npos and the limit wins: 3000 bytes are cut to 2048, while "ab", a
  // zero and "cd" give "ab".
  out = text.substr(0, std::min(text.find('\0'), kStringLimit));
  return true;
}

bool CRegistryHelper::WriteString(const char* name, const std::string& text)
{
  return SetValue(name, registry::Value::string(PAL::utf8ToWideLenient(text)));
}

void CRegistryHelper::Close()
{
  m_key = registry::Key();
  m_path.clear();
  m_connected = false;
}

std::string ReadRegistryString(int rootCode, const std::string& path, const std::string& name,
                               const std::string& defaultText, bool writeDefault)
{
  CRegistryHelper registry;
  if (!registry.Connect(rootCode)) throw ZFL::GENERIC::CZflSuppException(33);
  std::string value;
  if (registry.OpenKey(path.c_str()) && registry.ReadString(name.c_str(), value)) return value;
  // A value that is not there takes the default; a registry that cannot be read is raised.
  const uint32_t failure = registry.Errors().empty() ? 0 : registry.Errors().back();
  // The last code belongs to whichever step failed, since a failed open skips the read. Code 1064
  // marks an exception caught in the helper, not a registry result, so it bypasses this check and
  // leads to the default.
  if (failure != kErrorException)
    raxoeng::registryReadSucceeded(registry.Hive(), static_cast<LONG>(failure), __LINE__, __FILE__);
  if (!writeDefault) return defaultText;
  try {
    WriteRegistryString(rootCode, path, name, defaultText);
  } catch (...) {
    // Writing the default back is a courtesy; the default is the answer either way.
  }
  return defaultText;
}

void WriteRegistryString(int rootCode, const std::string& path, const std::string& name, const std::string& text)
{
  using ZFL::GENERIC::CZflSuppException;
  CRegistryHelper registry;
  if (!registry.Connect(rootCode)) throw CZflSuppException(33);
  if (!registry.OpenKey(path.c_str())) {
    // Creation is tried only after a failed open, so an existing key is used as it is.
    if (!registry.CreateKey(path.c_str())) throw CZflSuppException(34, path);
    if (!registry.OpenKey(path.c_str())) throw CZflSuppException(35, path);
  }
  if (!registry.WriteString(name.c_str(), text)) throw CZflSuppException(37, path + "\\" + name + "=" + text);
}

}  // namespace ZDAL::AIDA
