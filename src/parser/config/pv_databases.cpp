#include "config/pv_databases.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "config/pv_section_read_back.h"
#include "config/pv_section_source.h"
#include "config/pv_section_writer.h"
#include "core/pv_text_utils.h"

namespace halvorn {
namespace {

bool isNamed(const char* name) { return name != nullptr && *name != '\0'; }

}  // namespace

pv_databases::pv_databases() = default;

pv_databases::pv_databases(const pv_databases& other) {
  copyFrom(&other);
  copyCommentsFrom(&other);
}

void pv_databases::copyCommentsFrom(const pv_databases* other) {
  if (other == nullptr || other == this) return;
  comments_ = other->comments_;
  commentsOrigin_ = other->commentsOrigin_;
}

pv_databases& pv_databases::operator=(const pv_databases& other) {
  copyFrom(&other);
  return *this;
}

pv_databases::~pv_databases() = default;

void pv_databases::copyFrom(const pv_databases* other) {
  if (other == nullptr || other == this) return;
  available_ = other->available_;
  // A copy of this very reading, changed (a database deleted, added): its blocks stand
  // between its databases.
  if (other->commentsOrigin_ != 0 && other->commentsOrigin_ == commentsOrigin_) comments_ = other->comments_;
  databases_.clear();
  databases_.reserve(other->databases_.size());
  for (const auto& database : other->databases_) databases_.push_back(std::make_unique<pv_databaseoptions>(*database));
}

void pv_databases::defaultValues() {
  available_ = false;
  databases_.clear();
  comments_.clear();
  commentsOrigin_ = 0;
}

bool pv_databases::isSectionAvailable() const { return available_; }

void pv_databases::setSectionAvailable(bool available) { available_ = available; }

int pv_databases::getNumberOfDatabases() const { return static_cast<int>(databases_.size()); }

const pv_databaseoptions* pv_databases::getDatabase(int index) const {
  if (index < 0 || index >= getNumberOfDatabases()) return nullptr;
  return databases_[static_cast<std::size_t>(index)].get();
}

int pv_databases::findDatabase(const char* name, bool includeInactive) const {
  if (!isNamed(name)) return -1;
  for (std::size_t i = 0; i < databases_.size(); ++i) {
    const pv_databaseoptions& database = *databases_[i];
    if (!includeInactive && !database.isActive()) continue;
    if (database.getName() == name) return static_cast<int>(i);
  }
  return -1;
}

// A database is taken only when a read of its line, as the section writes it, gives it back as
// held (a database without a name, or whose line holds what a read takes otherwise, is
// refused). A line is read alone, as the reader reads each line: the check costs that line,
// not the section.
bool pv_databases::readsBack(const pv_databaseoptions& database) {
  pv_databases held;
  held.databases_.push_back(std::make_unique<pv_databaseoptions>(database));
  std::string text;
  held.writeSection(text);
  pv_databases read;
  pv_section_read_back::readText(text, [&read](pv_section_source& in) { read.readSection(in); });
  if (read.databases_.size() != 1 || !read.databases_[0]->sameLine(database) ||
      read.databases_[0]->isActive() != database.isActive()) {
    return false;
  }
  std::string readText;
  read.writeSection(readText);
  return readText == text;
}

bool pv_databases::updateDatabaseByNumber(int index, pv_databaseoptions database) {
  if (index < 0 || index >= getNumberOfDatabases()) return false;
  if (!readsBack(database)) return false;
  databases_[static_cast<std::size_t>(index)]->copyFrom(&database);
  return true;
}

bool pv_databases::updateDatabaseByName(const char* name, pv_databaseoptions database) {
  if (!isNamed(name)) return false;
  for (std::size_t i = 0; i < databases_.size(); ++i) {
    if (databases_[i]->getName() == name) return updateDatabaseByNumber(static_cast<int>(i), database);
  }
  return false;
}

bool pv_databases::appendDatabase(const pv_databaseoptions* database) {
  if (database == nullptr || !readsBack(*database)) return false;
  databases_.push_back(std::make_unique<pv_databaseoptions>(*database));
  return true;
}

// The deleted database's comment block goes with the block of the database after it, so
// that every database left keeps the comments above it and no comment is lost.
bool pv_databases::deleteDatabaseByNumber(int index) {
  if (index < 0 || index >= getNumberOfDatabases()) return false;
  databases_.erase(databases_.begin() + index);
  foldCommentBlock(comments_, static_cast<std::size_t>(index));
  return true;
}

bool pv_databases::deleteDatabaseByName(const char* name) {
  if (!isNamed(name)) return false;
  // From the last to the first, so that the places of those still to be deleted stay.
  bool deleted = false;
  for (std::size_t i = databases_.size(); i-- > 0;) {
    if (databases_[i]->getName() != name) continue;
    deleteDatabaseByNumber(static_cast<int>(i));
    deleted = true;
  }
  return deleted;
}

void pv_databases::clearDatabases() { databases_.clear(); }

void pv_databases::readSection(pv_section_source& in) {
  static std::atomic<uint64_t> readings{0};
  available_ = true;
  if (commentsOrigin_ == 0) commentsOrigin_ = ++readings;
  // Each block holds its lines, every one ended by a line feed.
  std::string pending;
  auto addComment = [&pending](const char* line) {
    pending += line;
    pending += '\n';
  };
  std::string firstWord;
  while (char* line = in.nextSectionLine()) {
    trimRight(line);
    const bool inactive = line[0] == '#';
    const char* text = inactive ? line + 1 : line;
    // The blanks after the "#" of an inactive line belong to its prefix, so that the line is
    // written back as it stood.
    const char* body = inactive ? text + std::strspn(text, " \t") : text;
    if (text[0] == '#') {
      addComment(line);
      continue;
    }
    if (isBlankLine(text)) {
      addComment(line);
      continue;
    }
    if (!in.countEntry()) break;
    auto database = std::make_unique<pv_databaseoptions>();
    if (database->readLine(body, firstWord)) {
      database->setActive(!inactive);
      if (inactive) database->setInactivePrefix(std::string(static_cast<const char*>(line), body));
      databases_.push_back(std::move(database));
      comments_.push_back(std::move(pending));
      pending.clear();
      continue;
    }
    if (inactive) {
      addComment(line);
      continue;
    }
    // Too few columns to be a database: a warning, and the line stays where it stood, so
    // that a save does not lose it.
    in.errs().setError(1541, in.fileName().c_str(), firstWord.c_str());
    addComment(line);
  }
  if (!pending.empty()) comments_.push_back(std::move(pending));
}

void pv_databases::writeSection(std::string& out, const std::string& header, const std::string& endLine) const {
  pv_section_writer::writeLine(out, header);
  const std::size_t count = std::max(comments_.size(), databases_.size());
  for (std::size_t i = 0; i < count; ++i) {
    if (i < comments_.size()) out += comments_[i];
    if (i < databases_.size()) {
      if (!databases_[i]->isActive()) out += databases_[i]->getInactivePrefix();
      out += databases_[i]->getStringValue();
      out += '\n';
    }
  }
  pv_section_writer::writeEndLine(out, endLine);
}

}  // namespace halvorn
