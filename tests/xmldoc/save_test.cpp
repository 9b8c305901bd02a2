// Writing a loaded document out as text.
#include <gtest/gtest.h>

#include <xercesc/dom/DOMNodeList.hpp>

#include "platform/unicode.h"
#include "platform/win32.h"
#include "xml_test_support.h"
#include "xmldoc/xml_text.h"

namespace xmldoc_test {
namespace {

const std::wstring kPath = L"C:\\Temp\\bex1.xml";
const std::string kFiles =
    "<File Name=\"a.ini\" Path=\"[A]\" Unicode=\"no\">\n"
    "  <Section Name=\"s\">\n"
    "    <Data Key=\"k\">\n      [VALUE]\n    </Data>\n"
    "    <Data Key=\"m\" Product=\"ALL\" Overwrite=\"yes\"><![CDATA[[OTHER]]]></Data>\n"
    "  </Section>\n"
    "</File>\n";

class SaveTest : public XmlTest {
 protected:
  void Load(xmldoc::XmlDocumentFile& file) { ASSERT_TRUE(OpenText(file, kPath, IniFileDocument(kFiles)).loaded); }

  // Writes the text out as a UTF-16 file with its byte-order mark, as the write action reads it.
  bool Save(xmldoc::XmlDocumentFile& file, std::string* output = nullptr) {
    testing::internal::CaptureStdout();
    std::wstring text;
    bool saved = file.SaveToText(text).Ok();
    std::string printed = testing::internal::GetCapturedStdout();
    if (output != nullptr) *output = printed;
    if (saved) WriteBytes(kPath, "\xFF\xFE" + unicode::ToUtf16LeBytes(text));
    return saved;
  }
};

TEST_F(SaveTest, WritesUtf16WithBomAndSpellsOutDefaultedAttributes) {
  xmldoc::XmlDocumentFile file;
  Load(file);
  std::string output;
  ASSERT_TRUE(Save(file, &output));
  EXPECT_EQ(output, "");

  std::string bytes = ReadBytes(kPath);
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  std::wstring text = testing_support::FromUtf16(bytes.substr(2));
  EXPECT_EQ(text.rfind(L"<?xml version=\"1.0\" encoding=\"UTF-16\"", 0), 0u);
  // The lines the serializer lays out end in CR LF; line breaks inside the internal DTD and inside
  // text were read as LF (XML reads every line end so) and are written as they stand.
  EXPECT_NE(text.find(L"?>\r\n<!DOCTYPE IniFile ["), std::wstring::npos);
  EXPECT_NE(text.find(L"\n]>\r\n<IniFile>"), std::wstring::npos);
  EXPECT_EQ(text.substr(text.size() - 12), L"</IniFile>\r\n");
  EXPECT_EQ(text.find(L"\r\r"), std::wstring::npos);
  EXPECT_NE(text.find(L"<!DOCTYPE IniFile ["), std::wstring::npos);
  EXPECT_NE(text.find(L"Unicode=\"no\""), std::wstring::npos);
  EXPECT_NE(text.find(L"<Data Key=\"m\" Overwrite=\"yes\" Product=\"ALL\">"), std::wstring::npos);
  // Defaults are written out, so that the saved document means the same without its DTD.
  EXPECT_NE(text.find(L"AddACE=\"no\""), std::wstring::npos);
  EXPECT_NE(text.find(L"<Data Key=\"k\" Overwrite=\"yes\" Product=\"ALL\">"), std::wstring::npos);

  // The saved document loads again with the same content.
  xmldoc::XmlDocumentFile again;
  LoadOutcome reloaded = Open(again, kPath);
  ASSERT_TRUE(reloaded.loaded) << reloaded.output;
  auto data =
      Children(Children(Children(reloaded.document->getDocumentElement(), L"File").at(0), L"Section").at(0), L"Data");
  ASSERT_EQ(data.size(), 2u);
  EXPECT_EQ(Attribute(data[0], L"Product"), L"ALL");
  EXPECT_TRUE(AttributeSpecified(data[0], L"Product"));
  EXPECT_TRUE(AttributeSpecified(data[1], L"Product"));
  EXPECT_EQ(xmldoc::ToWide(data[1]->getTextContent()), L"[OTHER]");
}

TEST_F(SaveTest, SavingTwiceWritesTheSameBytes) {
  xmldoc::XmlDocumentFile file;
  Load(file);
  ASSERT_TRUE(Save(file));
  std::string first = ReadBytes(kPath);
  ASSERT_TRUE(Save(file));
  EXPECT_EQ(ReadBytes(kPath), first);
}

TEST_F(SaveTest, NothingIsWrittenWithoutAParsedDocument) {
  WriteBytes(kPath, "<broken");
  xmldoc::XmlDocumentFile file;
  ASSERT_FALSE(Open(file, kPath).loaded);
  EXPECT_FALSE(Save(file));
  EXPECT_EQ(ReadBytes(kPath), "<broken");
}

// Text that XML cannot hold (a value with a control character) is a failed save, not a document
// that reads otherwise.
TEST_F(SaveTest, TextXmlCannotHoldIsAFailedSave) {
  xmldoc::XmlDocumentFile file;
  Load(file);
  auto* data =
      static_cast<xercesc::DOMElement*>(file.Document()->getElementsByTagName(xmldoc::ToXml(L"Data").c_str())->item(0));
  data->setAttribute(xmldoc::ToXml(L"Key").c_str(), xmldoc::ToXml(L"a\x01z").c_str());
  std::string before = ReadBytes(kPath);
  EXPECT_FALSE(Save(file));
  EXPECT_EQ(ReadBytes(kPath), before);
}

}  // namespace
}  // namespace xmldoc_test
