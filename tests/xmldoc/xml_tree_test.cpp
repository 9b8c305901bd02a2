// The tree's reading and changing of a document: element values, children, walks, copies.
#include "xmldoc/xml_tree.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "text/unicode.h"
#include "xml_test_support.h"

namespace xmldoc_test {
namespace {

using xmldoc::Element;
using xmldoc::Node;

// Parse keeps its XmlDocumentFile in file_ because the root it returns is used after Parse ends;
// each call to Parse replaces file_.
class TreeTest : public XmlTest {
 protected:
  // The root element of a small document, read as the write action reads one.
  Element* Parse(const std::string& xml) {
    file_ = std::make_unique<xmldoc::XmlDocumentFile>();
    xmldoc::Document* document = nullptr;
    // This uses EXPECT rather than ASSERT, so a failed parse returns nullptr, and each test checks
    // that with ASSERT_NE.
    EXPECT_TRUE(xmldoc::OpenSelfContainedDocument(*file_, L"test", unicode::FromUtf8(xml), document).Ok()) << xml;
    return document != nullptr ? document->Root() : nullptr;
  }

  // The element's children: T'text', C'cdata', <!--comment--> or <Tag:text>.
  static std::wstring Describe(const Element* element) {
    std::wstring out;
    for (const Node* child = element->FirstChild(); child != nullptr; child = child->Next()) {
      // Only text, CDATA and comment children are cast to CharacterData; every other kind is
      // printed as an element, with its name and Text().
      auto value = [child] { return std::wstring(static_cast<const xmldoc::CharacterData*>(child)->Value()); };
      switch (child->GetKind()) {
        case Node::Kind::Text:
          out += L"T'" + value() + L"'";
          break;
        case Node::Kind::CData:
          out += L"C'" + value() + L"'";
          break;
        case Node::Kind::Comment:
          out += L"<!--" + value() + L"-->";
          break;
        default:
          out += L"<" + child->AsElement()->Name() + L":" + child->AsElement()->Text() + L">";
      }
    }
    return out;
  }

  // The Name attributes of the elements a walk visits.
  static std::wstring Visited(xmldoc::ElementWalk walk) {
    std::wstring names;
    // Each visited element adds its n attribute and a semicolon, so the string lists the elements
    // in the walk's order.
    for (const Element* element : walk) names += element->GetAttribute(L"n") + L";";
    return names;
  }

  std::unique_ptr<xmldoc::XmlDocumentFile> file_;
};

TEST_F(TreeTest, ReadsTheFirstNonBlankTextAndReplacesItInPlace) {
  struct TextCase {
    std::string xml;
    std::wstring text;
    std::wstring childrenAfterSet;
  };
  // Text() gives the first text or CDATA child that is not all white space, trimmed; references
  // are already merged into it, and the last case leaves out its CDATA "c". After SetText,
  // non-blank nodes hold "new" inside their own surrounding white space (first case: "\n    new\n
  // "), and blank text before them is emptied. With no non-blank node, the last blank text takes
  // "new", or a text node is appended after the other children.
  const TextCase cases[] = {
      {"<D>\n    old value\n  </D>", L"old value", L"T'\n    new\n  '"},
      {"<D><![CDATA[..\\Data]]></D>", L"..\\Data", L"C'new'"},
      {"<D>\n  <C>X=1</C>\n  old\n</D>", L"old", L"T''<C:X=1>T'\n  new\n'"},
      {"<D>first<C>X</C>second</D>", L"first", L"T'new'<C:X>T'new'"},
      {"<D><C>X</C></D>", L"", L"<C:X>T'new'"},
      {"<D>  \n  </D>", L"", L"T'new'"},
      {"<D/>", L"", L"T'new'"},
      {"<D> <!-- note --> </D>", L"", L"T''<!-- note -->T'new'"},
      {"<D>a &amp; b&#65;<![CDATA[c]]></D>", L"a & bA", L"T'new'C'new'"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.xml);
    Element* element = Parse(c.xml);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->Text(), c.text);
    element->SetText(L"new");
    EXPECT_EQ(unicode::ToUtf8(Describe(element)), unicode::ToUtf8(c.childrenAfterSet));
    EXPECT_EQ(element->Text(), L"new");
  }
}

TEST_F(TreeTest, FindsOnlyDirectChildElementsByExactName) {
  // The lower-case "condition" and the Condition nested under x are both passed over, so the
  // direct child with text "a" is found.
  Element* root = Parse("<D><x><Condition>inner</Condition></x><condition/><Condition>a</Condition></D>");
  ASSERT_NE(root, nullptr);
  Element* found = root->FindChild(L"Condition");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->Text(), L"a");
  EXPECT_EQ(root->FindChild(L"Missing"), nullptr);
}

