/*
 * Generates thin inline accessors that forward to a data member, so presence, storage and
 * ownership rules stay in the member's own type. Stem is pasted into the function names, while the
 * member and schema type are inserted as written. By-name updates and deletes first turn the name
 * into an index and then take the same path as the by-number ones. The text list works on a bare
 * vector and so does its own range checks: appending null adds an empty text, but updating with
 * null is refused and returns false.
 */
#pragma once
// The accessors that the element-class pattern gives every member, generated from one line
// per member so that each class keeps the names its file format asks for:
//   PV_XML_TEXT_ACCESSORS(Title, title_, "xs:string") gives haveTitle, getTitle, setTitle,
//   dropTitle and getTitleSchemaType over a pv_xml_value<std::string> member;
// the INT, DOUBLE and BOOL forms do the same for int, double and bool members (the bool
// getter is is<Stem>); CHILD gives have/get/set/drop/schema type of an optional owned child;
// LIST gives getNumberOf<Plural>, get/update/delete/append<Stem>, clear<Plural> and the
// schema type of an owned list.

#include <string>

// The setter turns null into an empty string and still calls set, so drop is the call that removes
// a value. The getter returns a new string, so getTitle().c_str() is valid only until the end of
// the full expression; passing it straight to a setter is fine, keeping the pointer is not. When
// adding a line to one of these macros, end the line before it with a backslash, and avoid //
// comments inside, since they would swallow the joined lines after them.
#define PV_XML_TEXT_ACCESSORS(Stem, member, schemaType)                                        \
  bool have##Stem() const { return member.have(); }                                            \
  std::string get##Stem() const { return member.get(); }                                       \
  void set##Stem(const char* value) { member.set(value == nullptr ? std::string() : value); } \
  void drop##Stem() { member.drop(); }                                                         \
  std::string get##Stem##SchemaType() const { return schemaType; }

// The getter returns a bare int with no room to signal absence, so a caller that must tell an
// unset value from a number has to ask have first. For example, (SpecGroup, specGroup_,
// "xs:integer") gives haveSpecGroup, getSpecGroup, setSpecGroup, dropSpecGroup and
// getSpecGroupSchemaType. The schema type is only a name handed back to callers; the setter does
// not check the value against it.
#define PV_XML_INT_ACCESSORS(Stem, member, schemaType)              \
  bool have##Stem() const { return member.have(); }                 \
  int get##Stem() const { return member.get(); }                    \
  void set##Stem(int value) { member.set(value); }                  \
  void drop##Stem() { member.drop(); }                              \
  std::string get##Stem##SchemaType() const { return schemaType; }

// The setter passes the number on unchanged, with no range or NaN test here. Zero is a value like
// any other: setting 0.0 still goes through set, and only drop asks the member to remove it.
#define PV_XML_DOUBLE_ACCESSORS(Stem, member, schemaType)           \
  bool have##Stem() const { return member.have(); }                 \
  double get##Stem() const { return member.get(); }                 \
  void set##Stem(double value) { member.set(value); }               \
  void drop##Stem() { member.drop(); }                              \
  std::string get##Stem##SchemaType() const { return schemaType; }

// There are three states to keep apart: absent, false and true. Copying code should therefore test
// have before it sets, as pv_umod_neutralloss does with its flag, or an absent value would turn
// into an explicit one. The parameter is a plain bool, so a text argument converts as a pointer:
// setHidden("false") would pass true.
#define PV_XML_BOOL_ACCESSORS(Stem, member, schemaType)             \
  bool have##Stem() const { return member.have(); }                 \
  bool is##Stem() const { return member.get(); }                    \
  void set##Stem(bool value) { member.set(value); }                 \
  void drop##Stem() { member.drop(); }                              \
  std::string get##Stem##SchemaType() const { return schemaType; }

// The getter gives a pointer to const, so outside code changes a child by passing a whole new
// value to set, not by editing it in place. The class itself can reach the mutable object through
// the member, as forEachComposition does with delta_. Code that dereferences the result should
// test for null first.
#define PV_XML_CHILD_ACCESSORS(Stem, Type, member, schemaType)      \
  bool have##Stem() const { return member.have(); }                 \
  const Type* get##Stem() const { return member.get(); }            \
  void set##Stem(const Type* value) { member.set(value); }          \
  void drop##Stem() { member.drop(); }                              \
  std::string get##Stem##SchemaType() const { return schemaType; }

