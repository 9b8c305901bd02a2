#include "runtime/custom_action_data.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "runtime/printf_format.h"

namespace runtime {

namespace {

constexpr wchar_t kEscape = L'|';
constexpr wchar_t kEscapedSeparator = L's';
constexpr wchar_t kEscapedEscape = L'p';

constexpr std::wstring_view kBase64Digits = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr wchar_t kBase64Pad = L'=';

// The named fields whose value is content, not a name or a path: the logs show their size.
constexpr std::array<std::wstring_view, 3> kContentFields{L"Resolved", L"Description", L"Deployment"};

// A description travels as base64 and is decoded a character at a time: a table, not a search.
constexpr std::uint8_t kNotBase64 = 0xFF;
constexpr std::array<std::uint8_t, 128> kBase64Values = [] {
  std::array<std::uint8_t, 128> values{};
  values.fill(kNotBase64);
  for (std::size_t digit = 0; digit < kBase64Digits.size(); ++digit) {
    values[static_cast<char32_t>(kBase64Digits[digit])] = static_cast<std::uint8_t>(digit);
  }
  return values;
}();

int Base64Value(wchar_t c) {
  auto unit = static_cast<char32_t>(c);
  if (unit >= kBase64Values.size() || kBase64Values[unit] == kNotBase64) return -1;
  return kBase64Values[unit];
}

}  // namespace

std::vector<std::wstring> SplitCustomActionData(std::wstring_view value) {
  std::vector<std::wstring> fields;
  std::wstring_view rest = value;
  while (!rest.empty()) {
    std::size_t end = rest.find(L';');
    std::wstring_view field = rest.substr(0, end);
    fields.emplace_back(field);
    rest.remove_prefix(field.size());
    while (!rest.empty() && rest.front() == L';') rest.remove_prefix(1);
    while (!rest.empty() && rest.back() == L';') rest.remove_suffix(1);
  }
  return fields;
}

void AppendEscapedField(std::wstring& out, std::wstring_view field) {
  out.reserve(out.size() + field.size());
  // Whole stretches without a character to escape are copied at once: a field may hold a whole
  // description.
  auto special = [](wchar_t c) { return c == L';' || c == kEscape; };
  for (auto at = field.begin(); at != field.end();) {
    auto next = std::find_if(at, field.end(), special);
    out.append(at, next);
    if (next == field.end()) break;
    out += {kEscape, *next == L';' ? kEscapedSeparator : kEscapedEscape};
    at = next + 1;
  }
}

std::wstring EscapedField(std::wstring_view field) {
  std::wstring text;
  AppendEscapedField(text, field);
  return text;
}

std::wstring UnescapedField(std::wstring_view text) {
  std::wstring field;
  field.reserve(text.size());
  while (!text.empty()) {
    std::size_t escape = text.find(kEscape);
    field.append(text.substr(0, escape));
    if (escape == std::wstring_view::npos) break;
    wchar_t next = escape + 1 < text.size() ? text[escape + 1] : L'\0';
    if (next == kEscapedSeparator || next == kEscapedEscape) {
      field += next == kEscapedSeparator ? L';' : kEscape;
      text.remove_prefix(escape + 2);
    } else {
      field += kEscape;
      text.remove_prefix(escape + 1);
    }
  }
  return field;
}

std::wstring BytesAsField(std::string_view bytes) {
  std::wstring text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t at = 0; at < bytes.size(); at += 3) {
    std::size_t count = std::min<std::size_t>(3, bytes.size() - at);
    std::uint32_t group = 0;
    for (std::size_t i = 0; i < 3; ++i) {
      group = (group << 8) | (i < count ? static_cast<std::uint8_t>(bytes[at + i]) : 0U);
    }
    for (std::size_t i = 0; i < 4; ++i) {
      text += i <= count ? kBase64Digits[(group >> (18 - 6 * i)) & 0x3F] : kBase64Pad;
    }
  }
  return text;
}

std::optional<std::string> FieldAsBytes(std::wstring_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3);
  for (std::size_t at = 0; at < text.size(); at += 4) {
    std::uint32_t group = 0;
    std::size_t padding = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      wchar_t c = text[at + i];
      // Padding only closes the last group, and at most its last two digits.
      if (c == kBase64Pad && at + 4 == text.size() && i >= 2) {
        ++padding;
        group <<= 6;
        continue;
      }
      int value = Base64Value(c);
      if (value < 0 || padding != 0) return std::nullopt;
      group = (group << 6) | static_cast<std::uint32_t>(value);
    }
    for (std::size_t i = 0; i < 3 - padding; ++i) bytes += static_cast<char>((group >> (16 - 8 * i)) & 0xFF);
  }
  return bytes;
}

std::wstring DescribedActionData(std::wstring_view data) {
  std::wstring described;
  // The fields as SplitCustomActionData finds them, looked at in place: the data may hold a whole
  // description.
  std::wstring_view rest = data;
  if (rest.starts_with(L';')) described += L';';
  while (!rest.empty()) {
    while (!rest.empty() && rest.front() == L';') rest.remove_prefix(1);
    if (rest.empty()) break;
    std::wstring_view field = rest.substr(0, rest.find(L';'));
    rest.remove_prefix(field.size());
    std::wstring_view name = field.substr(0, field.find(L'='));
    bool named = name.size() != field.size();
    if (named && name == kHiddenValueField) {
      described += name;
    } else if (named && std::find(kContentFields.begin(), kContentFields.end(), name) != kContentFields.end()) {
      described += Printf(L"%s=(%zu characters)", std::wstring(name), field.size() - name.size() - 1);
    } else {
      described += field;
    }
    described += L';';
  }
  // The separators as given, as far as the fields show them: the last one only when there was one.
  if (!described.empty() && !data.ends_with(L';')) described.pop_back();
  return described;
}

}  // namespace runtime
