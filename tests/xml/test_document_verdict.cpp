// One document, one verdict: the budget of a parse follows the document alone, not the pieces in
// which its bytes arrive; its memory bound follows the nodes a valid document holds; a text is
// one node however many pieces it comes in; an element of many attributes is refused at a cost
// that follows its bytes; and a refusal names the bound it passed and where.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/SAX2XMLReaderImpl.hpp>
#include <xercesc/util/BinInputStream.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>

#include "cost_growth.h"
#include "xml_utils/bounded_memory_manager.h"
#include "xml_utils/budgeted_dom_parser.h"
#include "xml_utils/counting_input_source.h"
#include "xml_utils/panic_handler.h"
#include "xml_utils/sax_dispatcher.h"
#include "xml_utils/sax_handler.h"
#include "xml_utils/xml_platform.h"

namespace {

// A document's bytes handed over at most `piece` bytes a read, as a pipe or a socket may.
class PieceStream : public xercesc::BinInputStream {
public:
  PieceStream(const std::string& bytes, std::size_t piece) : m_bytes(bytes), m_piece(piece) {}
  XMLFilePos curPos() const override { return m_at; }
  XMLSize_t readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) override
  {
    const std::size_t count = std::min({maxToRead, m_piece, m_bytes.size() - m_at});
    std::memcpy(toFill, m_bytes.data() + m_at, count);
    m_at += count;
    return count;
  }
  const XMLCh* getContentType() const override { return nullptr; }

private:
  const std::string& m_bytes;
  std::size_t m_piece;
  std::size_t m_at = 0;
};

class PieceSource : public xercesc::InputSource {
public:
  PieceSource(const std::string& bytes, std::size_t piece) : m_bytes(bytes), m_piece(piece) { setSystemId(u"pieces"); }
  xercesc::BinInputStream* makeStream() const override { return new PieceStream(m_bytes, m_piece); }

private:
  const std::string& m_bytes;
  std::size_t m_piece;
};

class DocumentVerdict : public ::testing::Test {
protected:
  static void SetUpTestSuite() { xmlu::XmlPlatform::instance()->initialize(new xmlu::XCS_PanicHandler(), nullptr); }
};

struct Verdict {
  bool refused = false;
  xmlu::BoundedMemoryManager::Refusal why = xmlu::BoundedMemoryManager::Refusal::None;
  std::size_t nodes = 0;
  std::string what;
  std::size_t line = 0;
  std::size_t peak = 0;
};

// Reads `source` through the streaming road (a SAX parser, the dispatcher counting the nodes).
Verdict streamed(const xercesc::InputSource& source)
{
  Verdict verdict;
  xmlu::BoundedMemoryManager memory(xmlu::BoundedMemoryManager::blockBytesFor(std::size_t(1) << 20));
  try {
    std::unique_ptr<xercesc::SAX2XMLReaderImpl> parser(new xercesc::SAX2XMLReaderImpl(&memory));
    xmlu::SaxDispatcher dispatcher;
    dispatcher.setMemoryManager(&memory);
    parser->setContentHandler(&dispatcher);
    parser->setErrorHandler(&dispatcher);
    parser->setInputBufferSize(xmlu::BoundedMemoryManager::kTextPiece);
    parser->parse(xmlu::CountingInputSource(source, memory));
  } catch (const xercesc::OutOfMemoryException&) {
    verdict.refused = true;
  }
  verdict.why = memory.refusal();
  verdict.nodes = memory.nodes();
  verdict.what = memory.what(std::size_t(1) << 20);
  verdict.line = memory.refusedLine();
  return verdict;
}

// Reads `source` through the tree-building road.
Verdict built(const xercesc::InputSource& source)
{
  Verdict verdict;
  xmlu::BudgetedDomParser parser(xmlu::BoundedMemoryManager::blockBytesFor(std::size_t(1) << 20));
  try {
    parser.parseCounted(source);
  } catch (const xercesc::OutOfMemoryException&) {
    verdict.refused = true;
  }
  verdict.why = parser.memory().refusal();
  verdict.nodes = parser.memory().nodes();
  verdict.what = parser.memory().what(std::size_t(1) << 20);
  verdict.line = parser.memory().refusedLine();
  verdict.peak = parser.memory().peakBytes();
  return verdict;
}

std::string repeated(const std::string& piece, std::size_t times)
{
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

}  // namespace

// 33,000 "<a/>" and then 1 MiB of blanks: the same verdict, and the same count, whether the
// bytes come in reads of 64 KiB, 4 KiB, 512 or 7 bytes, on both roads.
TEST_F(DocumentVerdict, OneDocumentOneVerdictWhateverTheReadSizes)
{
  const std::string document = "<r>" + repeated("<a/>", 33000) + std::string(std::size_t(1) << 20, ' ') + "</r>";
  for (auto road : {streamed, built}) {
    const Verdict whole = road(PieceSource(document, document.size()));
    for (std::size_t piece : {std::size_t(65536), std::size_t(4096), std::size_t(512), std::size_t(7)}) {
      SCOPED_TRACE(piece);
      const Verdict verdict = road(PieceSource(document, piece));
      EXPECT_EQ(verdict.refused, whole.refused);
      EXPECT_EQ(verdict.nodes, whole.nodes);
    }
  }
}

