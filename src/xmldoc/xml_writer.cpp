#include "xmldoc/xml_writer.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/printf_format.h"
#include "text/hex.h"
#include "xmldoc/standard_output.h"

namespace xmldoc {

namespace {

constexpr std::wstring_view kNewLine = L"\r\n";
constexpr std::wstring_view kNamespaceOfDeclarations = L"http://www.w3.org/2000/xmlns/";
constexpr std::wstring_view kNamespaceOfXml = L"http://www.w3.org/XML/1998/namespace";

// A character XML cannot hold ends the writing.
struct InvalidCharacter {};

// Which characters a text is written with references for: none (names, comments, instructions,
// the document type), those of an attribute value, those of element content.
enum class Escapes : std::uint8_t { None, Attribute, Content };

// UTF-16 order, in which names are sorted: the surrogates of characters beyond the basic plane
// come before U+E000.
char32_t Utf16Order(wchar_t c) {
  auto value = static_cast<char32_t>(c);
  return value >= 0xE000 && value <= 0xFFFF ? value + 0x200000 : value;
}

bool NameBefore(const Attribute* a, const Attribute* b) {
  return std::lexicographical_compare(a->name->begin(), a->name->end(), b->name->begin(), b->name->end(),
                                      [](wchar_t x, wchar_t y) { return Utf16Order(x) < Utf16Order(y); });
}

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// A character of the basic plane that is not a surrogate.
bool IsXmlCharacter(char32_t c, bool xml11) {
  if (c == 0x9 || c == 0xA || c == 0xD) return true;
  if (c >= 0xE000) return c <= 0xFFFD;
  if (!xml11) return c >= 0x20 && c < 0xD800;
  return (c >= 0x20 && c <= 0x7E) || c == 0x85 || (c >= 0xA0 && c < 0xD800);
}

std::wstring_view PrefixOf(std::wstring_view name) {
  std::size_t colon = name.find(L':');
  return colon == std::wstring_view::npos ? std::wstring_view() : name.substr(0, colon);
}

std::wstring_view LocalNameOf(std::wstring_view name) {
  std::size_t colon = name.find(L':');
  return colon == std::wstring_view::npos ? name : name.substr(colon + 1);
}

using Uri = std::optional<std::wstring_view>;

Uri UriOf(const std::wstring* uri) { return uri != nullptr ? Uri(*uri) : std::nullopt; }

// The namespace prefixes an element declares as it is written, each bound to its namespace (none
// where the declaration binds none).
using Bindings = std::vector<std::pair<std::wstring, Uri>>;

class Writer {
 public:
  Writer(const Document& document, std::wstring& out) : document_(document), out_(out) {}

  void WriteDocument() {
    xml11_ = document_.Version() == L"1.1";
    out_.append(L"<?xml version=\"")
        .append(document_.Version())
        .append(L"\" encoding=\"UTF-16\" standalone=\"")
        .append(document_.Standalone() ? L"yes" : L"no")
        .append(L"\" ?>");
    for (const Node* node = document_.FirstTopNode(); node != nullptr; node = node->Next()) Write(*node, 0);
    NewLine();
  }

 private:
  void Write(const Node& node, int level) {
    switch (node.GetKind()) {
      case Node::Kind::Element:
        WriteElement(*node.AsElement(), level);
        break;
      case Node::Kind::Text:
        WriteText(static_cast<const CharacterData&>(node).Value());
        break;
      case Node::Kind::CData:
        WriteCData(static_cast<const CharacterData&>(node).Value());
        break;
      case Node::Kind::Comment:
        WriteComment(node, level);
        break;
      case Node::Kind::Instruction:
        WriteInstruction(static_cast<const Instruction&>(node), level);
        break;
      case Node::Kind::DocumentType:
        WriteDocumentType(static_cast<const DocumentType&>(node), level);
        break;
    }
  }

