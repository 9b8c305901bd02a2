// The manifest's form, read and written without a file: what the run writes comes back whole, and
// a line in any other form (a manifest someone edited) is no entry.
#include "inideploy/backup_manifest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/unicode.h"

namespace {

using inideploy::BackupEntry;
using inideploy::Manifest;

// An empty access list in its binary layout: revision 2, size 8, no entries.
const std::string kEmptyList("\x02\x00\x08\x00\x00\x00\x00\x00", 8);
// The eight bytes of kEmptyList spelled as sixteen hex digits, the form an access list takes in
// the third field of a manifest line.
constexpr wchar_t kEmptyListHex[] = L"0200080000000000";

// Encodes text as a manifest file holds it: the UTF-16LE byte-order mark FF FE, then the UTF-16LE
// code units.
std::string Bytes(const std::wstring& text) { return "\xFF\xFE" + unicode::ToUtf16LeBytes(text); }

// An entry for a file that did not exist before the run: no backup name and an empty access list.
BackupEntry Absent(const wchar_t* path) { return {.path = path, .existed = false, .backupName = {}, .accessList = {}}; }

// An entry for a file that existed, with its backup name, kEmptyList as its access list and the
// given protection flag.
BackupEntry Existed(const wchar_t* path, std::wstring backupName, bool isProtected) {
  return {.path = path, .existed = true, .backupName = std::move(backupName), .accessList = {kEmptyList, isProtected}};
}

// Compares field by field so a failure names the field; the size assertion returns before any
// index could run past either vector.
void ExpectSameEntries(const std::vector<BackupEntry>& actual, const std::vector<BackupEntry>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    // Tags every failure below with the entry's index.
    SCOPED_TRACE(i);
    EXPECT_EQ(actual[i].path, expected[i].path);
    EXPECT_EQ(actual[i].existed, expected[i].existed);
    EXPECT_EQ(actual[i].backupName, expected[i].backupName);
    EXPECT_EQ(actual[i].accessList.bytes, expected[i].accessList.bytes);
    EXPECT_EQ(actual[i].accessList.isProtected, expected[i].accessList.isProtected);
  }
}

// Fields left out default to empty: no account, no entries and no unreadable lines, so each case
// names only what it expects.
struct ParseCase {
  const char* name;
  std::wstring text;
  std::wstring account{};
  std::vector<BackupEntry> entries{};
  std::vector<std::wstring> unreadable{};
};

// A line holds five tab-separated fields: state, backup name, access-list hex, protection and
// path. An older line has four, with no protection field, and reads as not protected. The last
// line may lack its CRLF. An unreadable line comes back without its CRLF and adds no entry, and
// "account" counts only as the first line.
TEST(BackupManifest, ReadsOnlyEntriesInTheRunsForm) {
  const std::wstring list = kEmptyListHex;
  const ParseCase cases[] = {
      {.name = "AccountThenBothStates",
       .text =
           L"account\tS-1-5-18\r\nexisted\t1.bak\t" + list + L"\tprotected\tC:\\a.ini\r\nabsent\t\t\t\tC:\\b.ini\r\n",
       .account = L"S-1-5-18",
       .entries = {Existed(L"C:\\a.ini", L"1.bak", true), Absent(L"C:\\b.ini")}},
      {.name = "EarlierVersionWithoutProtection",
       .text = L"existed\t2.bak\t" + list + L"\tC:\\x.ini\r\nabsent\t\t\tC:\\y.ini",
       .entries = {Existed(L"C:\\x.ini", L"2.bak", false), Absent(L"C:\\y.ini")}},
      {.name = "BackupNamesNotTheRuns",
       .text = L"existed\t..\\1.bak\t" + list + L"\tinherits\tC:\\a.ini\r\nexisted\t01.bak\t" + list +
               L"\tinherits\tC:\\b.ini\r\nexisted\tmanifest\t" + list + L"\tinherits\tC:\\c.ini\r\n",
       .unreadable = {L"existed\t..\\1.bak\t" + list + L"\tinherits\tC:\\a.ini",
                      L"existed\t01.bak\t" + list + L"\tinherits\tC:\\b.ini",
                      L"existed\tmanifest\t" + list + L"\tinherits\tC:\\c.ini"}},
      {.name = "AccessListNotWhole",
       .text = L"existed\t1.bak\t0200\tinherits\tC:\\a.ini\r\nexisted\t1.bak\t" + list + L"ff\tinherits\tC:\\a.ini\r\n",
       .unreadable = {L"existed\t1.bak\t0200\tinherits\tC:\\a.ini",
                      L"existed\t1.bak\t" + list + L"ff\tinherits\tC:\\a.ini"}},
      {.name = "AbsentFileWithABackupOrAList",
       .text = L"absent\t1.bak\t\t\tC:\\a.ini\r\nabsent\t\t" + list + L"\t\tC:\\a.ini\r\n",
       .unreadable = {L"absent\t1.bak\t\t\tC:\\a.ini", L"absent\t\t" + list + L"\t\tC:\\a.ini"}},
      {.name = "UnknownStateOrProtectionOrNoPath",
       .text = L"gone\t\t\t\tC:\\a.ini\r\nexisted\t1.bak\t" + list + L"\tshared\tC:\\a.ini\r\nabsent\t\t\t\t\r\n",
       .unreadable = {L"gone\t\t\t\tC:\\a.ini", L"existed\t1.bak\t" + list + L"\tshared\tC:\\a.ini",
                      L"absent\t\t\t\t"}},
      {.name = "ControlCharacterInThePath",
       .text = L"absent\t\t\t\tC:\\a\x01.ini\r\n",
       .unreadable = {L"absent\t\t\t\tC:\\a\x01.ini"}},
      {.name = "AccountOnlyOnTheFirstLine",
       .text = L"absent\t\t\t\tC:\\a.ini\r\naccount\tS-1-5-18\r\n",
       .entries = {Absent(L"C:\\a.ini")},
       .unreadable = {L"account\tS-1-5-18"}},
  };
  // Every case is parsed on its own, so an earlier case's lines cannot leak into a later one.
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Bytes adds the byte-order mark, as a written manifest has it.
    inideploy::ParsedManifest parsed = inideploy::ParseManifest(Bytes(c.text));
    EXPECT_EQ(parsed.manifest.account, c.account);
    ExpectSameEntries(parsed.manifest.entries, c.entries);
    EXPECT_EQ(parsed.unreadable, c.unreadable);
  }
}

