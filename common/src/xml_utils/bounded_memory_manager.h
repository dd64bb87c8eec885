#pragma once
// The parser library's memory manager for one parse, which also keeps the parse's budget: what
// the document may cost, in proportion to the bytes of it read so far.
//
// Values. Whatever the document's encoding, the parser holds a value (an attribute value, a
// text, a name, a comment, an entity's replacement text) in one buffer of two bytes per
// character that doubles as it grows; refusing every block above a bound therefore ends the
// parse as soon as one value grows past the length the bound allows, long before the parser, its
// validator and its tree hold it many times over. The bound may change during the parse (blocks
// already given stay valid).
//
// Structure. The parser's tables that grow with the document's structure (the list of an
// element's children, the stack of open elements, an element's attributes, the pools of names)
// are tables of pointers that grow by a quarter or a half at a time; a valid document with a
// million children of one element needs such a table of megabytes. So a block may also be as
// large as kTableBytesPerNode bytes for every element and attribute counted so far: the tables
// are bounded by the node budget, which scales with the document, not by the value bound.
//
// Budget. The reader counts the nodes as the parser reports them (startElement, endElement,
// countNode) and the bytes it reads (addInput; CountingInputSource does it). The parse is
// refused as soon as
//   - the nodes counted (elements, texts, comments, processing instructions) pass baseNodes and
//     one node for every bytesPerNode bytes read,
//   - the elements open pass maxDepth,
//   - the memory the parser holds passes baseMemory and memoryPerByte bytes for every byte
//     read (the blocks' usable sizes and the allocator's own words; the documents the parser
//     builds are made with this manager too),
// so that no document costs much more than a small multiple of its size, whatever it is made of.
//
// A refusal raises the parser's OutOfMemoryException and is remembered (refusal()), so that the
// reader can report the document as not well formed instead of as a lack of memory. Every
// object the parser makes with this manager must be released before it.
// Header only: the parser library, which links no common library, uses it as well.

#include <malloc.h>

#include <cstddef>
#include <limits>
#include <new>

#include <xercesc/framework/MemoryManager.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>

namespace xmlu {

// What a document may cost, in proportion to its bytes read so far.
struct DocumentBudget {
  // A node (an element, a text, a comment, a processing instruction) for every this many
  // bytes, beyond baseNodes: the smallest of them, "<a/>", "<?a?>" and "<!---->", are
  // shorter; a text element of a real document, "<rank>3</rank>", is longer.
  std::size_t bytesPerNode = 8;
  std::size_t baseNodes = std::size_t(1) << 14;
  // Bytes of the parser's memory for every byte read, beyond baseMemory (the parser's own
  // tables and the schemas it loads).
  std::size_t memoryPerByte = 6;
  std::size_t baseMemory = std::size_t(32) << 20;
  // Elements open at once.
  std::size_t maxDepth = 256;
};

class BoundedMemoryManager : public xercesc::MemoryManager {
public:
  // The parser hands character data over in pieces of this many characters at most
  // (its input buffer size, which the readers set).
  static constexpr std::size_t kTextPiece = std::size_t(1) << 20;
  // Bytes of a structure table a counted element or attribute may need (eight bytes a pointer,
  // a table grown by half).
  static constexpr std::size_t kTableBytesPerNode = 16;
  // What the allocator keeps beside each block.
  static constexpr std::size_t kBlockOverhead = 16;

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

  using Budget = DocumentBudget;


  enum class Refusal { None, Value, Nodes, Depth, Memory };

  explicit BoundedMemoryManager(std::size_t blockLimitBytes, const Budget& budget = Budget())
      : m_blockLimit(blockLimitBytes), m_budget(budget)
  {
  }
  BoundedMemoryManager(const BoundedMemoryManager&) = delete;
  BoundedMemoryManager& operator=(const BoundedMemoryManager&) = delete;

  // The bound of blocks that hold values.
  void setBlockLimit(std::size_t bytes) { m_blockLimit = bytes; }
  // The largest block given now: for a value, or for a table of the structure counted so far.
  std::size_t blockLimit() const
  {
    const std::size_t tables = m_structure > std::numeric_limits<std::size_t>::max() / kTableBytesPerNode
                                   ? std::numeric_limits<std::size_t>::max()
                                   : kTableBytesPerNode * m_structure;
    return m_blockLimit > tables ? m_blockLimit : tables;
  }
  const Budget& budget() const { return m_budget; }

