// The codec of CustomActionData, the one channel an immediate action has to a deferred one: the
// installer keeps it in its own script, where no user can change it between the phases.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace runtime {

// The named field ("HiddenValue=value", one per value) that hands a deferred action the values its
// log must mask: it cannot read MsiHiddenProperties or the properties themselves.
inline constexpr wchar_t kHiddenValueField[] = L"HiddenValue";

// Splits CustomActionData at ";": runs of ";" count as one separator, trailing ones add nothing,
// and only a leading ";" yields an (empty) first field.
std::vector<std::wstring> SplitCustomActionData(std::wstring_view value);

// A field's text as it travels: a ";" inside it would split it and shift every later field, so it
// goes as "|s", and "|" itself as "|p". No Windows path holds "|": a path without ";" travels
// unchanged.
std::wstring EscapedField(std::wstring_view field);
void AppendEscapedField(std::wstring& out, std::wstring_view field);
std::wstring UnescapedField(std::wstring_view text);

// Bytes that must arrive exactly (a file as it was read, in whatever encoding) travel as base64.
// Nothing when the text is not base64.
std::wstring BytesAsField(std::string_view bytes);
std::optional<std::string> FieldAsBytes(std::wstring_view text);

// CustomActionData as the logs show it: the fields in order, a named field that carries content
// (a description, an INI file) as its name and size, a hidden value as its name only. The line
// stays short however large the description, and says nothing of a secret.
std::wstring DescribedActionData(std::wstring_view data);

}  // namespace runtime
