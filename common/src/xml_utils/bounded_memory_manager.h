#pragma once
// The parser library's memory manager for one parse, with a bound on the size of any one block.
//
// Whatever the document's encoding, the parser holds a value (an attribute value, a text, a
// name, a comment, an entity's replacement text) in one buffer of two bytes per character that
// doubles as it grows; refusing every block above a bound therefore ends the parse as soon as
// one value grows past the length the bound allows, long before the parser, its validator and
// its tree hold it many times over. A refused block raises the parser's OutOfMemoryException
// and is remembered (refused()), so that the reader can report the document as not well formed
// instead of as a lack of memory. The bound may change during the parse (blocks already given
// stay valid). Every object the parser makes with this manager must be released before it.
// Header only: the parser library, which links no common library, uses it as well.

#include <cstddef>
#include <limits>
#include <new>

#include <xercesc/framework/MemoryManager.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>

namespace xmlu {

class BoundedMemoryManager : public xercesc::MemoryManager {
public:
  // The parser hands character data over in pieces of this many characters at most
  // (its input buffer size, which the readers set).
  static constexpr std::size_t kTextPiece = std::size_t(1) << 20;

  // The block bound that lets a value of `characters` characters be built, and little more: a
  // buffer grows to twice what it must hold, and a text grows by one piece at a time; the small
  // rest covers the parser's fixed tables.
  static std::size_t blockBytesFor(std::size_t characters)
  {
    const std::size_t slack = std::size_t(1) << 16;
    const std::size_t most = (std::numeric_limits<std::size_t>::max() - slack) / 4 - kTextPiece;
    if (characters > most) return std::numeric_limits<std::size_t>::max();
    return 4 * (characters + kTextPiece) + slack;
  }

  explicit BoundedMemoryManager(std::size_t blockLimitBytes) : m_blockLimit(blockLimitBytes) {}
  BoundedMemoryManager(const BoundedMemoryManager&) = delete;
  BoundedMemoryManager& operator=(const BoundedMemoryManager&) = delete;

  void setBlockLimit(std::size_t bytes) { m_blockLimit = bytes; }
  std::size_t blockLimit() const { return m_blockLimit; }
  // True once a block was refused for its size.
  bool refused() const { return m_refused; }

  // The parser's exceptions outlive the parse: they are made with the process's manager.
  xercesc::MemoryManager* getExceptionMemoryManager() override { return xercesc::XMLPlatformUtils::fgMemoryManager; }

  void* allocate(XMLSize_t size) override
  {
    if (size > m_blockLimit) {
      m_refused = true;
      throw xercesc::OutOfMemoryException();
    }
    void* block = ::operator new(size, std::nothrow);
    if (block == nullptr) throw xercesc::OutOfMemoryException();
    return block;
  }

  void deallocate(void* p) override { ::operator delete(p); }

private:
  std::size_t m_blockLimit;
  bool m_refused = false;
};

}  // namespace xmlu
