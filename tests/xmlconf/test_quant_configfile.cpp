// The quantitation configuration file: reading, saving, validating and the server read.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "../peers/peer_process.h"
#include "core/pv_config_file_errors.h"
#include "core/pv_connection_settings.h"
#include "xml/pv_quant_configfile.h"
#include "quant_support.h"
#include "xmlconf_support.h"

using halvorn::pv_connection_settings;
using halvorn::pv_quant_configfile;
using xmlconf_test::TempFolder;

namespace {

// Puts a copy of the schema into the test's own folder and returns the path that the write gives.
// The name may carry a subfolder, as "with blank/quantitation_1.xsd" does in a later test.
std::string copySchema(const TempFolder& folder, const std::string& name = "quantitation_1.xsd") {
  return folder.write(name, TempFolder::read(quant_test::schemaSource()));
}

// The document with every element under `prefix`, bound to the quantitation namespace in
// place of the default namespace, as common XML libraries write it ("<ns0:method>").
std::string withPrefix(const std::string& document, const std::string& prefix) {
  // Copies the text character by character and slips the prefix in after each "<" or "</" that a
  // letter follows. The prefix goes on element names alone: attributes without a prefix belong to
  // no namespace and have to stay as they are.
  std::string text;
  for (std::size_t i = 0; i < document.size(); ++i) {
    text += document[i];
    if (document[i] != '<') continue;
    // The name begins one character after "<", or two after "</". For "</method>" the slash is
    // copied first and the result is "</ns0:method>".
    const std::size_t name = document[i + 1] == '/' ? i + 2 : i + 1;
    // A "<" with no letter behind it, as in "<?xml" or "<!--", opens no element and is copied
    // unchanged.
    if (std::isalpha(static_cast<unsigned char>(document[name])) == 0) continue;
    text += document.substr(i + 1, name - i - 1) + prefix + ":";
    // Steps back by one because the loop's increment follows, so the next character copied is the
    // first letter of the name.
    i = name - 1;
  }
  // The search text ends in an equals sign and a quote, so "xmlns:xsi=" is not taken for the
  // default namespace. The document must declare a default namespace: without one the find gives
  // npos and the replace throws std::out_of_range.
  const std::string plain = "xmlns=\"";
  return text.replace(text.find(plain), plain.size(), "xmlns:" + prefix + "=\"");
}

}  // namespace

// Takes the fixture through a validated read, a save under a second name and another read, then
// has xmllint judge both files against the same schema.
TEST(QuantConfigFile, TheFixtureSurvivesSaveAndRead) {
  TempFolder folder;
  const std::string schema = copySchema(folder);
  const std::string path = folder.write("quantitation.xml", quant_test::fixture());
  pv_quant_configfile file(path.c_str(), schema.c_str(), nullptr);
  ASSERT_TRUE(file.isValid()) << file.getLastErrorString();
  ASSERT_EQ(file.getNumberOfMethods(), 3);
  EXPECT_EQ(file.getMethodByNumber(0)->getName(), "iTRAQ 4plex");
  EXPECT_EQ(file.getMethodByNumber(1)->getComponentByName("HEAVY")->getNumberOfIsotopes(), 2);
  EXPECT_EQ(file.getMethodByNumber(2)->getProtocol()->getType(), "average");
  EXPECT_EQ(file.validateDocument(), "");
  EXPECT_EQ(file.getLastError(), 0);

  // The save goes to a new name so that the fixture's file stays as it was written for the xmllint
  // check at the end.
  const std::string saved = folder.file("saved.xml");
  file.setFileName(saved.c_str());
  file.save_file();
  ASSERT_TRUE(file.isValid()) << file.getLastErrorString();
  pv_quant_configfile back(saved.c_str(), schema.c_str(), nullptr);
  ASSERT_TRUE(back.isValid()) << back.getLastErrorString();
  // Both objects are compared by the text they would save, so the fixture's own layout and blanks
  // play no part.
  EXPECT_EQ(back.save_buffer(), file.save_buffer());
  // GTEST_SKIP leaves the test at once, so the checks that need no outside tool have to stand
  // before it.
  if (!xmlconf_test::haveXmllint()) GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
  EXPECT_EQ(xmlconf_test::xmllintProblems(folder, saved, schema), "");
  EXPECT_EQ(xmlconf_test::xmllintProblems(folder, path, schema), "");
}

