#include "inideploy/write_ini_action_data.h"

#include <string_view>
#include <utility>

#include "runtime/printf_format.h"

namespace inideploy {

namespace {

constexpr wchar_t kEmptyField[] = L" ";

// The fields read by position; every later one is named.
constexpr std::size_t kPositionalFields = 4;
constexpr wchar_t kDescriptionCopy[] = L"DescriptionCopy";
constexpr wchar_t kProductCode[] = L"ProductCode";
constexpr wchar_t kProductVersion[] = L"ProductVersion";
constexpr wchar_t kTarget[] = L"Target";
constexpr wchar_t kResolvedHash[] = L"ResolvedHash";
constexpr wchar_t kDescriptionHash[] = L"DescriptionHash";
constexpr wchar_t kDeploymentHash[] = L"DeploymentHash";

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

// The named fields from this index on, their values decoded; a field without "=" is passed over.
std::vector<std::pair<std::wstring, std::wstring>> NamedFields(const runtime::CustomActionSession& session,
                                                               std::size_t first) {
  std::vector<std::pair<std::wstring, std::wstring>> fields;
  for (std::size_t index = first; const std::wstring* field = session.CustomActionDataField(index); ++index) {
    std::size_t equals = field->find(L'=');
    if (equals != std::wstring::npos) fields.emplace_back(field->substr(0, equals), Decoded(field->substr(equals + 1)));
  }
  return fields;
}

std::wstring NamedField(const wchar_t* name, const std::wstring& value) {
  return runtime::Printf(L"%s=%s;", std::wstring(name), Encoded(value));
}

}  // namespace

std::wstring ToCustomActionData(const WriteIniActionData& data) {
  const std::pair<const wchar_t*, const std::wstring*> named[] = {
      {kDescriptionCopy, &data.descriptionCopy}, {kProductCode, &data.productCode},
      {kProductVersion, &data.productVersion},   {runtime::kHiddenValuesField, &data.hiddenValues},
      {kResolvedHash, &data.resolvedDigest},     {kDescriptionHash, &data.descriptionDigest},
      {kDeploymentHash, &data.deploymentDigest},
  };
  std::wstring namedFields;
  for (const auto& [name, value] : named) {
    if (!value->empty()) namedFields += NamedField(name, *value);
  }
  std::wstring text =
      runtime::Printf(L"%s;%s;%s;", Written(data.tempDocument), Written(data.slpValue), Written(data.targetDocument));
  if (data.deployIniCopy || !namedFields.empty()) text += Written(data.deployIniCopy.value_or(L"")) + L";";
  return text + namedFields;
}

WriteIniActionData ReadWriteIniActionData(const runtime::CustomActionSession& session) {
  WriteIniActionData data;
  data.tempDocument = Read(session, 0);
  data.slpValue = Read(session, 1);
  data.targetDocument = Read(session, 2);
  if (std::wstring deployIniCopy = Read(session, 3); !deployIniCopy.empty()) data.deployIniCopy = deployIniCopy;
  for (auto& [name, value] : NamedFields(session, kPositionalFields)) {
    if (name == kDescriptionCopy) {
      data.descriptionCopy = std::move(value);
    } else if (name == kProductCode) {
      data.productCode = std::move(value);
    } else if (name == kProductVersion) {
      data.productVersion = std::move(value);
    } else if (name == runtime::kHiddenValuesField) {
      data.hiddenValues = std::move(value);
    } else if (name == kResolvedHash) {
      data.resolvedDigest = std::move(value);
    } else if (name == kDescriptionHash) {
      data.descriptionDigest = std::move(value);
    } else if (name == kDeploymentHash) {
      data.deploymentDigest = std::move(value);
    }
  }
  return data;
}

std::wstring ToBackupSetActionData(const std::wstring& backupSet) { return Encoded(backupSet); }

std::wstring ReadBackupSetActionData(const runtime::CustomActionSession& session) { return Read(session, 0); }

std::wstring ToRollbackActionData(const std::wstring& backupSet, const std::vector<std::wstring>& targets) {
  std::wstring text = Written(backupSet) + L";";
  for (const std::wstring& target : targets) text += NamedField(kTarget, target);
  return text;
}

std::vector<std::wstring> ReadRollbackTargets(const runtime::CustomActionSession& session) {
  std::vector<std::wstring> targets;
  for (auto& [name, value] : NamedFields(session, 1)) {
    if (name == kTarget) targets.push_back(std::move(value));
  }
  return targets;
}

}  // namespace inideploy
