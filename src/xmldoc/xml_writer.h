// Writes a document of the library's tree out as text, the way the library has always handed a
// resolved description to the write action: the XML declaration (encoding "UTF-16"), the document
// type with its internal subset, every attribute spelled out in the order of its name (a default
// too, so that the text reads the same without the DTD that gave it), the document's own white
// space as it stands and, where it lays out no line, a line end (CR LF) and two blanks per level.
#pragma once

#include <string>

#include "runtime/result.h"
#include "xmldoc/xml_tree.h"

namespace xmldoc {

// The document as text; on failure (a character XML cannot hold, in the document's version) the
// words say why, standard output has them too, and text is left as it was.
runtime::Result WriteText(const Document& document, std::wstring& text);

}  // namespace xmldoc
