#pragma once

#include <string>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "xmass/parameter_definition_collection_all_types.h"
#include "xmass/typed_definition_maps.h"

namespace ZDAL::AIDA::XMASS {

// Builds the definition of one parameter of the definition file with the right value type,
// then enters it into the definition tables. The setters keep the first value set.
class ITypeExtractor {
public:
  virtual ~ITypeExtractor() = default;

  // Inserts a copy of the definition under its id; false when the id is already there.
  virtual bool AddToDefinitions(TypedDefinitionMaps& maps) = 0;
  virtual void AddToCollection(ParameterDefinitionCollectionAllTypes& collection) = 0;
  // 1 int, 2 double, 3 string, 16, 32, 48 their vectors.
  virtual int GetType() const = 0;
  virtual void SetDisplayName(const std::string& text) = 0;
  virtual void SetGroup(const std::string& text) = 0;
  virtual void SetUnit(const std::string& text) = 0;
  // Parses the default text as a value text of the parameter's type; sets a default always.
  virtual void SetDefault(const std::string& text) = 0;
  // The allowed values; kept by int parameters only.
  virtual void SetValueList(const std::vector<std::pair<int, std::string>>& values) = 0;
  virtual void SetDescription(const std::string& text) = 0;
  virtual void SetDisplayOrder(int order) = 0;

  // The extractor for a basetype ("bool", "int", "enum", "float", "double", "string") and a
  // dimension (0 single value, 1 vector). Anything else raises CAIDAFactoryException 3.
  static boost::shared_ptr<ITypeExtractor> Factory(const std::string& basetype, int dimension, int id,
                                                   const std::string& name);
};

}  // namespace ZDAL::AIDA::XMASS