// Namespaces are known by their URI: a document whose elements carry a prefix reads the same
// methods, from the file (validated) and from a text, and a save keeps them.
TEST(QuantConfigFile, APrefixedDocumentReadsItsMethods) {
  TempFolder folder;
  const std::string schema = copySchema(folder);
  // The text saved from the unprefixed fixture is the yardstick for each prefixed read below.
  pv_quant_configfile plain;
  plain.read_buffer(quant_test::fixture().c_str());
  ASSERT_EQ(plain.getNumberOfMethods(), 3);
  const std::string expected = plain.save_buffer();

  const std::string prefixed = withPrefix(quant_test::fixture(), "ns0");
  // Proves that the helper did change the document. Without this the comparisons could pass on an
  // unprefixed text.
  ASSERT_NE(prefixed.find("<ns0:method name=\"SILAC K+6\""), std::string::npos);
  const std::string path = folder.write("quantitation.xml", prefixed);
  pv_quant_configfile fromFile(path.c_str(), schema.c_str(), nullptr);
  EXPECT_TRUE(fromFile.isValid()) << fromFile.getLastErrorString();
  EXPECT_EQ(fromFile.getLastError(), 0);
  EXPECT_EQ(fromFile.save_buffer(), expected);

  pv_quant_configfile fromText;
  fromText.read_buffer(prefixed.c_str());
  EXPECT_EQ(fromText.getLastError(), 0) << fromText.getLastErrorString();
  EXPECT_EQ(fromText.save_buffer(), expected);

  // This save replaces the prefixed file at the same path, so the read that follows sees what the
  // class itself writes.
  fromFile.save_file();
  ASSERT_TRUE(fromFile.isValid()) << fromFile.getLastErrorString();
  pv_quant_configfile back(path.c_str(), schema.c_str(), nullptr);
  EXPECT_EQ(back.save_buffer(), expected);
  if (!xmlconf_test::haveXmllint()) GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
  // The prefixed text is written again under another name because the save above has replaced the
  // first copy.
  folder.write("prefixed.xml", prefixed);
  EXPECT_EQ(xmlconf_test::xmllintProblems(folder, folder.file("prefixed.xml"), schema), "");
}

TEST(QuantConfigFile, NamesAndASchemaInAFolderWithABlank) {
  const pv_quant_configfile fresh;
  EXPECT_EQ(fresh.getNumberOfMethods(), 0);
  EXPECT_EQ(fresh.getFileName(), "quantitation.xml");
  EXPECT_EQ(fresh.getSchemaFileName(), "quantitation_1.xsd");
  EXPECT_TRUE(fresh.isValid());

  TempFolder folder;
  // The folder is made before the schema is copied into it.
  std::filesystem::create_directory(folder.file("with blank"));
  const std::string schema = copySchema(folder, "with blank/quantitation_1.xsd");
  const std::string path = folder.write("quantitation.xml", quant_test::fixture());
  pv_quant_configfile file(path.c_str(), schema.c_str(), nullptr);
  EXPECT_TRUE(file.isValid()) << file.getLastErrorString();
  EXPECT_EQ(file.getNumberOfMethods(), 3);
  // The name given to the constructor comes back with its blank as "%20", while a name given to
  // the setter below comes back unchanged.
  EXPECT_NE(file.getSchemaFileName().find("with%20blank"), std::string::npos);
  file.setSchemaFileName(schema.c_str());
  EXPECT_EQ(file.getSchemaFileName(), schema);
  // The saved text pairs the namespace with "quantitation_1.xsd" even after another schema name
  // has been set, so the setter does not change what a document says of its schema.
  file.setSchemaFileName("other.xsd");
  EXPECT_NE(file.save_buffer().find(std::string(quant_test::kNamespace) + " quantitation_1.xsd\""), std::string::npos);
}