  // White space alone lays out the lines itself: an element after it starts where it ends, and
  // the blanks after its last line end count towards the element's indentation.
  void WriteText(std::wstring_view text) {
    CheckCharacters(text);
    lineEndWritten_ = false;
    blanksAfterLineEnd_ = 0;
    if (text.find_first_not_of(L" \t\r\n") == std::wstring_view::npos) {
      std::size_t lineEnd = text.rfind(L'\n');
      if (lineEnd == std::wstring_view::npos) lineEnd = text.rfind(L'\r');
      if (lineEnd != std::wstring_view::npos) {
        lineEndWritten_ = true;
        blanksAfterLineEnd_ = text.size() - lineEnd;
      }
    }
    Append(text, Escapes::Content);
  }

  // "]]>" cannot stand inside a section: the text is written as the sections before each "]]>"
  // in it and the one before its end, the "]]>" itself left out.
  void WriteCData(std::wstring_view text) {
    std::wstring closed(text);
    closed.append(L"]]>");
    std::wstring_view rest = closed;
    for (std::size_t end = rest.find(L"]]>"); end != std::wstring_view::npos; end = rest.find(L"]]>")) {
      out_.append(L"<![CDATA[").append(rest.substr(0, end)).append(L"]]>");
      rest.remove_prefix(end + 3);
    }
  }

  void WriteComment(const Node& comment, int level) {
    std::wstring_view text = static_cast<const CharacterData&>(comment).Value();
    CheckCharacters(text);
    // Among elements a comment gets a line of its own; inside text it stays where it is.
    bool ownLine = level == 0 || HasElementSibling(comment);
    if (ownLine) {
      if (level == 1) NewLine();
      NewLine();
      Indent(level);
    }
    out_.append(L"<!--").append(text).append(L"-->");
  }

  void WriteInstruction(const Instruction& instruction, int level) {
    CheckCharacters(instruction.Target());
    CheckCharacters(instruction.Data());
    if (level == 1) NewLine();
    NewLine();
    Indent(level);
    out_.append(L"<?").append(instruction.Target());
    if (!instruction.Data().empty()) out_.append(L" ").append(instruction.Data());
    out_.append(L"?>");
  }

  void WriteDocumentType(const DocumentType& type, int level) {
    NewLine();
    Indent(level);
    out_.append(L"<!DOCTYPE ").append(type.Name());
    if (!type.PublicId().empty()) {
      out_.append(L" PUBLIC \"").append(type.PublicId()).append(L"\"");
      if (!type.SystemId().empty()) out_.append(L" \"").append(type.SystemId()).append(L"\"");
    } else if (!type.SystemId().empty()) {
      out_.append(L" SYSTEM \"").append(type.SystemId()).append(L"\"");
    }
    if (!type.InternalSubset().empty()) out_.append(L" [").append(type.InternalSubset()).append(L"]");
    out_.append(L">");
  }

  void WriteElement(const Element& element, int level) {
    if (!lineEndWritten_) {
      if (level == 1) NewLine();
      NewLine();
    } else {
      lineEndWritten_ = false;
    }
    Indent(level);
    int startLine = line_;
    out_.append(L"<").append(element.Name());
    std::size_t scopes = bindings_.size();
    WriteNamespaces(element, scopes);
    std::vector<const Attribute*> attributes;
    attributes.reserve(element.Attributes().size());
    for (const Attribute& attribute : element.Attributes()) attributes.push_back(&attribute);
    std::stable_sort(attributes.begin(), attributes.end(), NameBefore);
    for (const Attribute* attribute : attributes) {
      if (!DeclareNamespaceOf(*attribute, scopes)) continue;
      CheckCharacters(attribute->value);
      out_.append(L" ").append(*attribute->name).append(L"=\"");
      Append(attribute->value, Escapes::Attribute);
      out_.append(L"\"");
    }

    if (element.FirstChild() == nullptr) {
      out_.append(L"/>");
    } else {
      out_.append(L">");
      for (const Node* child = element.FirstChild(); child != nullptr; child = child->Next()) Write(*child, level + 1);
      if (startLine != line_) {
        if (!lineEndWritten_) {
          NewLine();
        } else {
          lineEndWritten_ = false;
        }
        if (level == 0) NewLine();
        Indent(level);
      }
      out_.append(L"</").append(element.Name()).append(L">");
    }
    bindings_.resize(scopes);
  }