TEST_F(TreeTest, WalksVisitElementsOfTheNameBelowTheirScopeInDocumentOrder) {
  // Document::Elements includes the root, while Descendants leaves out the element it starts from.
  // Elements 2 (under x) and 4 (under c) are reached depth first, and "B" does not match "b".
  Element* root = Parse(
      "<b n=\"root\"><b n=\"1\"><x><b n=\"2\"/></x><b n=\"3\"/></b><!-- c --><c n=\"c\">t<b n=\"4\"/></c>"
      "<B n=\"upper\"/></b>");
  ASSERT_NE(root, nullptr);
  const xmldoc::Document& document = root->OwnerDocument();
  EXPECT_EQ(Visited(document.Elements(L"b")), L"root;1;2;3;4;");
  EXPECT_EQ(Visited(root->Descendants(L"b")), L"1;2;3;4;");
  EXPECT_EQ(Visited(Children(root, L"b").at(0)->Descendants(L"b")), L"2;3;");
  EXPECT_EQ(Visited(document.Elements(L"c")), L"c;");
  EXPECT_EQ(Visited(root->Descendants(L"missing")), L"");
  EXPECT_EQ(Visited(Children(root, L"B").at(0)->Descendants(L"b")), L"");
}

TEST_F(TreeTest, RemovedNodesLeaveTheTreeAndCopiesAreDeepAndDetached) {
  Element* root = Parse("<r>\n<s n=\"a\" m=\"1\">x<k>v</k><!--c--></s>\n<s n=\"b\"/>\n<s n=\"c\"/>\n</r>");
  ASSERT_NE(root, nullptr);
  auto sections = Children(root, L"s");
  ASSERT_EQ(sections.size(), 3u);

  // The copy keeps its attribute order, with added attributes going last, and keeps the original's
  // source position; it belongs to no tree until it is appended.
  Element& copy = sections[0]->Clone();
  EXPECT_FALSE(copy.Attached());
  EXPECT_EQ(copy.Parent(), nullptr);
  copy.SetAttribute(L"n", L"copy");
  copy.SetAttribute(L"added", L"new");
  copy.FindChild(L"k")->SetText(L"changed");
  // The original is not touched by changes to the copy.
  EXPECT_EQ(sections[0]->GetAttribute(L"n"), L"a");
  EXPECT_EQ(sections[0]->FindChild(L"k")->Text(), L"v");
  EXPECT_EQ(AttributeNames(&copy), (std::vector<std::wstring>{L"n", L"m", L"added"}));
  EXPECT_EQ(Describe(&copy), L"T'x'<k:changed><!--c-->");
  EXPECT_EQ(copy.SourceLine(), sections[0]->SourceLine());
  EXPECT_EQ(copy.SourceColumn(), sections[0]->SourceColumn());

  // Removing elements leaves the white-space text that stood between them, hence the root's four
  // "\n" texts. Append puts an element last, and a removed element can be appended again.
  for (Element* section : {sections[1], sections[0], sections[2]}) section->Remove();
  EXPECT_FALSE(sections[1]->Attached());
  EXPECT_EQ(sections[1]->Parent(), nullptr);
  EXPECT_EQ(Describe(root), L"T'\n'T'\n'T'\n'T'\n'");
  root->Append(copy);
  root->Append(*sections[2]);
  EXPECT_TRUE(copy.Attached());
  EXPECT_EQ(copy.Parent(), root);
  EXPECT_EQ(Visited(root->Descendants(L"s")), L"copy;c;");
  EXPECT_EQ(sections[2]->Next(), nullptr);
  EXPECT_EQ(sections[2]->Previous(), &copy);
}

// Each element knows where the parser stood past its start tag, as the parser counts lines and
// columns; the document's top level is no element's parent.
TEST_F(TreeTest, ElementsKnowTheirPlaceInTheText) {
  Element* root = Parse("<?xml version=\"1.0\"?>\n<r>\n  <s n=\"1\"/>\n\t<s\n n=\"2\">x</s></r>");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->Parent(), nullptr);
  EXPECT_TRUE(root->Attached());
  EXPECT_EQ(root->SourceLine(), 2u);
  EXPECT_EQ(root->SourceColumn(), 4u);
  auto sections = Children(root, L"s");
  EXPECT_EQ(sections.at(0)->SourceLine(), 3u);
  EXPECT_EQ(sections.at(0)->SourceColumn(), 13u);
  EXPECT_EQ(sections.at(1)->SourceLine(), 5u);
  EXPECT_EQ(sections.at(1)->SourceColumn(), 8u);
}

}  // namespace
}  // namespace xmldoc_test
