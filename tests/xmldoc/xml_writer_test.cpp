// Writing a document of the tree out as text, as the write action receives it.
#include "xmldoc/xml_writer.h"

#include <gtest/gtest.h>

#include "platform/win32.h"
#include "text/unicode.h"
#include "xml_test_support.h"

namespace xmldoc_test {
namespace {

const std::wstring kPath = L"C:\\Temp\\bex1.xml";
// The first Data leaves Product and Overwrite to the DTD defaults, and the second spells them out
// in unsorted order; once written, both come out alike.
const std::string kFiles =
    "<File Name=\"a.ini\" Path=\"[A]\" Unicode=\"no\">\n"
    "  <Section Name=\"s\">\n"
    "    <Data Key=\"k\">\n      [VALUE]\n    </Data>\n"
    "    <Data Key=\"m\" Product=\"ALL\" Overwrite=\"yes\"><![CDATA[[OTHER]]]></Data>\n"
    "  </Section>\n"
    "</File>\n";

class WriterTest : public XmlTest {
 protected:
  // Loads through a real file with CR LF line ends, so the DTD defaults are applied.
  xmldoc::Document& Load(xmldoc::XmlDocumentFile& file) {
    LoadOutcome outcome = OpenText(file, kPath, IniFileDocument(kFiles));
    EXPECT_TRUE(outcome.loaded) << outcome.output;
    return *outcome.document;
  }

