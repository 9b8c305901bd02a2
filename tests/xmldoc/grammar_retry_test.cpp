// Grammars the parser cannot fetch: this machine has no network, and the ".invalid" top-level
// name never resolves anywhere, so the lookups fail at once.
#include <gtest/gtest.h>

#include <chrono>

#include "text/unicode.h"
#include "xml_test_support.h"
#include "xmldoc/unresolved_grammar.h"

namespace xmldoc_test {
namespace {

// Prefix of the one line printed when a load goes on without its schema; each expectation appends
// the document path and a newline.
const std::string kUnresolved = " !=> Unresolved Schema! Schema validation disabled when loading ";

class GrammarRetryTest : public XmlTest {
 protected:
  // Each call opens a fresh XmlDocumentFile over the shared grammars_, so what one load learns
  // about unreachable grammars carries over to the next. The ten-second bound shows that no load
  // waits on a network timeout.
  LoadOutcome TimedOpen(const std::wstring& path, const std::string& text) {
    auto start = std::chrono::steady_clock::now();
    xmldoc::XmlDocumentFile file(grammars_);
    LoadOutcome outcome = OpenText(file, path, text);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    outcome.document = nullptr;  // released with the file
    return outcome;
  }

  // A minimal valid description, one File with one Section, used to see what a later load prints.
  LoadOutcome OpenValidDescription() {
    return TimedOpen(L"C:\\Temp\\valid.xml",
                     IniFileDocument("<File Name=\"a.ini\" Path=\"[A]\"><Section Name=\"s\"/></File>\n"));
  }

  // Shared by the test's loads, as the prepare actions of one process share theirs.
  xmldoc::GrammarFallback grammars_;
};

TEST_F(GrammarRetryTest, UnreachableSchemaIsRetriedWithoutSchemaAndEveryLaterLoadSaysSo) {
  // The schema location's host cannot resolve, so the load is retried without the schema: it
  // succeeds, prints the unresolved line and marks grammars_.
  LoadOutcome outcome = TimedOpen(L"C:\\Temp\\schema.xml",
                                  "<?xml version=\"1.0\"?>\n"
                                  "<IniFile xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
                                  "  xsi:noNamespaceSchemaLocation=\"http://grammar.invalid/inifile.xsd\"/>\n");
  EXPECT_TRUE(outcome.loaded);
  EXPECT_EQ(outcome.output, kUnresolved + "C:\\Temp\\schema.xml\n");
  EXPECT_TRUE(grammars_.SchemaUnresolved());

  // Once grammars_ is marked, even a document that names no remote grammar prints the same line
  // with its own path.
  LoadOutcome later = OpenValidDescription();
  EXPECT_TRUE(later.loaded);
  EXPECT_EQ(later.output, kUnresolved + "C:\\Temp\\valid.xml\n");
}

TEST_F(GrammarRetryTest, UnreachableDtdFailsAgainOnTheRetryAndLaterLoadsSaySo) {
  // Here the retry fails as well. The fatal error sits on the DOCTYPE line, the output names the
  // host, and grammars_ is marked all the same.
  LoadOutcome outcome = TimedOpen(
      L"C:\\Temp\\dtd.xml",
      "<?xml version=\"1.0\"?>\n<!DOCTYPE IniFile SYSTEM \"http://grammar.invalid/inifile.dtd\">\n<IniFile/>\n");
  EXPECT_FALSE(outcome.loaded);
  EXPECT_EQ(outcome.output.rfind(" !=> Failed to load C:\\Temp\\dtd.xml\n     > FATAL ERROR on line 2", 0), 0u)
      << outcome.output;
  EXPECT_NE(outcome.output.find("grammar.invalid"), std::string::npos);
  EXPECT_TRUE(grammars_.SchemaUnresolved());

  LoadOutcome later = OpenValidDescription();
  EXPECT_TRUE(later.loaded);
  EXPECT_EQ(later.output, kUnresolved + "C:\\Temp\\valid.xml\n");
}

TEST_F(GrammarRetryTest, MissingLocalGrammarIsAnOrdinaryFailure) {
  // A relative DTD that is not on the machine fails without marking grammars_, so a following
  // valid load stays silent.
  LoadOutcome outcome = TimedOpen(L"C:\\Temp\\local.xml",
                                  "<?xml version=\"1.0\"?>\n<!DOCTYPE IniFile SYSTEM \"missing.dtd\">\n<IniFile/>\n");
  EXPECT_FALSE(outcome.loaded);
  EXPECT_NE(outcome.output.find("missing.dtd"), std::string::npos) << outcome.output;
  EXPECT_FALSE(grammars_.SchemaUnresolved());
  EXPECT_EQ(OpenValidDescription().output, "");
}

// An external DTD beside the document is read through the machine's files, like the document.
TEST_F(GrammarRetryTest, ExternalDtdBesideTheDocumentValidatesIt) {
  std::string doctype = IniFileDoctype();
  // Takes the text between the first '[' and the last ']' of the internal DOCTYPE, e.g. "<!DOCTYPE
  // IniFile [ X ]>" gives " X ". It is stored beside the documents so the relative SYSTEM name
  // resolves to it.
  std::string subset = doctype.substr(doctype.find('[') + 1, doctype.rfind(']') - doctype.find('[') - 1);
  WriteBytes(L"C:\\Temp\\Grammar\\inifile.dtd", subset);
  const std::string head = "<?xml version=\"1.0\"?>\n<!DOCTYPE IniFile SYSTEM \"inifile.dtd\">\n<IniFile>\n";

  LoadOutcome valid = TimedOpen(L"C:\\Temp\\Grammar\\valid.xml",
                                head + "<File Name=\"a.ini\" Path=\"[A]\"><Section Name=\"s\"/></File>\n</IniFile>\n");
  EXPECT_TRUE(valid.loaded) << valid.output;
  LoadOutcome invalid =
      TimedOpen(L"C:\\Temp\\Grammar\\invalid.xml", head + "<File Name=\"a.ini\" Path=\"[A]\"></File>\n</IniFile>\n");
  EXPECT_FALSE(invalid.loaded);
  EXPECT_NE(invalid.output.find("ERROR on line 4"), std::string::npos) << invalid.output;
  EXPECT_FALSE(grammars_.SchemaUnresolved());
}

}  // namespace
}  // namespace xmldoc_test

