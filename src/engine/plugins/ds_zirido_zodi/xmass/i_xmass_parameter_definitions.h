#pragma once

#include <boost/shared_ptr.hpp>

#include "aida/read_interfaces.h"
#include "xmass/parameter_definition_collection_all_types.h"

namespace ZDAL::AIDA::XMASS {

// The parameter definitions of one XMASS acquisition mode, with their (name, id) lists.
class IXmassParameterDefinitions : public READ::IParameterDefinitionCollection {
public:
  ~IXmassParameterDefinitions() override = default;
  virtual boost::shared_ptr<ParameterDefinitionCollectionAllTypes> GetDefinitionCollection() const = 0;
};

}  // namespace ZDAL::AIDA::XMASS