  // The element's own namespace, declared where nothing written around it declares it yet.
  void WriteNamespaces(const Element& element, std::size_t scopes) {
    Uri uri = UriOf(element.NamespaceUri());
    std::wstring_view prefix = PrefixOf(element.Name());
    if (!uri && !(prefix.empty() && DefaultNamespaceDeclared())) return;
    if (BindingActive(prefix, uri)) return;
    Scope(scopes).emplace_back(prefix, uri);
    out_.append(L" xmlns");
    if (!prefix.empty()) out_.append(L":").append(prefix);
    out_.append(L"=\"");
    if (uri) Append(*uri, Escapes::Attribute);
    out_.append(L"\"");
  }

  // Takes note of a namespace declaration, and declares the namespace of a prefixed attribute
  // where nothing declares it yet. False for a declaration the element has already written.
  bool DeclareNamespaceOf(const Attribute& attribute, std::size_t scopes) {
    const std::wstring* space = attribute.namespaceUri;
    if (space == nullptr) return true;
    if (*space == kNamespaceOfDeclarations) {
      std::wstring_view declared = *attribute.name == L"xmlns" ? std::wstring_view() : LocalNameOf(*attribute.name);
      Bindings& scope = Scope(scopes);
      if (Find(scope, declared) != scope.end()) return false;
      Bind(scope, LocalNameOf(*attribute.name), attribute.value);
      return true;
    }
    if (*space == kNamespaceOfXml) return true;
    std::wstring_view prefix = PrefixOf(*attribute.name);
    if (prefix.empty() || BindingActive(prefix, *space)) return true;
    Bind(Scope(scopes), prefix, *space);
    out_.append(L" xmlns:").append(prefix).append(L"=\"");
    Append(*space, Escapes::Attribute);
    out_.append(L"\"");
    return true;
  }

  // The declarations of the element being written, which began with `scopes` scopes around it:
  // the innermost scope, opened for it when it has none yet.
  Bindings& Scope(std::size_t scopes) {
    if (bindings_.size() == scopes) bindings_.emplace_back();
    return bindings_.back();
  }

  static Bindings::iterator Find(Bindings& scope, std::wstring_view prefix) {
    return std::find_if(scope.begin(), scope.end(), [prefix](const auto& binding) { return binding.first == prefix; });
  }

  static void Bind(Bindings& scope, std::wstring_view prefix, Uri uri) {
    auto found = Find(scope, prefix);
    if (found != scope.end()) {
      found->second = uri;
    } else {
      scope.emplace_back(prefix, uri);
    }
  }

  // The namespace a prefix is bound to where the writing stands; none when none is.
  Uri BoundTo(std::wstring_view prefix) {
    for (auto scope = bindings_.rbegin(); scope != bindings_.rend(); ++scope) {
      auto found = Find(*scope, prefix);
      if (found != scope->end() && found->second) return found->second;
    }
    return std::nullopt;
  }

  // No namespace and the empty one are the same here.
  bool BindingActive(std::wstring_view prefix, Uri uri) {
    Uri bound = BoundTo(prefix);
    return bound && *bound == uri.value_or(std::wstring_view());
  }

  bool DefaultNamespaceDeclared() { return BoundTo(std::wstring_view()).has_value(); }

  bool HasElementSibling(const Node& node) {
    for (const Node* sibling = node.Next(); sibling != nullptr; sibling = sibling->Next()) {
      if (sibling->AsElement() != nullptr) return true;
    }
    for (const Node* sibling = node.Previous(); sibling != nullptr; sibling = sibling->Previous()) {
      if (sibling->AsElement() != nullptr) return true;
    }
    return false;
  }