TEST(QuantConfigFile, DocumentsWithoutMethodsOrWithABadMethod) {
  TempFolder folder;
  const std::string schema = copySchema(folder);
  const std::string empty = folder.write("empty.xml", quant_test::document(""));
  pv_quant_configfile none(empty.c_str(), schema.c_str(), nullptr);
  // A document without methods leaves code 5120 in the error list and isValid() still answers
  // true. A caller who wants to notice this case has to look at the errors as well.
  EXPECT_EQ(xmlconf_test::codesOf(*none.getErrorHandler()), std::vector<int>{5120});
  EXPECT_TRUE(none.isValid());

  const std::string saved = folder.file("nomethods.xml");
  // Empties the list left by the read, so that a message shown after the save comes from the save.
  none.clearAllErrors();
  none.setFileName(saved.c_str());
  none.save_file();
  ASSERT_TRUE(none.isValid()) << none.getLastErrorString();
  const std::string text = TempFolder::read(saved);
  EXPECT_EQ(text.find("<method"), std::string::npos);
  for (const char* attribute : {"xmlns:xsi=", "xsi:schemaLocation=", "xmlns=", "majorVersion=", "minorVersion="}) {
    EXPECT_NE(text.find(attribute), std::string::npos) << attribute;
  }
  pv_quant_configfile reread(saved.c_str(), schema.c_str(), nullptr);
  EXPECT_EQ(reread.getLastError(), 5120);

  // The first method is good and the second has a text where a number belongs, so the read fails
  // partway through the list.
  const std::string bad = quant_test::document(quant_test::averageMethod() +
                                               "<method name=\"bad\" min_num_peptides=\"x\"/>\n");
  pv_quant_configfile fromText;
  fromText.read_buffer(bad.c_str());
  // Reading from a text keeps the methods that came before the bad one. The count is therefore 1
  // and not 0, and the object holds only part of its document.
  EXPECT_EQ(fromText.getNumberOfMethods(), 1);
  EXPECT_EQ(xmlconf_test::codesOf(*fromText.getErrorHandler()), (std::vector<int>{2053, 5120}));
  // The old content serves as a marker: if it is still there afterwards, the refused save did not
  // touch the file.
  const std::string target = folder.write("keep.xml", "old");
  fromText.setFileName(target.c_str());
  fromText.setSchemaFileName(schema.c_str());
  fromText.save_file();
  EXPECT_EQ(fromText.getLastError(), 5121);
  EXPECT_EQ(TempFolder::read(target), "old");
  // What the failed read left is not saved, also once the program has cleared the errors;
  // a whole read allows the save again.
  fromText.clearAllErrors();
  fromText.save_file();
  // That the read was incomplete is remembered apart from the error list, so clearing the errors
  // does not lift the refusal. The reason is listed first and 5121 after it.
  EXPECT_EQ(xmlconf_test::codesOf(*fromText.getErrorHandler()),
            (std::vector<int>{halvorn::PV_ERR_SAVE_NOT_READ_WHOLE, 5121}));
  EXPECT_EQ(TempFolder::read(target), "old");
  fromText.clearAllErrors();
  fromText.read_buffer(quant_test::document(quant_test::averageMethod()).c_str());
  fromText.save_file();
  EXPECT_TRUE(fromText.isValid()) << fromText.getLastErrorString();

  // The same document read from a file with its schema gives no method at all, against one from
  // the text: 2049 comes first in the list and nothing of the document is kept.
  pv_quant_configfile fromFile(folder.write("bad.xml", bad).c_str(), schema.c_str(), nullptr);
  EXPECT_EQ(fromFile.getNumberOfMethods(), 0);
  const std::vector<int> codes = xmlconf_test::codesOf(*fromFile.getErrorHandler());
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(codes.front(), 2049);
  EXPECT_EQ(codes.back(), 5120);

  pv_quant_configfile malformed;
  malformed.read_buffer("<quantitation><method></quantitation>");
  EXPECT_EQ(malformed.getLastErrorString(), "Failed to load quantitation configuration file: ");
}

