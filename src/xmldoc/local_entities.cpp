#include "xmldoc/local_entities.h"

#include <cwctype>
#include <string>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLNetAccessor.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>

#include "fsutil/file_path.h"
#include "text/case_fold.h"
#include "xmldoc/xml_text.h"

namespace xmldoc {

namespace {

using fsutil::IsPathSeparator;

// The scheme of a URL ("http" of "http://host/x"); empty for a path. A single letter before the
// colon is a drive, not a scheme.
std::wstring SchemeOf(const std::wstring& reference) {
  std::size_t colon = reference.find(L':');
  if (colon == std::wstring::npos || colon < 2 || !std::iswalpha(static_cast<wint_t>(reference[0]))) return {};
  for (std::size_t index = 1; index < colon; ++index) {
    wchar_t c = reference[index];
    if (!std::iswalnum(static_cast<wint_t>(c)) && c != L'+' && c != L'-' && c != L'.') return {};
  }
  return reference.substr(0, colon);
}

// Whether a reference names a file on this machine: a drive path or a relative one (whose base
// is then asked), or a "file" URL without a host. Two leading separators name a share or a host.
enum class Place { Local, Relative, Remote };

Place PlaceOf(const std::wstring& reference) {
  std::wstring scheme = SchemeOf(reference);
  if (!scheme.empty()) {
    if (!text::StartsWithLowerFolded(scheme, L"file") || scheme.size() != 4) return Place::Remote;
    std::wstring path = reference.substr(5);
    if (path.size() >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1])) {
      // "file://host/path": only an empty host or "localhost" is this machine.
      path = path.substr(2);
      if (text::StartsWithLowerFolded(path, L"localhost/")) path = path.substr(9);
      if (!path.empty() && !IsPathSeparator(path[0])) return Place::Remote;
    }
    // What is left is the path, "/C:/..." with one separator before a drive; two or more name a
    // share however the slashes are spelled ("file:///\\host\share", "file:////host/share").
    std::size_t separators = 0;
    while (separators < path.size() && IsPathSeparator(path[separators])) ++separators;
    return separators >= 2 ? Place::Remote : Place::Local;
  }
  if (reference.size() >= 2 && IsPathSeparator(reference[0]) && IsPathSeparator(reference[1])) return Place::Remote;
  if (reference.size() >= 2 && reference[1] == L':') return Place::Local;
  return reference.empty() || IsPathSeparator(reference[0]) ? Place::Local : Place::Relative;
}

}  // namespace

xercesc::InputSource* LocalEntitiesOnly::resolveEntity(xercesc::XMLResourceIdentifier* resource) {
  std::wstring reference = ToWide(resource->getSystemId());
  Place place = PlaceOf(reference);
  if (place == Place::Relative) {
    place = PlaceOf(ToWide(resource->getBaseURI())) == Place::Remote ? Place::Remote : Place::Local;
  }
  if (place == Place::Local && !refuseEverything_) return nullptr;
  ThrowXMLwithMemMgr1(xercesc::NetAccessorException, xercesc::XMLExcepts::NetAcc_CreateSocket, resource->getSystemId(),
                      xercesc::XMLPlatformUtils::fgMemoryManager);
}

}  // namespace xmldoc