// A text of 80,000 character references (as an ASCII-only writer emits Greek letters) is one
// node, and so is the same text with entities and buffer ends between its pieces.
TEST_F(DocumentVerdict, ATextIsOneNodeHoweverItIsEscaped)
{
  const std::string greek = "<r><note>" + repeated("&#945;", 80000) + "</note><b>" + repeated("a&amp;", 100000) +
                            "</b></r>";
  for (auto road : {streamed, built}) {
    const Verdict verdict = road(PieceSource(greek, greek.size()));
    EXPECT_FALSE(verdict.refused) << verdict.what;
    // r, note and its text, b and its text.
    EXPECT_EQ(verdict.nodes, 5u);
  }
  // A CDATA section is a node of its own in the tree, and so is the text after it.
  const std::string sections = "<r>" + repeated("<![CDATA[]]>x", 20000) + "</r>";
  const Verdict verdict = built(PieceSource(sections, sections.size()));
  EXPECT_FALSE(verdict.refused) << verdict.what;
  EXPECT_EQ(verdict.nodes, 40001u);
}

// A valid document of many small text elements costs its tree a fixed amount a node: the
// memory bound grants it (6 bytes a byte alone did not), while the node bound still refuses
// nodes denser than one for every 8 bytes.
TEST_F(DocumentVerdict, TheMemoryBoundFollowsTheNodesOfAValidDocument)
{
  const std::string dense = "<r>" + repeated("<value>12</value>", 400000) + "</r>";
  const Verdict verdict = built(PieceSource(dense, dense.size()));
  EXPECT_FALSE(verdict.refused) << verdict.what;
  // What the bound of 32 MiB and 6 bytes a byte refused.
  EXPECT_GT(verdict.peak, (std::size_t(32) << 20) + 6 * dense.size());
  const std::string small = "<r>" + repeated("<a>1</a>", 1000000) + "</r>";
  const Verdict refused = built(PieceSource(small, small.size()));
  EXPECT_TRUE(refused.refused);
  EXPECT_EQ(refused.why, xmlu::BoundedMemoryManager::Refusal::Nodes);
}

// The refusal says which bound was passed, with its figures, and where.
TEST_F(DocumentVerdict, ARefusalNamesTheBoundAndThePlace)
{
  const std::string document = "<r>\n" + repeated("<a/>", 200000) + "\n</r>";
  for (auto road : {streamed, built}) {
    const Verdict verdict = road(PieceSource(document, document.size()));
    ASSERT_TRUE(verdict.refused);
    EXPECT_NE(verdict.what.find("more nodes than its size allows (more than 16384 and one for every 8 bytes: "),
              std::string::npos)
        << verdict.what;
    EXPECT_EQ(verdict.line, 2u);
  }
  const std::string deep = repeated("<a>", 300) + repeated("</a>", 300);
  const Verdict verdict = built(PieceSource(deep, deep.size()));
  EXPECT_EQ(verdict.what, "elements are nested deeper than 256 levels");
}

// An element of many attributes is refused as it starts, past the bound of attributes an
// element may have; the refusal costs time in proportion to its bytes (it grew with the square
// of the attributes: 40,000 took seconds).
TEST_F(DocumentVerdict, AnElementOfManyAttributesIsRefusedAtACostThatFollowsItsBytes)
{
  auto element = [](std::size_t attributes) {
    std::string text = "<r";
    for (std::size_t i = 0; i < attributes; ++i) text += " a" + std::to_string(i) + "=\"\"";
    return text + "/>";
  };
  for (auto road : {streamed, built}) {
    const std::string document = element(2000);
    const Verdict verdict = road(PieceSource(document, document.size()));
    EXPECT_TRUE(verdict.refused);
    EXPECT_EQ(verdict.what, "an element has more than 1024 attributes");
  }
  const std::string small = element(10000);
  const std::string large = element(80000);
  const double growth = costGrowth(
      small.size(), large.size(),
      [&](std::size_t size) {
        const std::string& document = size == small.size() ? small : large;
        EXPECT_TRUE(built(PieceSource(document, document.size())).refused);
      },
      3);
  EXPECT_LT(growth, linearGrowthBound(small.size(), large.size()));
}

// The unit of it: the memory that may be held grows with the bytes read and with the nodes and
// attributes counted, up to a bound in proportion to the bytes read.
TEST(BoundedMemoryManager, MemoryFollowsTheNodesCounted)
{
  xmlu::DocumentBudget budget;
  budget.baseNodes = 10000;
  budget.baseMemory = 64 * 1024;
  budget.memoryPerByte = 6;
  budget.memoryPerNode = 100;
  budget.mostMemoryPerByte = 24;
  xmlu::BoundedMemoryManager memory(1 << 20, budget);
  memory.addInput(100000);
  EXPECT_EQ(memory.memoryLimit(), std::size_t(64 * 1024 + 600000));
  for (int i = 0; i < 1000; ++i) {
    memory.startElement(1);
    memory.endElement();
  }
  EXPECT_EQ(memory.memoryLimit(), std::size_t(64 * 1024 + 600000 + 2000 * 100));
  void* block = memory.allocate(780000);
  EXPECT_FALSE(memory.refused());
  memory.deallocate(block);
  EXPECT_THROW(memory.allocate(900000), xercesc::OutOfMemoryException);
  EXPECT_EQ(memory.refusal(), xmlu::BoundedMemoryManager::Refusal::Memory);
  EXPECT_NE(memory.what(0).find("the document needs more memory than its size allows (more than 865536 bytes"),
            std::string::npos)
      << memory.what(0);

  budget.memoryPerNode = 10000;
  xmlu::BoundedMemoryManager capped(1 << 20, budget);
  capped.addInput(100000);
  for (int i = 0; i < 1000; ++i) {
    capped.startElement(1);
    capped.endElement();
  }
  EXPECT_EQ(capped.memoryLimit(), std::size_t(64 * 1024 + 2400000));
}
