/*
 * Helpers shared by the XML tests. Open runs OpenXmlDocument with standard output captured, and
 * OpenText first writes the given text to the path with CR LF line ends. IniFileDoctype and
 * IniFileDocument build the IniFile document, with its internal DTD, that the tests load and
 * write, and DescriptionFileBytes reads a description from the source tree. Children and
 * AttributeNames read a loaded tree through its direct children and its attributes.
 */
#include "xml_test_support.h"

#include <fstream>
#include <iterator>

namespace xmldoc_test {

LoadOutcome XmlTest::Open(xmldoc::XmlDocumentFile& file, const std::wstring& path) {
  LoadOutcome outcome;
  testing::internal::CaptureStdout();
  outcome.loaded = xmldoc::OpenXmlDocument(file, path, outcome.document).Ok();
  outcome.output = testing::internal::GetCapturedStdout();
  // A mismatch fails the calling test, but the outcome is still returned, so callers check loaded
  // as well.
  EXPECT_EQ(outcome.loaded, outcome.document != nullptr);
  return outcome;
}

LoadOutcome XmlTest::OpenText(xmldoc::XmlDocumentFile& file, const std::wstring& path, const std::string& text) {
  WriteBytes(path, WithCrLf(text));
  return Open(file, path);
}

std::string IniFileDoctype() {
  // The tests expect the writer to spell out the defaults declared here: Unicode and AddACE "no",
  // Product "ALL", Overwrite "yes".
  return R"(<!DOCTYPE IniFile [
  <!ELEMENT IniFile (File+)>
  <!ELEMENT File (Section+)>
  <!ATTLIST File
    Name CDATA #REQUIRED
    Path CDATA #REQUIRED
    Unicode (yes|no) "no"
    AddACE (yes|no) "no">
  <!ELEMENT Section (Data*)>
  <!ATTLIST Section
    Name CDATA #REQUIRED>
  <!ELEMENT Data (#PCDATA | Condition)*>
  <!ATTLIST Data
    Key CDATA #REQUIRED
    Product (PLX|PLM|ALL) "ALL"
    Overwrite (yes|no) "yes">
  <!ELEMENT Condition (#PCDATA)>
]>
)";
}

std::string IniFileDocument(const std::string& files) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + IniFileDoctype() + "<IniFile>\n" + files + "</IniFile>\n";
}

std::string DescriptionFileBytes(const std::string& name) {
  std::ifstream in(std::string(DESCRIPTIONS_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<xmldoc::Element*> Children(const xmldoc::Element* parent, const wchar_t* tagName) {
  std::vector<xmldoc::Element*> children;
  // Only direct children are visited, and names are compared case-sensitively; text, comments and
  // other non-element nodes are skipped.
  for (xmldoc::Node* node = parent->FirstChild(); node != nullptr; node = node->Next()) {
    xmldoc::Element* element = node->AsElement();
    if (element != nullptr && element->Name() == tagName) children.push_back(element);
  }
  return children;
}

std::vector<std::wstring> AttributeNames(const xmldoc::Element* element) {
  std::vector<std::wstring> names;
  for (const xmldoc::Attribute& attribute : element->Attributes()) names.push_back(*attribute.name);
  return names;
}

}  // namespace xmldoc_test

// Xerces-C 3.2.4 as Debian ships it never frees the entity that stands for an external DTD subset
// (a few hundred bytes per parse of a document with an external DTD, allocated under
// XMLScanner::scanProlog); the sanitizer build is told so, and reports every other leak.
extern "C" const char* __lsan_default_suppressions() { return "leak:xercesc_3_2::XMLScanner::scanProlog\n"; }