// Plural is a separate argument because it cannot be formed from Stem: Specificity goes with
// Specificities, NeutralLoss with NeutralLosses. Indexes start at 0, and callers loop up to
// getNumberOf minus one. Update and delete return the member's own bool, so a caller should check
// it to learn whether the change took place, while append and clear report nothing. Entries come
// out as pointers to const, so editing one from outside goes through update with a replacement.
// The schema type names one entry, not the list.
#define PV_XML_LIST_ACCESSORS(Stem, Plural, Type, member, schemaType)                      \
  int getNumberOf##Plural() const { return member.count(); }                               \
  const Type* get##Stem(int index) const { return member.get(index); }                     \
  bool update##Stem(int index, const Type* value) { return member.update(index, value); } \
  bool delete##Stem(int index) { return member.remove(index); }                            \
  void append##Stem(const Type* value) { member.append(value); }                           \
  void clear##Plural() { member.clear(); }                                                 \
  std::string get##Stem##SchemaType() const { return schemaType; }

// The entry lists of a file object: getNumberOf<Plural>, get<Stem>ByNumber,
// get<Stem>ByName (first title equal ignoring case, else null), update<Stem>ByNumber /
// ByName, delete<Stem>ByNumber / ByName, append<Stem> and clear<Plural>.
#define PV_XML_ENTRY_LIST_ACCESSORS(Stem, Plural, Type, member)                                      \
  int getNumberOf##Plural() const { return member.count(); }                                         \
  const Type* get##Stem##ByNumber(int index) const { return member.get(index); }                     \
  const Type* get##Stem##ByName(const char* name) const {                                            \
    return member.getByName(name, &Type::getTitle);                                                  \
  }                                                                                                  \
  bool update##Stem##ByNumber(int index, const Type* value) { return member.update(index, value); } \
  bool update##Stem##ByName(const char* name, const Type* value) {                                   \
    return member.update(member.indexOfName(name, &Type::getTitle), value);                          \
  }                                                                                                  \
  bool delete##Stem##ByNumber(int index) { return member.remove(index); }                            \
  bool delete##Stem##ByName(const char* name) {                                                      \
    return member.remove(member.indexOfName(name, &Type::getTitle));                                 \
  }                                                                                                  \
  void append##Stem(const Type* value) { member.append(value); }                                     \
  void clear##Plural() { member.clear(); }

// An owned list whose entries have a name (getName): get/update/delete<Stem>ByNumber and
// ByName (first name equal ignoring case), getNumberOf<Plural>, append<Stem>, clear<Plural>,
// get<Stem>SchemaType.
#define PV_XML_NAMED_LIST_ACCESSORS(Stem, Plural, Type, member, schemaType)                          \
  int getNumberOf##Plural() const { return member.count(); }                                         \
  const Type* get##Stem##ByNumber(int index) const { return member.get(index); }                     \
  const Type* get##Stem##ByName(const char* name) const { return member.getByName(name, &Type::getName); } \
  bool update##Stem##ByNumber(int index, const Type* value) { return member.update(index, value); } \
  bool update##Stem##ByName(const char* name, const Type* value) {                                   \
    return member.update(member.indexOfName(name, &Type::getName), value);                           \
  }                                                                                                  \
  bool delete##Stem##ByNumber(int index) { return member.remove(index); }                            \
  bool delete##Stem##ByName(const char* name) { return member.remove(member.indexOfName(name, &Type::getName)); } \
  void append##Stem(const Type* value) { member.append(value); }                                     \
  void clear##Plural() { member.clear(); }                                                           \
  std::string get##Stem##SchemaType() const { return schemaType; }

// A list of texts (a std::vector<std::string> member): getNumberOf<Plural>, get<Stem> (""
// outside the list), append<Stem>, update<Stem>, delete<Stem>, clear<Plural>, schema type.
#define PV_XML_TEXT_LIST_ACCESSORS(Stem, Plural, member, schemaType)                              \
  int getNumberOf##Plural() const { return static_cast<int>(member.size()); }                     \
  std::string get##Stem(int index) const {                                                        \
    return index >= 0 && index < getNumberOf##Plural() ? member[index] : std::string();           \
  }                                                                                               \
  void append##Stem(const char* value) { member.push_back(value == nullptr ? "" : value); }       \
  bool update##Stem(int index, const char* value) {                                               \
    if (index < 0 || index >= getNumberOf##Plural() || value == nullptr) return false;            \
    member[index] = value;                                                                        \
    return true;                                                                                  \
  }                                                                                               \
  bool delete##Stem(int index) {                                                                  \
    if (index < 0 || index >= getNumberOf##Plural()) return false;                                \
    member.erase(member.begin() + index);                                                         \
    return true;                                                                                  \
  }                                                                                               \
  void clear##Plural() { member.clear(); }                                                        \
  std::string get##Stem##SchemaType() const { return schemaType; }
