// Loading and validating documents: what loads, what does not, and what the layer prints.
#include <gtest/gtest.h>

#include "text/unicode.h"
#include "xml_test_support.h"
#include "xmldoc/parser_reports.h"

namespace xmldoc_test {
namespace {

// Every failure in this file reads from a document at this path.
const std::wstring kPath = L"C:\\Temp\\doc.xml";
// Every failure output begins with this line, followed by the indent for the report's first line.
const std::string kFailedLine = " !=> Failed to load C:\\Temp\\doc.xml\n     > ";
// The first File element sits on line 21 of an IniFileDocument, the next one on line 22.
const std::string kValidFile = "<File Name=\"a.ini\" Path=\"[A]\"><Section Name=\"s\"/></File>\n";

class LoadTest : public XmlTest {};

struct Invalid {
  const char* what;
  std::string files;
  std::string report;  // the start of the handler's text
  std::string detail;  // a part of the parser's own text
};

TEST_F(LoadTest, DocumentsThatBreakTheDtdDoNotLoadAndTheMessageNamesTheLine) {
  const Invalid cases[] = {
      {"Product outside its list",
       kValidFile + "<File Name=\"b.ini\" Path=\"[B]\"><Section Name=\"s\"><Data Key=\"k\" Product=\"PLXX\">v</Data>"
                    "</Section></File>\n",
       "ERROR on line 22, node Section\n", "'PLXX' for attribute 'Product'"},
      {"Product differing only in letter case",
       kValidFile + "<File Name=\"b.ini\" Path=\"[B]\"><Section Name=\"s\"><Data Key=\"k\" Product=\"all\">v</Data>"
                    "</Section></File>\n",
       "ERROR on line 22, node Section\n", "'all' for attribute 'Product'"},
      {"File without Section", kValidFile + "<File Name=\"b.ini\" Path=\"[B]\"></File>\n", "ERROR on line 22, node ",
       "'(Section)+'"},
      {"missing required attribute", kValidFile + "<File Name=\"b.ini\"><Section Name=\"s\"/></File>\n",
       "ERROR on line 22, node ", "missing required attribute 'Path'"},
      {"Section out of place", kValidFile + "<Section Name=\"s\"/>\n", "ERROR on line 23, node ",
       "element 'Section' is not allowed"},
      {"two errors report the first",
       kValidFile +
           "<File Name=\"b.ini\"><Section Name=\"s\"/></File>\n<File Path=\"[C]\"><Section Name=\"t\"/></File>\n",
       "ERROR on line 22, node ", "'Path'"},
      {"not well-formed", kValidFile + "<File Name=\"b.ini\" Path=\"[B]\"><Section Name=\"s\"/>\n",
       "FATAL ERROR on line ", ""},
  };
  for (const Invalid& invalid : cases) {
    SCOPED_TRACE(invalid.what);
    xmldoc::XmlDocumentFile file;
    LoadOutcome outcome = OpenText(file, kPath, IniFileDocument(invalid.files));
    EXPECT_FALSE(outcome.loaded);
    // The output must start with the prefix and the report's first line, contain the parser's
    // detail, and equal the prefix plus all of LastErrorText and a newline, so nothing else is
    // printed.
    EXPECT_EQ(outcome.output.rfind(kFailedLine + invalid.report, 0), 0u) << outcome.output;
    EXPECT_NE(outcome.output.find(invalid.detail), std::string::npos) << outcome.output;
    EXPECT_EQ(outcome.output, kFailedLine + unicode::ToUtf8(file.LastErrorText()) + "\n");
    EXPECT_EQ(outcome.output.back(), '\n');
  }
}

// A missing file prints a single line of its own, with a wider indent than the failure prefix.
TEST_F(LoadTest, MissingFileWritesOneLineAndNeverReachesTheParser) {
  xmldoc::XmlDocumentFile file;
  LoadOutcome outcome = Open(file, L"C:\\Temp\\missing.xml");
  EXPECT_FALSE(outcome.loaded);
  EXPECT_EQ(outcome.output, "   !=> File not avaliable to parse: C:\\Temp\\missing.xml\n");
  EXPECT_EQ(file.Path(), L"");  // Parse never ran
  EXPECT_EQ(file.LastErrorText(), L"");
}

// An ATTLIST for an element that is never declared only draws a warning: the load succeeds and
// prints nothing, yet LastErrorText keeps the warning.
TEST_F(LoadTest, WarningsAloneDoNotFailTheLoad) {
  std::string text = IniFileDocument(kValidFile);
  // Inserted before "]>" so the declaration lands at the end of the internal subset.
  text.insert(text.find("]>"), "  <!ATTLIST Unused Note CDATA #IMPLIED>\n");
  xmldoc::XmlDocumentFile file;
  LoadOutcome outcome = OpenText(file, kPath, text);
  EXPECT_TRUE(outcome.loaded);
  EXPECT_EQ(outcome.output, "");
  EXPECT_EQ(file.LastErrorText().rfind(L"WARNING on line 20, node #document\n", 0), 0u)
      << unicode::ToUtf8(file.LastErrorText());
}

// Written values win, and omitted ones read as the DTD default: Unicode is no as written, AddACE
// is no, and Product ALL and Overwrite yes come by default.
TEST_F(LoadTest, OmittedAttributesReadAsTheirDtdDefaults) {
  xmldoc::XmlDocumentFile file;
  LoadOutcome outcome =
      OpenText(file, kPath,
               IniFileDocument("<File Name=\"a.ini\" Path=\"[A]\" Unicode=\"no\"><Section Name=\"s\">"
                               "<Data Key=\"k\">v</Data><Data Key=\"m\" Product=\"PLM\" Overwrite=\"no\">w</Data>"
                               "</Section></File>\n"));
  ASSERT_TRUE(outcome.loaded) << outcome.output;
  xmldoc::Element* fileElement = Children(outcome.document->Root(), L"File").at(0);
  EXPECT_EQ(fileElement->GetAttribute(L"Unicode"), L"no");
  EXPECT_EQ(fileElement->GetAttribute(L"AddACE"), L"no");
  // The attributes written come first, in document order, the DTD's defaults after them.
  EXPECT_EQ(AttributeNames(fileElement), (std::vector<std::wstring>{L"Name", L"Path", L"Unicode", L"AddACE"}));
  auto data = Children(Children(fileElement, L"Section").at(0), L"Data");
  EXPECT_EQ(data.at(0)->GetAttribute(L"Product"), L"ALL");
  EXPECT_EQ(data.at(0)->GetAttribute(L"Overwrite"), L"yes");
  EXPECT_EQ(data.at(1)->GetAttribute(L"Product"), L"PLM");
  EXPECT_EQ(data.at(1)->GetAttribute(L"Overwrite"), L"no");
  EXPECT_EQ(AttributeNames(data.at(1)), (std::vector<std::wstring>{L"Key", L"Product", L"Overwrite"}));
  // An attribute neither written nor declared reads as empty.
  EXPECT_EQ(data.at(1)->GetAttribute(L"Missing"), L"");
}

// Parsing again on the same object replaces both document and path instead of adding to the first,
// so only the second document's two Files are seen.
TEST_F(LoadTest, ASecondParseOfTheSameObjectStartsOver) {
  xmldoc::XmlDocumentFile file;
  ASSERT_TRUE(OpenText(file, L"C:\\Temp\\first.xml", IniFileDocument(kValidFile)).loaded);
  LoadOutcome second = OpenText(file, L"C:\\Temp\\second.xml", IniFileDocument(kValidFile + kValidFile));
  ASSERT_TRUE(second.loaded);
  EXPECT_EQ(file.GetDocument(), second.document);
  EXPECT_EQ(file.Path(), L"C:\\Temp\\second.xml");
  EXPECT_EQ(Children(second.document->Root(), L"File").size(), 2u);
}

// The machine's current folder is set before the open so the bare name doc.xml resolves to the
// file in that folder.
TEST_F(LoadTest, RelativePathsResolveAgainstTheCurrentFolder) {
  standin::MachineSetup setup;
  setup.currentFolder = L"C:\\Work\\";
  ResetMachine(setup);
  WriteBytes(L"C:\\Work\\doc.xml", WithCrLf(IniFileDocument(kValidFile)));
  xmldoc::XmlDocumentFile file;
  LoadOutcome outcome = Open(file, L"doc.xml");
  EXPECT_TRUE(outcome.loaded) << outcome.output;
}

// The reports' text and decision for each severity, a report before the document began
// (without a node) included, and a stop of this layer's own.
TEST(ParserReportsTest, EachReportReplacesTheTextAndOnlyWarningsLetTheParserGoOn) {
  using Severity = xmldoc::ParserReports::Severity;
  struct Case {
    Severity severity;
    const wchar_t* node;
    const wchar_t* text;
    bool goesOn;
  };
  // A report without a node, as before the document began, drops the ", node" part from the
  // message.
  const Case cases[] = {
      {Severity::Warning, L"#document", L"WARNING on line 7, node #document\nparser text", true},
      {Severity::Error, L"File", L"ERROR on line 7, node File\nparser text", false},
      {Severity::FatalError, L"#text", L"FATAL ERROR on line 7, node #text\nparser text", false},
      {Severity::FatalError, L"", L"FATAL ERROR on line 7\nparser text", false},
  };
  // One object serves every case, so each Report must replace the message, text, line and column
  // left by the one before.
  xmldoc::ParserReports reports;
  for (const Case& c : cases) {
    SCOPED_TRACE(unicode::ToUtf8(c.text));
    // Report returns true, letting the parser go on, only for warnings.
    EXPECT_EQ(reports.Report(c.severity, 7, 3, c.node, L"parser text"), c.goesOn);
    EXPECT_EQ(reports.Message(), c.text);
    EXPECT_EQ(reports.Text(), L"parser text");
    EXPECT_EQ(reports.Line(), 7u);
    EXPECT_EQ(reports.Column(), 3u);
    EXPECT_EQ(reports.Failed(), !c.goesOn);
  }
  // Stop marks a failure without any parser report: Text keeps what follows the message's first
  // line, and Line reads 0.
  reports.Stop(L"FATAL ERROR, node d\nelements are nested too deep");
  EXPECT_TRUE(reports.Failed());
  EXPECT_EQ(reports.Text(), L"elements are nested too deep");
  EXPECT_EQ(reports.Line(), 0u);
}

}  // namespace
}  // namespace xmldoc_test