namespace xmldoc_test {
namespace {

TEST(UnresolvedGrammarTest, RecognisesNetworkFailuresForGrammarsInBothWordings) {
  struct Case {
    const wchar_t* message;
    bool unresolved;
  };
  // As the cases show, a socket failure counts for a .xsd or .dtd URL but not for one ending in
  // /page. A NetAccessorException with another message, a missing local DTD and a validity error
  // all stay false.
  const Case cases[] = {
      // Xerces-C 3.1
      {L"FATAL ERROR on line 2, node #document\nAn exception occurred! Type:NetAccessorException, Message:Could not "
       L"connect to the socket for URL 'http://grammar.invalid/inifile.xsd'",
       true},
      {L"FATAL ERROR on line 0\nAn exception occurred! Type:NetAccessorException, Message:The host/address "
       L"'grammar.invalid' could not be resolved",
       true},
      {L"FATAL ERROR on line 2\nAn exception occurred! Type:NetAccessorException, Message:internal error", false},
      // Xerces-C 3.2
      {L"FATAL ERROR on line 2, node #document\nunable to resolve host/address 'grammar.invalid'", true},
      {L"FATAL ERROR on line 2\nunable to connect socket for URL 'http://10.0.0.1/inifile.dtd'", true},
      {L"FATAL ERROR on line 2\nunable to connect socket for URL 'http://10.0.0.1/page'", false},
      // Not the network
      {L"FATAL ERROR on line 2, node #document\nunable to open DTD document 'missing.dtd'", false},
      {L"ERROR on line 22, node File\nmissing required attribute 'Path'", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(xmldoc::IsUnresolvedGrammar(c.message), c.unresolved) << unicode::ToUtf8(c.message);
  }
}

}  // namespace
}  // namespace xmldoc_test
