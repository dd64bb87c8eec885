#include "config/pv_databases.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <unordered_map>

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
  if (other->commentsOrigin_ != 0 && other->commentsOrigin_ == commentsOrigin_) {
    // A copy of this very reading, changed (a database deleted, added): its blocks stand
    // between its databases.
    comments_ = other->comments_;
  } else if (commentsOrigin_ != 0) {
    takeBlocksFor(*other);
  }
  databases_.clear();
  for (const auto& database : other->databases_) databases_.push_back(std::make_unique<pv_databaseoptions>(*database));
  work_ += other->databases_.size();
}

// The line a database is written as: the same line here and in `other` is the same database.
std::string pv_databases::lineOf(const pv_databaseoptions& database) {
  return (database.isActive() ? std::string() : database.getInactivePrefix()) + database.getStringValue();
}

void pv_databases::holdOneBlockEach() {
  const std::size_t wanted = databases_.size() + 1;
  if (comments_.size() < wanted) comments_.resize(wanted);
  while (comments_.size() > wanted) {
    std::string last = std::move(comments_.back());
    comments_.pop_back();
    comments_.back() += last;
    ++work_;
  }
}

// Each database of `other` that this section holds further on takes the block above it here;
// the blocks of the databases passed over go with it (as a delete folds them), those after the
// last one taken go with the block after the last database. A database this section does not
// hold (changed meanwhile, or another) takes the block of the next database here, as an update
// in place keeps it (one appended takes the block after the last, as an append does). One
// look-up per database.
void pv_databases::takeBlocksFor(const pv_databases& other) {
  holdOneBlockEach();
  std::unordered_map<std::string, std::deque<std::size_t>> places;
  for (std::size_t i = 0; i < databases_.size(); ++i) places[lineOf(*databases_[i])].push_back(i);
  std::deque<std::string> blocks;
  std::size_t next = 0;  // the first block of this section not yet given
  std::string passed;    // the blocks of the databases passed over
  for (const auto& database : other.databases_) {
    ++work_;
    const auto found = places.find(lineOf(*database));
    if (found != places.end()) {
      while (!found->second.empty() && found->second.front() < next) found->second.pop_front();
    }
    if (found == places.end() || found->second.empty()) {
      if (next < comments_.size()) {
        blocks.push_back(passed + comments_[next++]);
        passed.clear();
      } else {
        blocks.emplace_back();
      }
      continue;
    }
    const std::size_t at = found->second.front();
    found->second.pop_front();
    for (; next < at; ++next) passed += comments_[next];
    blocks.push_back(passed + comments_[at]);
    passed.clear();
    next = at + 1;
  }
  for (; next < comments_.size(); ++next) passed += comments_[next];
  blocks.push_back(std::move(passed));
  work_ += comments_.size();
  comments_.swap(blocks);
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

// The block after the last database stands above the database appended (where a save has
// always written it); a delete of that database gives it back its place after the last one.
bool pv_databases::appendDatabase(const pv_databaseoptions* database) {
  if (database == nullptr || !readsBack(*database)) return false;
  holdOneBlockEach();
  databases_.push_back(std::make_unique<pv_databaseoptions>(*database));
  work_ += 1;
  return true;
}

// The deleted database's comment block goes with the block of the database after it, so
// that every database left keeps the comments above it and no comment is lost. A delete moves
// the databases and blocks on the shorter side of it: at either end it costs the same at any
// size.
bool pv_databases::deleteDatabaseByNumber(int index) {
  if (index < 0 || index >= getNumberOfDatabases()) return false;
  holdOneBlockEach();
  const std::size_t at = static_cast<std::size_t>(index);
  databases_.erase(databases_.begin() + index);
  std::string& after = comments_[at + 1];
  if (!comments_[at].empty()) {
    comments_[at] += after;
    after.swap(comments_[at]);
  }
  comments_.erase(comments_.begin() + index);
  work_ += 2 * (std::min(at, databases_.size() - at) + 1);
  return true;
}

bool pv_databases::deleteDatabaseByName(const char* name) {
  if (!isNamed(name)) return false;
  const auto named = [name](const std::unique_ptr<pv_databaseoptions>& database) { return database->getName() == name; };
  const auto first = std::find_if(databases_.begin(), databases_.end(), named);
  work_ += static_cast<std::size_t>(first - databases_.begin());
  if (first == databases_.end()) return false;
  holdOneBlockEach();
  // One pass: each block of a deleted database goes with the block after it.
  std::deque<std::unique_ptr<pv_databaseoptions>> kept;
  std::deque<std::string> blocks;
  std::string passed;
  for (std::size_t i = 0; i < databases_.size(); ++i) {
    ++work_;
    if (named(databases_[i])) {
      passed += comments_[i];
      continue;
    }
    kept.push_back(std::move(databases_[i]));
    blocks.push_back(passed + comments_[i]);
    passed.clear();
  }
  blocks.push_back(passed + comments_.back());
  databases_.swap(kept);
  comments_.swap(blocks);
  return true;
}

// The blocks stay where the section writes them: together, after the header.
void pv_databases::clearDatabases() {
  work_ += databases_.size();
  databases_.clear();
}

void pv_databases::readSection(pv_section_source& in) {
  static std::atomic<uint64_t> readings{0};
  available_ = true;
  if (commentsOrigin_ == 0) commentsOrigin_ = ++readings;
  // Each block holds its lines, every one ended by a line feed.
  std::string pending;
  // A section read again (it stands twice in the file) goes on from the block after the last
  // database read so far.
  if (comments_.size() > databases_.size()) {
    holdOneBlockEach();
    pending = std::move(comments_.back());
    comments_.pop_back();
  }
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
  comments_.push_back(std::move(pending));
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