// A manifest goes through ManifestBytes and ParseManifest and comes back with all three entries,
// both protection flags and the account unchanged.
TEST(BackupManifest, WhatTheRunWritesReadsBackWhole) {
  // The entries mix both states and both protection flags. Their backup names come from
  // BackupName, so they pass IsBackupName on the way back.
  const Manifest manifest{.account = L"S-1-5-21-1-2-3-1001",
                          .entries = {{.path = L"C:\\Users\\pat\\Pelmo\\Pelmo.ini",
                                       .existed = true,
                                       .backupName = inideploy::BackupName(1),
                                       .accessList = {kEmptyList, true}},
                                      Absent(L"C:\\Program Files\\Pelmo\\Other.ini"),
                                      {.path = L"C:\\Docs\\inifile.xml",
                                       .existed = true,
                                       .backupName = inideploy::BackupName(3),
                                       .accessList = {kEmptyList, false}}}};
  // The written form must begin with the byte-order mark, which the next check asserts.
  std::string bytes = inideploy::ManifestBytes(manifest);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  inideploy::ParsedManifest parsed = inideploy::ParseManifest(bytes);
  EXPECT_EQ(parsed.manifest.account, manifest.account);
  ExpectSameEntries(parsed.manifest.entries, manifest.entries);
  // No line the writer produced may be taken for unreadable.
  EXPECT_TRUE(parsed.unreadable.empty());
  // Without its byte-order mark the text reads the same.
  ExpectSameEntries(inideploy::ParseManifest(bytes.substr(2)).manifest.entries, manifest.entries);
}

// Backup names are a positive decimal number with no leading zero, followed by exactly ".bak" in
// lower case. For example, 12 gives "12.bak", while "01.bak", "0.bak", "1.BAK" and "1.bak.tmp" are
// all rejected.
TEST(BackupManifest, BackupNamesAreNumbersFromOne) {
  EXPECT_EQ(inideploy::BackupName(1), L"1.bak");
  EXPECT_EQ(inideploy::BackupName(12), L"12.bak");
  for (const wchar_t* name : {L"1.bak", L"10.bak", L"987.bak"}) EXPECT_TRUE(inideploy::IsBackupName(name)) << name;
  for (const wchar_t* name : {L".bak", L"0.bak", L"01.bak", L"1.BAK", L"1.bak.tmp", L"a.bak", L"-1.bak", L"1"}) {
    EXPECT_FALSE(inideploy::IsBackupName(name)) << name;
  }
}

}  // namespace
