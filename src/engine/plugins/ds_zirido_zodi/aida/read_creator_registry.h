#pragma once

#include <map>
#include <string>

#include <boost/shared_ptr.hpp>

#include "aida/read_interfaces.h"

namespace ZDAL::AIDA {

// Makes a reader's IAcquiredData for an analysis path; failures are AIDA exceptions.
using ReadCreator = boost::shared_ptr<READ::IAcquiredData> (*)(const std::string& path);

// The process-wide map from READ format id to the creator of the reader for that format.
// The first registration of an id stays.
class ReadCreatorRegistry {
public:
  static ReadCreatorRegistry& Instance();

  void Register(ReadCreator creator, int formatId);
  // True and the creator when the id is present; false and a null creator otherwise.
  bool Lookup(int formatId, ReadCreator& out) const;

private:
  ReadCreatorRegistry() = default;

  std::map<int, ReadCreator> m_creators;
};

// The creator that each format's reader puts here for its registration to enter; null while
// that reader is not built in.
ReadCreator& XmassReadCreatorSlot();
ReadCreator& BafReadCreatorSlot();
ReadCreator& YepReadCreatorSlot();

// Registrations of the three readers, called by the plug-in's exports. Each enters its slot's
// creator under its format id and returns true; an empty slot (format not supported) or a
// failure gives false. The "Try" forms never throw.
bool RegisterXmassReader();
bool TryRegisterXmassReader();
bool RegisterBafReader();
bool TryRegisterBafReader();
bool RegisterYepReader();
bool TryRegisterYepReader();

}  // namespace ZDAL::AIDA