  // True once the parse was refused, and why.
  bool refused() const { return m_refusal != Refusal::None; }
  Refusal refusal() const { return m_refusal; }

  // The document's bytes read by the parser.
  void addInput(std::size_t bytes) { m_input = saturated(m_input, bytes); }
  std::size_t inputBytes() const { return m_input; }

  // An element starts, with its attributes (which count for the tables, not as nodes); it ends.
  void startElement(std::size_t attributes)
  {
    if (++m_depth > m_budget.maxDepth) refuse(Refusal::Depth);
    m_structure = saturated(m_structure, 1 + attributes);
    addNodes(1);
  }
  void endElement()
  {
    if (m_depth > 0) --m_depth;
  }
  // A text that holds more than white space, a comment or a processing instruction. (White
  // space between nodes goes with the nodes: a pretty-printed document is no denser than its
  // markup.)
  void countNode() { addNodes(1); }
  static bool blank(const XMLCh* chars, std::size_t length)
  {
    for (std::size_t i = 0; i < length; ++i) {
      if (chars[i] != 0x20 && chars[i] != 0x9 && chars[i] != 0xA && chars[i] != 0xD) return false;
    }
    return true;
  }
  std::size_t nodes() const { return m_nodes; }
  std::size_t nodeLimit() const { return saturated(m_budget.baseNodes, m_input / m_budget.bytesPerNode); }

  // The memory the parser holds now, the most it held, and the most it may hold now.
  std::size_t liveBytes() const { return m_live; }
  std::size_t peakBytes() const { return m_peak; }
  std::size_t memoryLimit() const
  {
    const std::size_t perByte = m_input > std::numeric_limits<std::size_t>::max() / m_budget.memoryPerByte
                                    ? std::numeric_limits<std::size_t>::max()
                                    : m_input * m_budget.memoryPerByte;
    return saturated(m_budget.baseMemory, perByte);
  }

  // The parser's exceptions outlive the parse: they are made with the process's manager.
  xercesc::MemoryManager* getExceptionMemoryManager() override { return xercesc::XMLPlatformUtils::fgMemoryManager; }

  void* allocate(XMLSize_t size) override
  {
    if (size > blockLimit()) refuse(Refusal::Value);
    void* block = ::operator new(size, std::nothrow);
    if (block == nullptr) throw xercesc::OutOfMemoryException();
    const std::size_t cost = costOf(block);
    // Once refused, the parser may still need a little memory to unwind.
    const std::size_t limit = refused() ? saturated(memoryLimit(), kUnwindReserve) : memoryLimit();
    if (cost > limit || m_live > limit - cost) {
      ::operator delete(block);
      refuse(Refusal::Memory);
    }
    m_live += cost;
    if (m_live > m_peak) m_peak = m_live;
    return block;
  }

  void deallocate(void* p) override
  {
    if (p == nullptr) return;
    const std::size_t cost = costOf(p);
    m_live = m_live > cost ? m_live - cost : 0;
    ::operator delete(p);
  }

private:
  static constexpr std::size_t kUnwindReserve = std::size_t(1) << 20;

  static std::size_t saturated(std::size_t a, std::size_t b)
  {
    return a > std::numeric_limits<std::size_t>::max() - b ? std::numeric_limits<std::size_t>::max() : a + b;
  }
  static std::size_t costOf(void* block) { return ::malloc_usable_size(block) + kBlockOverhead; }

  void addNodes(std::size_t count)
  {
    m_nodes = saturated(m_nodes, count);
    if (m_nodes > nodeLimit()) refuse(Refusal::Nodes);
  }
  [[noreturn]] void refuse(Refusal why)
  {
    if (m_refusal == Refusal::None) m_refusal = why;
    throw xercesc::OutOfMemoryException();
  }

  std::size_t m_blockLimit;
  Budget m_budget;
  Refusal m_refusal = Refusal::None;
  std::size_t m_input = 0;
  std::size_t m_nodes = 0;
  std::size_t m_structure = 0;  // elements and attributes counted
  std::size_t m_depth = 0;
  std::size_t m_live = 0;
  std::size_t m_peak = 0;
};

}  // namespace xmlu