  // The text as the write action reads it, nothing read beside it.
  static LoadOutcome Reload(xmldoc::XmlDocumentFile& file, const std::wstring& text) {
    LoadOutcome outcome;
    // The text is parsed from memory under a name, not read from a file.
    outcome.loaded = xmldoc::OpenSelfContainedDocument(file, L"PlmIni-test", text, outcome.document).Ok();
    return outcome;
  }
};

TEST_F(WriterTest, WritesTheDeclarationAndDocumentTypeAndSpellsOutDefaultedAttributes) {
  xmldoc::XmlDocumentFile file;
  xmldoc::Document& document = Load(file);
  std::wstring text;
  testing::internal::CaptureStdout();
  ASSERT_TRUE(xmldoc::WriteText(document, text).Ok());
  // A successful write prints nothing.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  // The declaration names UTF-16, although the source said utf-8, because the result is a wide
  // string; it adds standalone="no" where the source gave none.
  EXPECT_EQ(text.rfind(L"<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"no\" ?>\r\n<!DOCTYPE IniFile [", 0),
            0u);
  // The lines the writer lays out end in CR LF; line breaks inside the internal DTD and inside
  // text were read as LF (XML reads every line end so) and are written as they stand. The DTD
  // is read back declaration by declaration.
  EXPECT_NE(text.find(L"\n  <!ELEMENT IniFile (File)+>\n"), std::wstring::npos);
  EXPECT_NE(text.find(L"\n]>\r\n<IniFile>"), std::wstring::npos);
  EXPECT_EQ(text.substr(text.size() - 12), L"</IniFile>\r\n");
  // There is no "\r\r" because the CR LF written into the file were read as LF, so the breaks the
  // writer adds are not doubled.
  EXPECT_EQ(text.find(L"\r\r"), std::wstring::npos);
  // Attributes in the order of their names, the defaults written out.
  EXPECT_NE(text.find(L"<File AddACE=\"no\" Name=\"a.ini\" Path=\"[A]\" Unicode=\"no\">"), std::wstring::npos);
  // Text content keeps its white space exactly; only the order of the attributes changes.
  EXPECT_NE(text.find(L"<Data Key=\"k\" Overwrite=\"yes\" Product=\"ALL\">\n      [VALUE]\n    </Data>"),
            std::wstring::npos);
  EXPECT_NE(text.find(L"<Data Key=\"m\" Overwrite=\"yes\" Product=\"ALL\"><![CDATA[[OTHER]]]></Data>"),
            std::wstring::npos);

  // Written out twice, the same text.
  std::wstring again;
  ASSERT_TRUE(xmldoc::WriteText(document, again).Ok());
  // The same document written twice gives the same text.
  EXPECT_EQ(again, text);
}

// The defaults are in the text itself: without the document type that gave them the write action
// reads the same attributes.
TEST_F(WriterTest, TheTextReadsTheSameWithoutItsDocumentType) {
  xmldoc::XmlDocumentFile file;
  std::wstring text;
  ASSERT_TRUE(xmldoc::WriteText(Load(file), text).Ok());
  std::size_t doctype = text.find(L"<!DOCTYPE");
  // Erases from "<!DOCTYPE" through the first "]>" (2 characters), which ends the internal subset
  // because no earlier "]>" occurs.
  text.erase(doctype, text.find(L"]>") + 2 - doctype);

  xmldoc::XmlDocumentFile reread;
  LoadOutcome outcome = Reload(reread, text);
  ASSERT_TRUE(outcome.loaded);
  // Without a document type, Type() is null, yet the attributes read below are present because the
  // writer spelled them out.
  EXPECT_EQ(outcome.document->Type(), nullptr);
  xmldoc::Element* file0 = Children(outcome.document->Root(), L"File").at(0);
  EXPECT_EQ(file0->GetAttribute(L"AddACE"), L"no");
  auto data = Children(Children(file0, L"Section").at(0), L"Data");
  ASSERT_EQ(data.size(), 2u);
  // The attributes come back sorted by name, as the writer laid them out.
  EXPECT_EQ(AttributeNames(data[0]), (std::vector<std::wstring>{L"Key", L"Overwrite", L"Product"}));
  EXPECT_EQ(data[0]->GetAttribute(L"Product"), L"ALL");
  // Text() trims the white space written around "[VALUE]".
  EXPECT_EQ(data[0]->Text(), L"[VALUE]");
  EXPECT_EQ(data[1]->Text(), L"[OTHER]");
}

// What the writer lays out itself, and where the document's own white space lays out the lines:
// each case written as the library has always handed a description over.
TEST_F(WriterTest, LaysOutLinesEscapesAndNamespacesAsEver) {
  struct Case {
    const char* what;
    std::string xml;
    // The first element of this name gets this value (Element::SetText) before the writing.
    const wchar_t* setTextOf;
    // Given to the first element named setTextOf; it is ignored when setTextOf is null.
    std::wstring value;
    // Where the writer breaks lines itself, it writes CR LF and indents two spaces per level;
    // white-space text from the document is written as it stands, with its LF, and where both
    // meet, blank CR LF lines appear, as after "</b>". In the second case, SetText emptied the
    // blank text before Condition, so the writer lays out that line itself.
    std::wstring text;
  };
  // In attribute q, '&', '<' and '"' are escaped while '>' and the apostrophe are not, and tab, LF
  // and CR become &#x9;, &#xA; and &#xD;. In content, '&', '<' and '>' are escaped, quotes and tab
  // stay as they are, and CR becomes &#xD;. Attributes sort by UTF-16 units: U+10000 starts with
  // surrogate 0xD800, which is below 0xFF21, so it comes first. An element's xmlns declaration
  // precedes its other attributes, and the DTD case writes the defaults d="y" and f="x" onto <a>.
  const Case cases[] = {
      {"comments and instructions among elements get lines of their own, in text they stay",
       "<?xml version=\"1.0\"?>\n<!-- top -->\n<?top data?>\n<a>\n  <b x=\"1\">\n    v\n    <!-- in text -->\n  "
       "</b>\n  <!-- among elements -->\n  <c/><?pi?>\n</a>\n<!-- after -->\n",
       nullptr, L"",
       L"<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"no\" ?>\r\n"
       L"<!-- top -->\r\n"
       L"<?top data?>\r\n"
       L"<a>\n"
       L"  <b x=\"1\">\n"
       L"    v\n"
       L"    <!-- in text -->\n"
       L"  </b>\n"
       L"  \r\n"
       L"\r\n"
       L"<!-- among elements -->\n"
       L"  <c/>\r\n"
       L"\r\n"
       L"  <?pi?>\n"
       L"\r\n"
       L"</a>\r\n"
       L"<!-- after -->\r\n"},
      {"white space emptied by a new value no longer lays out the next line",
       "<?xml version=\"1.0\"?>\n<a>\n  <Data K=\"k\">\n    <Condition>C</Condition>\n    old\n  </Data>\n</a>\n",
       L"Data", L"new",
       L"<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"no\" ?>\r\n"
       L"<a>\n"
       L"  <Data K=\"k\">\r\n"
       L"    <Condition>C</Condition>\n"
       L"    new\n"
       L"  \r\n"
       L"  </Data>\n"
       L"\r\n"
       L"</a>\r\n"},
      {"a value given to an element without text follows its other children",
       "<?xml version=\"1.0\"?>\n<a>\n  <Data K=\"k\"><Condition>C</Condition></Data>\n</a>\n", L"Data", L"new",
       L"<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"no\" ?>\r\n"
       L"<a>\n"
       L"  <Data K=\"k\">\r\n"
       L"    <Condition>C</Condition>new\r\n"
       L"  </Data>\n"
       L"\r\n"
       L"</a>\r\n"},
      {"a CDATA section is split where its value holds the end of one",
       "<?xml version=\"1.0\"?>\n<a><Data><![CDATA[old]]></Data></a>\n", L"Data", L"x]]>y]]>",
       L"<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"no\" ?>\r\n"
       L"<a>\r\n"
       L"\r\n"
       L"  <Data><![CDATA[x]]><![CDATA[y]]><![CDATA[]]></Data>\r\n"
       L"\r\n"
       L"</a>\r\n"},
      {"attribute values and content escape what they must",
       "<?xml version=\"1.0\"?>\n<a q=\"&amp;&lt;&gt;&quot;'&#9;&#10;&#13;\">&amp;&lt;&gt;\"'&#13;\t</a>\n", nullptr,
       L"",
       L"<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"no\" ?>\r\n"
       L"<a q=\"&amp;&lt;>&quot;'&#x9;&#xA;&#xD;\">&amp;&lt;&gt;\"'&#xD;\t</a>\r\n"},
      {"an element's own namespace is declared first",
       "<?xml version=\"1.0\"?>\n<r xmlns=\"urn:d\" b=\"1\"><p:e xmlns:p=\"urn:p\" z=\"2\" p:y=\"3\"/><n "
       "xmlns=\"\"/></r>\n",
       nullptr, L"",
       L"<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"no\" ?>\r\n"
       L"<r xmlns=\"urn:d\" b=\"1\">\r\n"
       L"\r\n"
       L"  <p:e xmlns:p=\"urn:p\" p:y=\"3\" z=\"2\"/>\r\n"
       L"\r\n"
       L"  <n xmlns=\"\"/>\r\n"
       L"\r\n"
       L"</r>\r\n"},
      {"the declaration keeps version and standalone; names sort in UTF-16 order",
       "<?xml version=\"1.1\" standalone=\"yes\"?>\n<a \xEF\xBC\xA1=\"1\" \xF0\x90\x80\x80=\"2\"/>\n", nullptr, L"",
       L"<?xml version=\"1.1\" encoding=\"UTF-16\" standalone=\"yes\" ?>\r\n"
       L"<a \U00010000=\"2\" \xFF21=\"1\"/>\r\n"},
      {"XML 1.1 holds its control characters as references, in the namespace an element declares too",
       "<?xml version=\"1.1\"?>\n<a xmlns=\"urn:&#x1;&#x7F;x\"><b c=\"&#x85;\"/></a>\n", nullptr, L"",
       L"<?xml version=\"1.1\" encoding=\"UTF-16\" standalone=\"no\" ?>\r\n"
       L"<a xmlns=\"urn:&#x1;&#x7F;x\">\r\n"
       L"\r\n"
       L"  <b c=\"\x85\"/>\r\n"
       L"\r\n"
       L"</a>\r\n"},
      {"the internal subset is read back declaration by declaration, the defaults applied",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE a [\n<!-- note -->\n<?pi data?>\n<!NOTATION n SYSTEM \"n.exe\">\n"
       "<!NOTATION p PUBLIC \"-//p\">\n<!ENTITY % pe \"CDATA\">\n<!ENTITY e \"v\">\n"
       "<!ENTITY x PUBLIC \"-//x\" \"x.xml\">\n<!ENTITY u SYSTEM \"u.gif\" NDATA n>\n<!ELEMENT a (b|c)*>\n"
       "<!ELEMENT b EMPTY>\n<!ELEMENT c ANY>\n<!ATTLIST a\n"
       "  i ID #IMPLIED r IDREF #IMPLIED rs IDREFS #IMPLIED en ENTITY #IMPLIED ens ENTITIES #IMPLIED\n"
       "  t NMTOKEN #IMPLIED ts NMTOKENS #IMPLIED no NOTATION (n|p) #IMPLIED\n"
       "  f CDATA #FIXED \"x\" d (y|z) \"y\" q CDATA #REQUIRED>\n]>\n<a q=\"1\"/>\n",
       nullptr, L"",
       L"<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"no\" ?>\r\n"
       L"<!DOCTYPE a [\n"
       L"<!--  note  -->\n"
       L"<?pi data?>\n"
       L"<!NOTATION n SYSTEM \"n.exe\">\n"
       L"<!NOTATION p PUBLIC \"-//p\">\n"
       L"<!ENTITY pe \"CDATA\">\n"
       L"<!ENTITY e \"v\">\n"
       L"<!ENTITY x PUBLIC \"-//x\" SYSTEM \"x.xml\">\n"
       L"<!ENTITY u SYSTEM \"u.gif\" NDATA n>\n"
       L"<!ELEMENT a (b|c)*>\n"
       L"<!ELEMENT b EMPTY>\n"
       L"<!ELEMENT c ANY>\n"
       L"<!ATTLIST a\n"
       L"  i ID #IMPLIED r IDREF #IMPLIED rs IDREFS #IMPLIED en ENTITY #IMPLIED ens ENTITIES #IMPLIED\n"
       L"  t NMTOKEN #IMPLIED ts NMTOKENS #IMPLIED no NOTATION #IMPLIED\n"
       L"  f CDATA #FIXED \"x\" d (y|z) \"y\" q CDATA #REQUIRED>\n"
       L"]>\r\n"
       L"<a d=\"y\" f=\"x\" q=\"1\"/>\r\n"},
      {"public and system identifiers", "<?xml version=\"1.0\"?>\n<!DOCTYPE a PUBLIC \"-//p\" \"a.dtd\">\n<a/>\n",
       nullptr, L"",
       L"<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"no\" ?>\r\n"
       L"<!DOCTYPE a PUBLIC \"-//p\" \"a.dtd\">\r\n"
       L"<a/>\r\n"},
      {"a system identifier with an internal subset",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE a SYSTEM \"a.dtd\" [\n<!ENTITY e \"x\">\n]>\n<a/>\n", nullptr, L"",
       L"<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"no\" ?>\r\n"
       L"<!DOCTYPE a SYSTEM \"a.dtd\" [\n"
       L"<!ENTITY e \"x\">\n"
       L"]>\r\n"
       L"<a/>\r\n"},
  };
  // Every case gets its own XmlDocumentFile, so no state passes from one case to the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    xmldoc::XmlDocumentFile file;
    xmldoc::Document* document = nullptr;
    ASSERT_TRUE(xmldoc::OpenSelfContainedDocument(file, L"case", unicode::FromUtf8(c.xml), document).Ok());
    // begin() is the first element of that name in document order, so the case's document must
    // contain one.
    if (c.setTextOf != nullptr) (*document->Elements(c.setTextOf).begin())->SetText(c.value);
    std::wstring text;
    ASSERT_TRUE(xmldoc::WriteText(*document, text).Ok());
    EXPECT_EQ(unicode::ToUtf8(text), unicode::ToUtf8(c.text));
  }
}

// Text that XML cannot hold (a control character, half a surrogate pair) is a failed writing, not
// a document that reads otherwise; a CDATA section is written as it is.
TEST_F(WriterTest, TextXmlCannotHoldIsAFailedWriting) {
  struct Case {
    const char* what;
    std::wstring key;
    std::wstring value;
    bool written;
  };
  // U+FFFE is not an XML character, and 0xD800 alone is half a surrogate pair. U+1F600 and
  // U+10FFFF, held as surrogate pairs, are allowed.
  const Case cases[] = {
      {"control character in an attribute", L"a\x01z", L"v", false},
      {"control character in text", L"k", L"a\x1Fz", false},
      {"not a character", L"k", L"a\xFFFEz", false},
      {"a lone surrogate", L"k", L"a\xD800z", false},
      {"characters beyond the basic plane", L"k\U0001F600", L"\U0010FFFF", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    xmldoc::XmlDocumentFile file;
    xmldoc::Document& document = Load(file);
    xmldoc::Element* data = *document.Elements(L"Data").begin();
    data->SetAttribute(L"Key", c.key);
    data->SetText(c.value);
    // Preset so that the failing cases can check that a failed write leaves the output untouched.
    std::wstring text = L"before";
    testing::internal::CaptureStdout();
    // Both the key and the value are in the document when it is written, so an illegal character
    // in either one fails the whole write.
    runtime::Result written = xmldoc::WriteText(document, text);
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(written.Ok(), c.written);
    if (c.written) {
      // Only the value is looked for; a character beyond the basic plane comes out as it went in.
      EXPECT_NE(text.find(c.value), std::wstring::npos);
      continue;
    }
    // The failure carries this message and also prints it to standard output, on the line after
    // "Exception message is:".
    EXPECT_EQ(written.Message(), L"invalid or illegal XML character");
    EXPECT_EQ(output, "Exception message is: \ninvalid or illegal XML character\n");
    EXPECT_EQ(text, L"before");
  }
}

TEST_F(WriterTest, AFailedLoadLeavesNoDocumentToWrite) {
  WriteBytes(kPath, "<broken");
  xmldoc::XmlDocumentFile file;
  ASSERT_FALSE(Open(file, kPath).loaded);
  // A failed load leaves the file with no document, and nothing is written back to the path.
  EXPECT_EQ(file.GetDocument(), nullptr);
  EXPECT_EQ(ReadBytes(kPath), "<broken");
}

}  // namespace
}  // namespace xmldoc_test
