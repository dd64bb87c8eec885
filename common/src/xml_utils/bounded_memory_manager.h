#pragma once
// The parser library's memory manager for one parse, which also keeps the parse's budget: what
// the document may cost, in proportion to what of it was read so far.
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
// countNode) and the bytes it reads (addInput; CountingInputSource does it, in reads the parser's
// own size, so that the verdict does not depend on how the bytes arrive). The parse is refused
// as soon as
//   - the nodes counted (elements, texts, comments, processing instructions) pass baseNodes and
//     one node for every bytesPerNode bytes read,
//   - the elements open pass maxDepth, or one element has more than maxAttributes attributes,
//   - the memory the parser holds passes baseMemory, memoryPerByte bytes for every byte read
//     and memoryPerNode bytes for every node and attribute counted, or baseMemory and
//     mostMemoryPerByte bytes for every byte read, whichever is less (the blocks' usable sizes
//     and the allocator's own words; the documents the parser builds are made with this manager
//     too).
// A valid document's tree costs a fixed amount a node and about two bytes a character of its
// values, so the memory bound follows what it holds, whatever its shape, up to a bound in
// proportion to the bytes read that no document passes: baseMemory + mostMemoryPerByte bytes a
// byte.
//
// A refusal raises the parser's OutOfMemoryException and is remembered (refusal(), and what()
// that names the bound passed and where), so that the reader can report the document as refused
// instead of as a lack of memory. Every object the parser makes with this manager must be
// released before it.
// Header only: the parser library, which links no common library, uses it as well.

#include <malloc.h>

#include <cstddef>
#include <limits>
#include <new>
#include <string>

#include <xercesc/framework/MemoryManager.hpp>
#include <xercesc/sax/Locator.hpp>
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
  // tables and the schemas it loads): a value costs two bytes a character, and its buffers.
  std::size_t memoryPerByte = 6;
  // And for every node and attribute counted: what the parser's tree makes of one (an element
  // with its attribute map, an attribute with the text node of its value, a text node), with
  // room for the validator's and the tables' share.
  std::size_t memoryPerNode = 320;
  // But never more than this many bytes for every byte read, beyond baseMemory: the most a
  // document may cost, whatever its nodes. The library's files cost their tree 3 to 13 bytes a
  // byte; an element and its text on a line of their own every 18 bytes, the densest a reply
  // without a schema may hold, about 30 (its blanks are nodes of that tree).
  std::size_t mostMemoryPerByte = 32;
  std::size_t baseMemory = std::size_t(32) << 20;
  // Elements open at once.
  std::size_t maxDepth = 256;
  // Attributes of one element: the parser's duplicate checks and the tree's attribute maps cost
  // time that grows with the square of this number.
  std::size_t maxAttributes = 1024;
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


  enum class Refusal { None, Value, Nodes, Depth, Attributes, Memory };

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
  // The bound passed, in words, with the figures of the moment it was passed: "" when the parse
  // was not refused. `valueCharacters`: the longest value the reader allows (for a value refused).
  std::string what(std::size_t valueCharacters) const
  {
    const std::string read = std::to_string(m_refusedInput) + " bytes read";
    switch (m_refusal) {
    case Refusal::None: return std::string();
    case Refusal::Value: return "a value is longer than " + std::to_string(valueCharacters) + " characters";
    case Refusal::Nodes:
      return "the document holds more nodes than its size allows (more than " + std::to_string(m_budget.baseNodes) +
             " and one for every " + std::to_string(m_budget.bytesPerNode) + " bytes: " +
             std::to_string(m_refusedNodes) + " nodes in " + read + ")";
    case Refusal::Depth:
      return "elements are nested deeper than " + std::to_string(m_budget.maxDepth) + " levels";
    case Refusal::Attributes:
      return "an element has more than " + std::to_string(m_budget.maxAttributes) + " attributes";
    case Refusal::Memory: break;
    }
    return "the document needs more memory than its size allows (more than " + std::to_string(m_refusedLimit) +
           " bytes: " + std::to_string(m_budget.baseMemory) + ", " + std::to_string(m_budget.memoryPerByte) +
           " a byte for " + read + " and " + std::to_string(m_budget.memoryPerNode) + " a node for " +
           std::to_string(m_refusedNodes) + " nodes and attributes, at most " +
           std::to_string(m_budget.mostMemoryPerByte) + " a byte)";
  }
  // Where the parse was refused (line and column of the parser's position; 0 when unknown).
  std::size_t refusedLine() const { return m_refusedLine; }
  std::size_t refusedColumn() const { return m_refusedColumn; }
  // The parser's position, read when a refusal is made; null: none.
  void setLocator(const xercesc::Locator* locator) { m_locator = locator; }

  // The document's bytes read by the parser.
  void addInput(std::size_t bytes) { m_input = saturated(m_input, bytes); }
  std::size_t inputBytes() const { return m_input; }

  // An element starts, with its attributes (which count for the tables, not as nodes); it ends.
  void startElement(std::size_t attributes)
  {
    if (++m_depth > m_budget.maxDepth) refuse(Refusal::Depth);
    if (attributes > m_budget.maxAttributes) refuse(Refusal::Attributes);
    m_structure = saturated(m_structure, 1 + attributes);
    m_attributes = saturated(m_attributes, attributes);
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
    const std::size_t counted = saturated(m_nodes, m_attributes);
    const std::size_t held =
        saturated(product(m_input, m_budget.memoryPerByte), product(counted, m_budget.memoryPerNode));
    const std::size_t most = product(m_input, m_budget.mostMemoryPerByte);
    return saturated(m_budget.baseMemory, held < most ? held : most);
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
  static std::size_t product(std::size_t a, std::size_t b)
  {
    return b != 0 && a > std::numeric_limits<std::size_t>::max() / b ? std::numeric_limits<std::size_t>::max() : a * b;
  }
  static std::size_t costOf(void* block) { return ::malloc_usable_size(block) + kBlockOverhead; }

  void addNodes(std::size_t count)
  {
    m_nodes = saturated(m_nodes, count);
    if (m_nodes > nodeLimit()) refuse(Refusal::Nodes);
  }
  [[noreturn]] void refuse(Refusal why)
  {
    if (m_refusal == Refusal::None) {
      m_refusal = why;
      m_refusedInput = m_input;
      m_refusedNodes = why == Refusal::Memory ? saturated(m_nodes, m_attributes) : m_nodes;
      m_refusedLimit = memoryLimit();
      if (m_locator != nullptr) {
        m_refusedLine = static_cast<std::size_t>(m_locator->getLineNumber());
        m_refusedColumn = static_cast<std::size_t>(m_locator->getColumnNumber());
      }
    }
    throw xercesc::OutOfMemoryException();
  }

  std::size_t m_blockLimit;
  Budget m_budget;
  Refusal m_refusal = Refusal::None;
  std::size_t m_input = 0;
  std::size_t m_nodes = 0;
  std::size_t m_structure = 0;  // elements and attributes counted
  std::size_t m_attributes = 0;
  const xercesc::Locator* m_locator = nullptr;
  std::size_t m_refusedInput = 0;
  std::size_t m_refusedNodes = 0;
  std::size_t m_refusedLimit = 0;
  std::size_t m_refusedLine = 0;
  std::size_t m_refusedColumn = 0;
  std::size_t m_depth = 0;
  std::size_t m_live = 0;
  std::size_t m_peak = 0;
};

}  // namespace xmlu
