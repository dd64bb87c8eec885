/*
 * Gives callers one view of a parameter definition whatever its value type, so definitions of
 * different types can be handled together. A caller asks GetType for the type code and then picks
 * the GetValue or GetPermittedValues overload whose argument fits; the result codes report an
 * absent field or a type mismatch.
 */
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace ZDAL::AIDA {

// One parameter definition of any value type. Results: 0 done, 1 not set, 3 the entry holds
// another value type (the argument is then left unchanged).
class IParameterDefinitionEntry {
public:
  virtual int GetType() const = 0;
  virtual const int& GetKey() const = 0;
  virtual std::string& GetName(std::string& out) const = 0;
  virtual int GetDisplayName(std::string& out) const = 0;
  virtual int GetGroup(std::string& out) const = 0;
  virtual int GetUnit(std::string& out) const = 0;
  virtual int GetText4(std::string& out) const = 0;
  virtual int GetPermittedValuesText(std::string& out) const = 0;
  // Chosen by element type: a double parameter and a parameter holding a list of doubles both use
  // this overload.
  virtual int GetPermittedValues(std::vector<std::pair<double, std::string>>& out) const = 0;
  virtual int GetPermittedValues(std::vector<std::pair<int, std::string>>& out) const = 0;
  virtual int GetValue(std::vector<std::string>& out) const = 0;
  virtual int GetValue(std::vector<double>& out) const = 0;
  virtual int GetValue(std::vector<int>& out) const = 0;
  virtual int GetValue(std::string& out) const = 0;
  virtual int GetValue(double& out) const = 0;
  virtual int GetValue(int& out) const = 0;
  virtual int GetKindCode(int& out) const = 0;
  virtual int GetDescription(std::string& out) const = 0;
  virtual int GetDisplayOrder(int& out) const = 0;
  virtual ~IParameterDefinitionEntry() = default;
};

}  // namespace ZDAL::AIDA
