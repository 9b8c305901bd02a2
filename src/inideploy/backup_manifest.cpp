/*
 * Turns a Manifest into UTF-16LE bytes and reads such bytes back into one. ManifestBytes writes an
 * account line, then one tab-separated line per entry, with the path last. ParseManifest splits
 * the text at CR LF and takes the account only from the first non-empty line. It hands every other
 * line to ParseEntry, and a line ParseEntry rejects goes into unreadable. Both directions use the
 * same field words, so a written manifest parses back to the same entries.
 */
#include "inideploy/backup_manifest.h"

#include <algorithm>
#include <array>
#include <optional>

#include "fsutil/file_path.h"
#include "text/byte_order.h"
#include "text/hex.h"
#include "text/unicode.h"

namespace inideploy {

namespace {

// The manifest's first line: the account the write action ran as.
constexpr std::wstring_view kAccount = L"account";
constexpr std::wstring_view kBackupExtension = L".bak";
constexpr wchar_t kExisted[] = L"existed";
constexpr wchar_t kAbsent[] = L"absent";
// Whether a file's access list was protected from what its folder passes on.
constexpr wchar_t kProtected[] = L"protected";
constexpr wchar_t kInherits[] = L"inherits";

// The next field of a manifest line, up to its tab; nothing when no tab follows.
std::optional<std::wstring_view> NextField(std::wstring_view& line) {
  std::size_t tab = line.find(L'\t');
  if (tab == std::wstring_view::npos) return std::nullopt;
  std::wstring_view field = line.substr(0, tab);
  line.remove_prefix(tab + 1);
  return field;
}

// Three fields come off the front, and what remains is either protection and path or the path
// alone; e.g. "existed\t1.bak\tAB\tprotected\tC:\a.ini" leaves "protected\tC:\a.ini" here.
std::optional<BackupEntry> ParseEntry(std::wstring_view line) {
  std::array<std::wstring_view, 3> fields;
  for (std::wstring_view& field : fields) {
    std::optional<std::wstring_view> next = NextField(line);
    if (!next) return std::nullopt;
    field = *next;
  }
  const auto [state, backupName, accessListHex] = fields;
  bool existed = state == kExisted;
  // The path holds no tab: a field before it is the protection.
  std::wstring_view protection = line.find(L'\t') != std::wstring_view::npos ? NextField(line).value_or(L"")
                                 : existed                                   ? kInherits
                                                                             : L"";
  std::optional<std::string> accessList = text::BytesOfHex(accessListHex);
  // Rejects hex that does not decode, a state of neither word, an empty path, or a path with a
  // control character.
  if (!accessList || (!existed && state != kAbsent) || line.empty() || fsutil::HoldsControlCharacter(line)) {
    return std::nullopt;
  }
  // An existing file needs a run's backup name, a whole list and a known protection; an absent one
  // must carry none of these.
  bool ofTheRun = existed ? IsBackupName(backupName) && fsutil::IsWholeAccessList(*accessList) &&
                                (protection == kProtected || protection == kInherits)
                          : backupName.empty() && accessList->empty() && protection.empty();
  if (!ofTheRun) return std::nullopt;
  return BackupEntry{
      std::wstring(line), existed, std::wstring(backupName), {std::move(*accessList), protection == kProtected}};
}

}  // namespace

std::wstring BackupName(std::size_t number) { return std::to_wstring(number) + std::wstring(kBackupExtension); }

bool IsBackupName(std::wstring_view name) {
  // min keeps names shorter than ".bak" from underflowing, so "12.bak" yields "12", while ".bak"
  // yields an empty number and is rejected, as is "012.bak".
  std::wstring_view number = name.substr(0, name.size() - std::min(name.size(), kBackupExtension.size()));
  return name.ends_with(kBackupExtension) && !number.empty() && number.front() != L'0' &&
         std::all_of(number.begin(), number.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

std::string ManifestBytes(const Manifest& manifest) {
  std::wstring text = std::wstring(kAccount) + L"\t" + manifest.account + L"\r\n";
  for (const BackupEntry& entry : manifest.entries) {
    // An absent file gets an empty protection field, the only form ParseEntry accepts for it.
    std::wstring protection = !entry.existed ? L"" : entry.accessList.isProtected ? kProtected : kInherits;
    text += std::wstring(entry.existed ? kExisted : kAbsent) + L"\t" + entry.backupName + L"\t" +
            text::HexOfBytes(entry.accessList.bytes) + L"\t" + protection + L"\t" + entry.path + L"\r\n";
  }
  return std::string(text::kUtf16LeMark) + unicode::ToUtf16LeBytes(text);
}

ParsedManifest ParseManifest(std::string_view bytes) {
  text::Opening opening = text::ByteOrderMark(bytes);
  // The mark is dropped only when it is recognised as UTF-16LE; bytes without a mark are decoded
  // as they are.
  if (opening.encoding == text::Encoding::Utf16Le) bytes.remove_prefix(opening.markSize);
  std::wstring text = unicode::FromUtf16LeBytes(bytes);
  ParsedManifest parsed;
  bool first = true;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find(L"\r\n", start);
    if (end == std::wstring::npos) end = text.size();
    std::wstring_view line = std::wstring_view(text).substr(start, end - start);
    // Skips the CR LF; on the last line end equals the size, so start passes it and the loop ends.
    start = end + 2;
    if (line.empty()) continue;
    // The run writes its account once, first.
    if (first && line.size() > kAccount.size() && line.starts_with(kAccount) && line[kAccount.size()] == L'\t') {
      parsed.manifest.account = line.substr(kAccount.size() + 1);
    } else if (std::optional<BackupEntry> entry = ParseEntry(line)) {
      parsed.manifest.entries.push_back(std::move(*entry));
    } else {
      parsed.unreadable.emplace_back(line);
    }
    first = false;
  }
  return parsed;
}

}  // namespace inideploy