  void NewLine() {
    ++line_;
    out_.append(kNewLine);
  }

  // Two blanks per level, less the blanks the document's own white space has just written.
  void Indent(int level) {
    if (blanksAfterLineEnd_ != 0) {
      auto written = static_cast<int>(blanksAfterLineEnd_ / 2);
      blanksAfterLineEnd_ = 0;
      level = written < level ? level - written : 0;
    }
    out_.append(static_cast<std::size_t>(level) * 2, L' ');
  }

  // Surrogates must come in pairs; a wide character beyond the basic plane is one.
  void CheckCharacters(std::wstring_view text) const {
    for (std::size_t index = 0; index < text.size(); ++index) {
      auto c = static_cast<char32_t>(text[index]);
      if (c >= 0x10000 && c <= 0x10FFFF) continue;
      if (IsHighSurrogate(c) && index + 1 < text.size() && IsLowSurrogate(static_cast<char32_t>(text[index + 1]))) {
        ++index;
        continue;
      }
      if (!IsXmlCharacter(c, xml11_)) throw InvalidCharacter();
    }
  }

  // The text with references where its characters need them, the runs between them as they are.
  void Append(std::wstring_view text, Escapes escapes) {
    if (escapes == Escapes::None) {
      out_.append(text);
      return;
    }
    std::size_t run = 0;
    for (std::size_t index = 0; index < text.size(); ++index) {
      auto c = static_cast<char32_t>(text[index]);
      std::wstring_view reference = ReferenceFor(text[index], escapes);
      bool restricted = reference.empty() && xml11_ && IsRestricted(c);
      if (reference.empty() && !restricted) continue;
      out_.append(text.substr(run, index - run));
      if (restricted) {
        AppendReference(c);
      } else {
        out_.append(reference);
      }
      run = index + 1;
    }
    out_.append(text.substr(run));
  }

  // The reference a character is written as; empty for one that stands as it is.
  static std::wstring_view ReferenceFor(wchar_t c, Escapes escapes) {
    switch (c) {
      case L'&':
        return L"&amp;";
      case L'<':
        return L"&lt;";
      case L'>':
        return escapes == Escapes::Content ? L"&gt;" : L"";
      case L'"':
        return escapes == Escapes::Attribute ? L"&quot;" : L"";
      case L'\r':
        return L"&#xD;";
      case L'\n':
        return escapes == Escapes::Attribute ? L"&#xA;" : L"";
      case L'\t':
        return escapes == Escapes::Attribute ? L"&#x9;" : L"";
      default:
        return {};
    }
  }

  // XML 1.1 holds these control characters only as references.
  static bool IsRestricted(char32_t c) {
    bool control = (c >= 0x1 && c <= 0x1F) || (c >= 0x7F && c <= 0x9F);
    return control && c != 0x9 && c != 0xA && c != 0xD && c != 0x85;
  }

  // A restricted character is below U+00A0: one or two digits.
  void AppendReference(char32_t c) {
    out_.append(L"&#x");
    text::AppendHex(out_, c, c < 0x10 ? 1 : 2, text::HexCase::Upper);
    out_.append(L";");
  }

  const Document& document_;
  std::wstring& out_;
  bool xml11_ = false;
  int line_ = 0;
  bool lineEndWritten_ = false;
  std::size_t blanksAfterLineEnd_ = 0;
  std::vector<Bindings> bindings_;
};

}  // namespace

runtime::Result WriteText(const Document& document, std::wstring& text) {
  std::wstring out;
  try {
    Writer(document, out).WriteDocument();
  } catch (const InvalidCharacter&) {
    std::wstring message = L"invalid or illegal XML character";
    WriteToStandardOutput(runtime::Printf(L"Exception message is: \n%s\n", message));
    return runtime::Result::Described(message);
  }
  text = std::move(out);
  return {};
}

}  // namespace xmldoc
