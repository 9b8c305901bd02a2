/*
 * Turns the write action's data, a commit's run name or a rollback's target list into
 * CustomActionData text and reads them back from the session's fields. The first fields go by
 * position, written as a blank when empty, and every later field is "Name=value" with its value
 * escaped. A reader takes the names it knows and passes over the rest. Byte content travels
 * through runtime::BytesAsField and comes back through FieldAsBytes.
 */
#include "inideploy/write_ini_action_data.h"

#include <string_view>
#include <utility>

#include "runtime/custom_action_data.h"

namespace inideploy {

namespace {

using runtime::UnescapedField;

// Read takes a field of exactly this text back as empty.
constexpr wchar_t kEmptyField[] = L" ";

// The fields read by position; every later one is named.
constexpr std::size_t kPositionalFields = 4;
// Writer and reader share these names; a field under any other name is passed over unread.
constexpr wchar_t kResolved[] = L"Resolved";
constexpr wchar_t kDescription[] = L"Description";
constexpr wchar_t kProductCode[] = L"ProductCode";
constexpr wchar_t kProductVersion[] = L"ProductVersion";
constexpr wchar_t kDeployment[] = L"Deployment";
constexpr wchar_t kTarget[] = L"Target";

// Every field ends with ";". For example, a run name followed by an empty slpValue is written as
// "<escaped run name>; ;".
void AppendWritten(std::wstring& text, const std::wstring& field) {
  if (field.empty()) {
    text += kEmptyField;
  } else {
    runtime::AppendEscapedField(text, field);
  }
  text += L';';
}

// An index past the last field reads as empty, just as a blank one does.
std::wstring Read(const runtime::CustomActionSession& session, std::size_t index) {
  const std::wstring* field = session.CustomActionDataField(index);
  if (field == nullptr || *field == kEmptyField) return {};
  return UnescapedField(*field);
}

// The named fields from this index on, their values unescaped; a field without "=" is passed over.
std::vector<std::pair<std::wstring, std::wstring>> NamedFields(const runtime::CustomActionSession& session,
                                                               std::size_t first) {
  std::vector<std::pair<std::wstring, std::wstring>> fields;
  // The loop ends at the first index the session holds no field for.
  for (std::size_t index = first; const std::wstring* field = session.CustomActionDataField(index); ++index) {
    std::size_t equals = field->find(L'=');
    if (equals != std::wstring::npos) {
      // The split is at the first "=", so a value may itself hold "=". Only the value is
      // unescaped.
      fields.emplace_back(field->substr(0, equals), UnescapedField(std::wstring_view(*field).substr(equals + 1)));
    }
  }
  return fields;
}

void AppendNamedField(std::wstring& text, std::wstring_view name, std::wstring_view value) {
  text.append(name);
  text += L'=';
  runtime::AppendEscapedField(text, value);
  text += L';';
}

}  // namespace

// Built in place: the data holds the whole resolved description, and every copy of it costs.
std::wstring ToCustomActionData(const WriteIniActionData& data) {
  // Content is converted once, ahead of the reserve, so that its size can be counted.
  std::wstring description = data.description ? runtime::BytesAsField(*data.description) : std::wstring();
  std::wstring deployment = data.deployment ? runtime::BytesAsField(*data.deployment) : std::wstring();
  // The fourth positional field is written whenever a named field follows, even with no deployment
  // INI file, so that no named field ever lands in position 3. A blank read back there gives no
  // deployIni.
  bool anyNamed = !data.resolved.empty() || data.description || !data.productCode.empty() ||
                  !data.productVersion.empty() || data.deployment || !data.hiddenValues.empty();
  std::wstring text;
  text.reserve(data.resolved.size() + description.size() + deployment.size() + 1024);
  AppendWritten(text, data.runName);
  AppendWritten(text, data.slpValue);
  AppendWritten(text, data.targetDocument);
  if (data.deployIni || anyNamed) AppendWritten(text, data.deployIni.value_or(L""));
  if (!data.resolved.empty()) AppendNamedField(text, kResolved, data.resolved);
  if (data.description) AppendNamedField(text, kDescription, description);
  if (!data.productCode.empty()) AppendNamedField(text, kProductCode, data.productCode);
  if (!data.productVersion.empty()) AppendNamedField(text, kProductVersion, data.productVersion);
  if (data.deployment) AppendNamedField(text, kDeployment, deployment);
  // Each hidden value is its own field under one name, and the reader collects them in order.
  for (const std::wstring& value : data.hiddenValues) AppendNamedField(text, runtime::kHiddenValueField, value);
  return text;
}

WriteIniActionData ReadWriteIniActionData(const runtime::CustomActionSession& session) {
  WriteIniActionData data;
  data.runName = Read(session, 0);
  data.slpValue = Read(session, 1);
  data.targetDocument = Read(session, 2);
  if (std::wstring deployIni = Read(session, 3); !deployIni.empty()) data.deployIni = deployIni;
  // When a single-valued name comes twice, the later value wins.
  for (auto& [name, value] : NamedFields(session, kPositionalFields)) {
    if (name == kResolved) {
      data.resolved = std::move(value);
    } else if (name == kDescription) {
      data.description = runtime::FieldAsBytes(value);
    } else if (name == kProductCode) {
      data.productCode = std::move(value);
    } else if (name == kProductVersion) {
      data.productVersion = std::move(value);
    } else if (name == kDeployment) {
      data.deployment = runtime::FieldAsBytes(value);
    } else if (name == runtime::kHiddenValueField) {
      data.hiddenValues.push_back(std::move(value));
    }
  }
  return data;
}

// This is one escaped field with no closing ";". Read at index 0 unescapes it.
std::wstring ToBackupSetActionData(const std::wstring& runName) { return runtime::EscapedField(runName); }

std::wstring ReadBackupSetActionData(const runtime::CustomActionSession& session) { return Read(session, 0); }

std::wstring ToRollbackActionData(const std::wstring& runName, const std::vector<std::wstring>& targets) {
  std::wstring text;
  AppendWritten(text, runName);
  for (const std::wstring& target : targets) AppendNamedField(text, kTarget, target);
  return text;
}

std::vector<std::wstring> ReadRollbackTargets(const runtime::CustomActionSession& session) {
  std::vector<std::wstring> targets;
  // Reading starts after the run name, at index 1.
  for (auto& [name, value] : NamedFields(session, 1)) {
    if (name == kTarget) targets.push_back(std::move(value));
  }
  return targets;
}

}  // namespace inideploy
