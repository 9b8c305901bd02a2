#include "inideploy/write_ini_action_data.h"

#include "runtime/printf_format.h"

namespace inideploy {

namespace {

constexpr wchar_t kEmptyField[] = L" ";

// A ";" inside a field (a temporary or install folder may hold one) would split it when the
// session splits the data, and shift every later field. It travels as "|s", and "|" itself as
// "|p"; no Windows path holds "|", so a path without ";" travels unchanged and data written by
// an older prepare action reads as it always did.
constexpr wchar_t kEscape = L'|';
constexpr wchar_t kEscapedSeparator = L's';
constexpr wchar_t kEscapedEscape = L'p';

std::wstring Encoded(const std::wstring& field) {
  std::wstring text;
  for (wchar_t c : field) {
    if (c == L';') {
      text += {kEscape, kEscapedSeparator};
    } else if (c == kEscape) {
      text += {kEscape, kEscapedEscape};
    } else {
      text += c;
    }
  }
  return text;
}

std::wstring Decoded(const std::wstring& text) {
  std::wstring field;
  for (std::size_t index = 0; index < text.size(); ++index) {
    wchar_t next = index + 1 < text.size() ? text[index + 1] : L'\0';
    if (text[index] == kEscape && (next == kEscapedSeparator || next == kEscapedEscape)) {
      field += next == kEscapedSeparator ? L';' : kEscape;
      ++index;
    } else {
      field += text[index];
    }
  }
  return field;
}

std::wstring Written(const std::wstring& field) { return field.empty() ? kEmptyField : Encoded(field); }

std::wstring Read(const runtime::CustomActionSession& session, std::size_t index) {
  const std::wstring* field = session.CustomActionDataField(index);
  if (field == nullptr || *field == kEmptyField) return {};
  return Decoded(*field);
}

}  // namespace

std::wstring ToCustomActionData(const WriteIniActionData& data) {
  if (data.rebuild) {
    return runtime::Printf(L"%s;%s;%s;%s;%s;1;", Written(data.tempDocument), Written(data.slpValue),
                           Written(data.targetDocument), Written(data.deployIniCopy.value_or(L"")),
                           Written(data.descriptionCopy));
  }
  if (!data.descriptionCopy.empty()) {
    return runtime::Printf(L"%s;%s;%s;%s;%s;", Written(data.tempDocument), Written(data.slpValue),
                           Written(data.targetDocument), Written(data.deployIniCopy.value_or(L"")),
                           Written(data.descriptionCopy));
  }
  if (!data.deployIniCopy) {
    return runtime::Printf(L"%s;%s;%s;", Written(data.tempDocument), Written(data.slpValue),
                           Written(data.targetDocument));
  }
  return runtime::Printf(L"%s;%s;%s;%s;", Written(data.tempDocument), Written(data.slpValue),
                         Written(data.targetDocument), Written(*data.deployIniCopy));
}

WriteIniActionData ReadWriteIniActionData(const runtime::CustomActionSession& session) {
  WriteIniActionData data{Read(session, 0), Read(session, 1), Read(session, 2), Read(session, 3), Read(session, 4)};
  if (data.deployIniCopy->empty()) data.deployIniCopy.reset();
  data.rebuild = Read(session, 5) == L"1";
  return data;
}

std::wstring ToBackupSetActionData(const std::wstring& backupSet) { return Encoded(backupSet); }

std::wstring ReadBackupSetActionData(const runtime::CustomActionSession& session) { return Read(session, 0); }

}  // namespace inideploy
