#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "xml/pv_xml_element.h"

namespace halvorn {

class pv_xml_dom_helper;

// One numbered permission of the server security: a plain grant, or one bounded by typed
// parameters (one number that a requested value must equal, not exceed or not fall below,
// or a list of numbers or texts that it must be one of). Only the parameter set that
// belongs to the type is normally filled; a type change clears nothing.
class pv_security_task {
 public:
  enum paramType : int32_t {
    TYPE_BOOL = 0,
    TYPE_LONG_EQUAL = 1,
    TYPE_LONG_MAX = 2,
    TYPE_LONG_MIN = 3,
    TYPE_LONG_LIST = 4,
    TYPE_DOUBLE_EQUAL = 5,
    TYPE_DOUBLE_MAX = 6,
    TYPE_DOUBLE_MIN = 7,
    TYPE_DOUBLE_LIST = 8,
    TYPE_STRING = 9,
    TYPE_STRING_LIST = 10,
    TYPE_GROUP_USERS = 11,   // the member ids of the group that holds the task
    TYPE_GROUPS_USERS = 12,  // the member ids of every group of a user
  };

  pv_security_task();
  pv_security_task(const pv_security_task& other);
  pv_security_task& operator=(const pv_security_task& other);
  virtual ~pv_security_task();

  int getID() const { return id_; }
  void setID(int id) { id_ = id; }
  std::string getDescription() const { return description_; }
  void setDescription(std::string text) { description_ = std::move(text); }
  std::string getNotes() const { return notes_; }
  void setNotes(std::string text) { notes_ = std::move(text); }
  std::string getConstantName() const { return constantName_; }
  void setConstantName(std::string name) { constantName_ = std::move(name); }
  paramType getType() const { return type_; }
  void setType(paramType type) { type_ = type; }

  // True exactly for TYPE_BOOL: a task with parameters is never granted without a value.
  bool isPermitted() const;
  bool isPermitted_long(int32_t value) const;
  bool isPermitted_double(double value) const;
  bool isPermitted_string(std::string value) const;

  // Single-value types replace the value, list types add it; false (nothing stored) for a
  // value of a kind that the type does not take.
  bool addLongParam(int32_t value);
  bool addDoubleParam(double value);
  bool addStringParam(std::string value);
  void clearParams();

  std::vector<int32_t> getLongParams() const;
  std::vector<double> getDoubleParams() const;
  std::vector<std::string> getStringParams() const;
  // Integers, then real numbers (six significant digits), then texts, joined by ", ".
  std::string getAllParamsAsString() const;
  // Replaces the parameters by those the text gives for the type: one number for the
  // single-value types, the whole text for TYPE_STRING, tokens separated by runs of commas
  // and blanks for the list types.
  void setParams(std::string text);

 private:
  int id_ = -1;
  std::string description_;
  std::string notes_;
  std::string constantName_;
  paramType type_ = TYPE_BOOL;
  std::set<int32_t> longParams_;
  std::set<double> doubleParams_;
  std::set<std::string> stringParams_;
};

// The task as the content of a "mss:task" element; both return the helper's validity. A
// missing child fails the read (2055 recorded by the helper). Real values are read in
// double precision.
bool readSecurityTask(pv_xml_dom_helper& helper, pv_xml_element element, pv_security_task& task);
bool writeSecurityTask(pv_xml_dom_helper& helper, pv_xml_element element, const pv_security_task& task);

}  // namespace halvorn
