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

#define PV_XML_TEXT_ACCESSORS(Stem, member, schemaType)                                        \
  bool have##Stem() const { return member.have(); }                                            \
  std::string get##Stem() const { return member.get(); }                                       \
  void set##Stem(const char* value) { member.set(value == nullptr ? std::string() : value); } \
  void drop##Stem() { member.drop(); }                                                         \
  std::string get##Stem##SchemaType() const { return schemaType; }

#define PV_XML_INT_ACCESSORS(Stem, member, schemaType)              \
  bool have##Stem() const { return member.have(); }                 \
  int get##Stem() const { return member.get(); }                    \
  void set##Stem(int value) { member.set(value); }                  \
  void drop##Stem() { member.drop(); }                              \
  std::string get##Stem##SchemaType() const { return schemaType; }

#define PV_XML_DOUBLE_ACCESSORS(Stem, member, schemaType)           \
  bool have##Stem() const { return member.have(); }                 \
  double get##Stem() const { return member.get(); }                 \
  void set##Stem(double value) { member.set(value); }               \
  void drop##Stem() { member.drop(); }                              \
  std::string get##Stem##SchemaType() const { return schemaType; }

#define PV_XML_BOOL_ACCESSORS(Stem, member, schemaType)             \
  bool have##Stem() const { return member.have(); }                 \
  bool is##Stem() const { return member.get(); }                    \
  void set##Stem(bool value) { member.set(value); }                 \
  void drop##Stem() { member.drop(); }                              \
  std::string get##Stem##SchemaType() const { return schemaType; }

#define PV_XML_CHILD_ACCESSORS(Stem, Type, member, schemaType)      \
  bool have##Stem() const { return member.have(); }                 \
  const Type* get##Stem() const { return member.get(); }            \
  void set##Stem(const Type* value) { member.set(value); }          \
  void drop##Stem() { member.drop(); }                              \
  std::string get##Stem##SchemaType() const { return schemaType; }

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