TEST(QuantConfigFile, AnInvalidMethodIsNotSaved) {
  TempFolder folder;
  const std::string schema = copySchema(folder);
  const std::string target = folder.write("quantitation.xml", quant_test::fixture());
  pv_quant_configfile file(target.c_str(), schema.c_str(), nullptr);
  ASSERT_TRUE(file.isValid()) << file.getLastErrorString();
  // A method without a name can be appended, and the document is then refused by the validation.
  // The save runs into the same refusal, lists 2049 first and 5121 last, and leaves the target as
  // it was.
  const halvorn::pv_quant_method unnamed;
  file.appendMethod(&unnamed);
  EXPECT_NE(file.validateDocument(), "");
  file.save_file();
  const std::vector<int> codes = xmlconf_test::codesOf(*file.getErrorHandler());
  ASSERT_GE(codes.size(), 2u);
  EXPECT_EQ(codes.front(), 2049);
  EXPECT_EQ(codes.back(), 5121);
  EXPECT_EQ(TempFolder::read(target), quant_test::fixture());
}

TEST(QuantConfigFile, MethodsAreFoundIgnoringCaseAndTheFirstIsDeleted) {
  pv_quant_configfile file;
  file.read_buffer(quant_test::document("<method name=\"A\"/><method name=\"a\" description=\"second\"/>"
                                        "<method name=\"b\"/>")
                       .c_str());
  ASSERT_EQ(file.getNumberOfMethods(), 3);
  // "A" and "a" both match when case is ignored. The one without a description is the first, which
  // shows that the lookup stops there.
  EXPECT_EQ(file.getMethodByName("A")->haveDescription(), false);
  EXPECT_TRUE(file.deleteMethodByName("A"));
  // The deletion closes the gap, so the former second method is now number 0.
  EXPECT_EQ(file.getMethodByNumber(0)->getDescription(), "second");
  // Two methods are left, numbered 0 and 1, which makes 2 the first number past the end.
  EXPECT_FALSE(file.updateMethodByNumber(2, file.getMethodByNumber(0)));
  // The source is the very object being replaced, so an update must cope with being handed its own
  // element.
  EXPECT_TRUE(file.updateMethodByNumber(1, file.getMethodByNumber(1)));
  EXPECT_FALSE(file.deleteMethodByNumber(-1));
  pv_quant_configfile copy(file);
  EXPECT_EQ(copy.getNumberOfMethods(), 2);
}

TEST(QuantConfigFile, TheServerReadFetchesThePlainFile) {
  TempFolder folder;
  const std::string schema = copySchema(folder);
  const std::string path = folder.write("served.xml", quant_test::fixture());
  halvorn_test::PeerProcess peer("xml_config_peer.py", HALVORN_TEST_TMP "/parser", {"--quantitation", path});
  // Port 0 is how the helper shows that the peer is not running, so the test stops before it tries
  // to connect.
  ASSERT_NE(peer.port(), 0) << "the test peer did not start";
  pv_connection_settings settings;
  settings.setProxyServerType(pv_connection_settings::PROXY_TYPE_NO_PROXY);
  settings.setConnectionTimeout(10);
  // The scheme is in capitals on purpose of the check: the constructor must still take the name
  // for a server address and not for a file path.
  const std::string base = "HTTP://127.0.0.1:" + std::to_string(peer.port());
  pv_quant_configfile remote(base.c_str(), schema.c_str(), &settings);
  ASSERT_TRUE(remote.isValid()) << remote.getLastErrorString();
  EXPECT_EQ(remote.getNumberOfMethods(), 3);
  // The peer's log shows which request was made, so the methods are known to have come over HTTP.
  EXPECT_NE(peer.log().find("REQUEST GET /get_params.pl?Show=PV_QUANTITATIONXML"), std::string::npos);

  // An address with nothing after the scheme names no host. The read ends with 2306 and then 5120.
  pv_quant_configfile tooShort("http://", schema.c_str(), &settings);
  EXPECT_EQ(xmlconf_test::codesOf(*tooShort.getErrorHandler()), (std::vector<int>{2306, 5120}));
}
