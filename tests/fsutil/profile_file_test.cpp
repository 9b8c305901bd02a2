// An INI file kept in memory across an action's profile calls answers every read and leaves the
// same bytes as the platform's profile functions making the same calls on the file, and its one
// write replaces the file whole or not at all.
#include "fsutil/profile_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cwchar>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "test_machine.h"

namespace {

namespace fs = std::filesystem;

constexpr DWORD kBuffer = 2080;

// One profile call; null texts are the calls' null arguments.
struct Call {
  enum Kind { Read, FirstEntry, AnyKey, Write, WriteEmptySection } kind;
  std::wstring section;
  std::optional<std::wstring> key;
  std::optional<std::wstring> value;
};

class ProfileFileTest : public testing_support::MachineTest {
 protected:
  const wchar_t* kPlatformFile = L"C:\\ini\\platform.ini";
  const wchar_t* kMemoryFile = L"C:\\ini\\memory.ini";
  const wchar_t* kEmptyFile = L"C:\\ini\\empty.ini";

  void SetUp() override {
    MachineTest::SetUp();
    fs::create_directories(Host(L"C:\\ini"));
    WriteBytes(kEmptyFile, "");
  }

  static const wchar_t* Pointer(const std::optional<std::wstring>& text) { return text ? text->c_str() : nullptr; }

  // What the platform reads for an absent key: the default as it gives it back from a file that
  // holds no key at all.
  std::wstring DefaultAsRead(const Call& call) const {
    std::vector<wchar_t> buffer(kBuffer, L'\0');
    GetPrivateProfileStringW(call.section.c_str(), call.key->c_str(), Pointer(call.value), buffer.data(), kBuffer,
                             kEmptyFile);
    return buffer.data();
  }

  // Whether a named section holds a named key, as the platform's lists tell it: the section names,
  // then the key names of each.
  bool PlatformHoldsAnyKey() const {
    std::vector<wchar_t> names(kBuffer, L'\0'), keys(kBuffer, L'\0');
    DWORD count = GetPrivateProfileSectionNamesW(names.data(), kBuffer, kPlatformFile);
    for (std::size_t name = 0; name < count; name += std::wcslen(&names[name]) + 1) {
      DWORD keyCount = GetPrivateProfileStringW(&names[name], nullptr, L"", keys.data(), kBuffer, kPlatformFile);
      for (std::size_t key = 0; key < keyCount; key += std::wcslen(&keys[key]) + 1) {
        if (keys[key] != L'\0' && keys[key] != L';') return true;
      }
    }
    return false;
  }

  // The answers of the calls made by the platform's profile functions, then by a ProfileFile saved
  // once at the end; the final bytes (or "<missing>") close each list.
  std::pair<std::vector<std::wstring>, std::vector<std::wstring>> Both(const std::optional<std::string>& initial,
                                                                       const std::vector<Call>& calls) {
    for (const wchar_t* file : {kPlatformFile, kMemoryFile}) {
      fs::remove(Host(file));
      if (initial) WriteBytes(file, *initial);
    }
    std::vector<std::wstring> platform, memory;
    fsutil::TargetFile heldTarget(kMemoryFile, false);
    fsutil::ProfileFile held(heldTarget);
    for (const Call& call : calls) {
      std::vector<wchar_t> buffer(kBuffer, L'\0');
      switch (call.kind) {
        case Call::Read:
          GetPrivateProfileStringW(call.section.c_str(), call.key->c_str(), Pointer(call.value), buffer.data(), kBuffer,
                                   kPlatformFile);
          platform.push_back(buffer.data());
          memory.push_back(held.ReadValue(call.section, *call.key).value_or(DefaultAsRead(call)));
          break;
        case Call::FirstEntry:
          GetPrivateProfileSectionW(call.section.c_str(), buffer.data(), kBuffer, kPlatformFile);
          platform.push_back(buffer.data());
          memory.push_back(held.FirstEntry(call.section));
          break;
        case Call::AnyKey:
          platform.push_back(std::to_wstring(PlatformHoldsAnyKey()));
          memory.push_back(std::to_wstring(held.HoldsAnyKey()));
          break;
        case Call::Write:
          platform.push_back(std::to_wstring(
              WritePrivateProfileStringW(call.section.c_str(), Pointer(call.key), Pointer(call.value), kPlatformFile)));
          memory.push_back(std::to_wstring(!call.key     ? held.RemoveSection(call.section)
                                           : !call.value ? held.RemoveKey(call.section, *call.key)
                                                         : held.SetValue(call.section, *call.key, *call.value)));
          break;
        case Call::WriteEmptySection:
          platform.push_back(
              std::to_wstring(WritePrivateProfileSectionW(call.section.c_str(), buffer.data(), kPlatformFile)));
          memory.push_back(std::to_wstring(held.WriteEmptySection(call.section)));
          break;
      }
    }
    EXPECT_TRUE(held.Save().Ok());
    // The bytes one character each, to sit in the same list.
    auto bytes = [this](const wchar_t* file) {
      if (!Exists(file)) return std::wstring(L"<missing>");
      std::wstring text;
      for (unsigned char c : ReadBytes(file)) text.push_back(c);
      return text;
    };
    platform.push_back(bytes(kPlatformFile));
    memory.push_back(bytes(kMemoryFile));
    return {platform, memory};
  }
};

struct Sequence {
  const char* name;
  std::optional<std::string> initial;
  std::vector<Call> calls;
};

// Files and calls where a write leaves text that reads back otherwise than it was set: blanks and
// line breaks around names and values, names that read back as headers or split at "=", unnamed
// keys and sections, encodings, and files a write may not change.
const std::vector<Sequence>& Sequences() {
  static const std::vector<Sequence> sequences = {
      {"MissingFile",
       std::nullopt,
       {{Call::Read, L"S", L"k", L"'d'"}, {Call::Write, L"S", L"k", std::nullopt}, {Call::Write, L"T", L"a", L"1"}}},
      {"RemovalOnlyCreatesAnEmptyFile", std::nullopt, {{Call::Write, L"S", L"k", std::nullopt}}},
      {"BlanksAroundValuesAndNames",
       "[S]\r\nk=1\r\n",
       {{Call::Write, L"S", L"k", L"v  "},
        {Call::Read, L"S", L"k", L""},
        {Call::Write, L"S", L"n ", L"2"},
        {Call::Write, L"S ", L"x", L"3"},
        {Call::Write, L"S", L"n", std::nullopt},
        {Call::Read, L"S", L"n", L"gone"}}},
      {"NamesThatReadBackOtherwise",
       "[S]\r\n",
       {{Call::Write, L"S", L"a=b", L"c"},
        {Call::Read, L"S", L"a", L""},
        {Call::Write, L"S", L"[T", L"]"},
        {Call::Read, L"T", L"x", L"none"},
        {Call::Write, L"S", L"line\r\nbreak", L"v\r\nw=1"},
        {Call::Read, L"S", L"w", L""},
        {Call::Write, L"U\r\nV", L"k", L"1"},
        {Call::FirstEntry, L"V", std::nullopt, std::nullopt}}},
      {"UnnamedKeysAndSections",
       "top=1\r\n[]\r\ne=5\r\n[S]\r\n=1\r\n",
       {{Call::Read, L"", L"e", L""},
        {Call::Write, L"S", L"", L"2"},
        {Call::Write, L"S", L"k", L"3"},
        {Call::Read, L"", L"e", L""},
        {Call::FirstEntry, L"S", std::nullopt, std::nullopt},
        {Call::Write, L"", std::nullopt, std::nullopt},
        {Call::Write, L"S", L"x", L"4"},
        {Call::Write, L"", L"k", L"6"}}},
      {"SectionsWithoutKeys",
       "\xFF\xFE",
       {{Call::WriteEmptySection, L"A", std::nullopt, std::nullopt},
        {Call::WriteEmptySection, L"B ", std::nullopt, std::nullopt},
        {Call::FirstEntry, L"B", std::nullopt, std::nullopt},
        {Call::Write, L"A", L"k", L"1"},
        {Call::FirstEntry, L"A", std::nullopt, std::nullopt},
        {Call::AnyKey, L"", std::nullopt, std::nullopt},
        {Call::WriteEmptySection, L"a", std::nullopt, std::nullopt},
        {Call::AnyKey, L"", std::nullopt, std::nullopt}}},
      // Text the 8-bit file cannot hold reads back as its look-alikes, also after the first write.
      {"AnsiFileLosingText",
       "[S]\r\nk=1\r\n",
       {{Call::Write, L"S", L"a", L"\u0100"},
        {Call::Read, L"S", L"a", L""},
        {Call::Write, L"S", L"b", L"\u0141\u4E2D"},
        {Call::Read, L"S", L"b", L""},
        {Call::Write, L"S\u0100", L"c", L"1"},
        {Call::Read, L"S\u0100", L"c", L"gone"},
        {Call::Write, L"T", L"d", L"\u0101"},
        {Call::FirstEntry, L"T", std::nullopt, std::nullopt}}},
      // The platform lists no keys of a section whose first key is unnamed.
      {"KeyListStartingUnnamed",
       "[S]\r\n=x\r\ny=z\r\n",
       {{Call::AnyKey, L"", std::nullopt, std::nullopt},
        {Call::Write, L"S", L"", std::nullopt},
        {Call::AnyKey, L"", std::nullopt, std::nullopt}}},
      {"Utf8FileWithBlankLines",
       "\xEF\xBB\xBF[S]\r\n\r\n\r\nk = v\r\n",
       {{Call::Write, L"S", L"k", L"v"}, {Call::Write, L"S", L"k", L"w"}, {Call::Read, L"S", L"K", L""}}},
  };
  return sequences;
}

TEST_F(ProfileFileTest, CallsInMemoryAnswerAndWriteAsThePlatformDoes) {
  for (const Sequence& sequence : Sequences()) {
    auto [platform, memory] = Both(sequence.initial, sequence.calls);
    EXPECT_EQ(memory, platform) << sequence.name;
  }
}

// Random calls over a few names and values, blanks and separators among them.
TEST_F(ProfileFileTest, RandomCallsInMemoryAnswerAndWriteAsThePlatformDoes) {
  const std::vector<std::wstring> names = {L"a", L"A", L" a", L"b ", L"", L"c=d", L"[e"};
  const std::vector<std::wstring> values = {L"1", L" 2", L"3 ", L"", L"'q'", L"x\r\ny=z"};
  std::mt19937 random(2027);
  auto pick = [&random](const std::vector<std::wstring>& from) { return from[random() % from.size()]; };
  for (int round = 0; round < 20; ++round) {
    std::vector<Call> calls;
    for (int i = 0; i < 30; ++i) {
      switch (random() % 8) {
        case 0:
          calls.push_back({Call::Read, pick(names), pick(names), pick(values)});
          break;
        case 1:
          calls.push_back({Call::FirstEntry, pick(names), std::nullopt, std::nullopt});
          break;
        case 2:
          calls.push_back({Call::Write, pick(names), pick(names), std::nullopt});
          break;
        case 3:
          calls.push_back({Call::Write, pick(names), std::nullopt, std::nullopt});
          break;
        case 5:
        case 6:
          calls.push_back({Call::AnyKey, L"", std::nullopt, std::nullopt});
          break;
        case 4:
          calls.push_back({Call::WriteEmptySection, pick(names), std::nullopt, std::nullopt});
          break;
        default:
          calls.push_back({Call::Write, pick(names), pick(names), pick(values)});
          break;
      }
    }
    auto [platform, memory] = Both(round % 2 == 0 ? std::optional<std::string>("[a]\r\na=0\r\n") : std::nullopt, calls);
    ASSERT_EQ(memory, platform) << "round " << round;
  }
}

// The system's rules the held file states: a key with an empty value is there, a line without "="
// is not, a value that merely looks like a marker is a value; ASCII letters of names fold, others
// do not; a value read back loses one pair of quotes and is cut at 2,079 characters, an entry at
// 2,078.
TEST_F(ProfileFileTest, ReadsAnswerByTheSystemsRules) {
  const std::string x2079(2079, 'x');
  WriteBytes(L"C:\\ini\\rules.ini",
             "\xEF\xBB\xBF[S]\r\nEmpty=\r\nLone\r\nQuoted=\"two words\"\r\n"
             "Marker={7E8054E7-F7BA-4FA5-B150-52031E63E8AD}\r\n\xC3\x84=umlaut\r\n"
             "Fits=" +
                 x2079 + "\r\nCut=" + x2079 + "y\r\nQuotedCut=\"" + x2079 +
                 "\"\r\n"
                 "[Entry]\r\nk=" +
                 x2079 + "\r\n");
  const std::wstring w2079(2079, L'x');
  struct Case {
    const wchar_t* section;
    const wchar_t* key;
    std::optional<std::wstring> value;
  } cases[] = {
      {L"S", L"Empty", L""},
      {L"S", L"Missing", std::nullopt},
      {L"S", L"Lone", std::nullopt},
      {L"Nope", L"Empty", std::nullopt},
      {L"S", L"Marker", L"{7E8054E7-F7BA-4FA5-B150-52031E63E8AD}"},
      {L"s", L"EMPTY", L""},
      {L" S ", L" Empty ", L""},
      {L"S", L"\u00C4", L"umlaut"},
      {L"S", L"\u00E4", std::nullopt},
      {L"S", L"Quoted", L"two words"},
      {L"S", L"Fits", w2079},
      {L"S", L"Cut", w2079},
      {L"S", L"QuotedCut", w2079.substr(1)},  // the closing quote is cut off, and a character with it
  };
  fsutil::TargetFile fileTarget(L"C:\\ini\\rules.ini", false);
  fsutil::ProfileFile file(fileTarget);
  for (const Case& c : cases) {
    EXPECT_EQ(file.ReadValue(c.section, c.key), c.value) << c.section << L"/" << c.key;
    EXPECT_EQ(file.HasKey(c.section, c.key), c.value.has_value()) << c.section << L"/" << c.key;
  }
  EXPECT_EQ(file.FirstEntry(L"Entry"), (L"k=" + w2079).substr(0, 2078));
  EXPECT_EQ(file.FirstEntry(L"entry"), file.FirstEntry(L"Entry"));
}

TEST_F(ProfileFileTest, AFileThePlatformWouldNotWriteIsLeftAsItIs) {
  WriteBytes(L"C:\\ini\\ro.ini", "[S]\r\nk=1\r\n");
  fs::permissions(Host(L"C:\\ini\\ro.ini"), fs::perms::owner_write, fs::perm_options::remove);
  fsutil::TargetFile readOnlyTarget(L"C:\\ini\\ro.ini", false);
  fsutil::ProfileFile readOnly(readOnlyTarget);
  EXPECT_EQ(readOnly.ReadValue(L"S", L"k"), L"1");
  EXPECT_FALSE(readOnly.SetValue(L"S", L"k", L"2"));
  EXPECT_EQ(readOnly.WriteError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(readOnly.Save().Ok());
  EXPECT_EQ(ReadBytes(L"C:\\ini\\ro.ini"), "[S]\r\nk=1\r\n");

  fsutil::TargetFile noFolderTarget(L"C:\\none\\x.ini", false);
  fsutil::ProfileFile noFolder(noFolderTarget);
  EXPECT_EQ(noFolder.ReadValue(L"S", L"k"), std::nullopt);
  EXPECT_FALSE(noFolder.SetValue(L"S", L"k", L"2"));
  EXPECT_EQ(noFolder.WriteError(), ERROR_PATH_NOT_FOUND);
  EXPECT_TRUE(noFolder.Save().Ok());
  EXPECT_FALSE(Exists(L"C:\\none\\x.ini"));
}

// A child process makes many changes in memory, tells the parent it is about to save, and is
// killed by the parent after a delay; delays run from before the save starts to after it ends.
TEST_F(ProfileFileTest, AWriteKilledAtAnyPointLeavesTheOldFileOrTheNewOneWhole) {
  const wchar_t* file = L"C:\\ini\\big.ini";
  const std::string old = "[Kept]\r\nk=old\r\n";
  auto run = [&](std::chrono::microseconds killAfter, bool kill) {
    WriteBytes(file, old);
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    if (child == 0) {
      fsutil::TargetFile heldTarget(file, false);
      fsutil::ProfileFile held(heldTarget);
      for (int key = 0; key < 30000; ++key) {
        held.SetValue(L"Section" + std::to_wstring(key / 10), L"Key" + std::to_wstring(key % 10),
                      L"a value long enough to take its time");
      }
      auto start = std::chrono::steady_clock::now();
      char go = 1;
      if (::write(ready[1], &go, 1) != 1) ::_exit(2);
      DWORD saved = held.Save().Code();
      auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
      long long micros = took.count();
      if (::write(ready[1], &micros, sizeof micros) != sizeof micros) ::_exit(2);
      ::_exit(saved == ERROR_SUCCESS ? 0 : 1);
    }
    char go = 0;
    EXPECT_EQ(::read(ready[0], &go, 1), 1);
    long long micros = 0;
    if (kill) {
      std::this_thread::sleep_for(killAfter);
      ::kill(child, SIGKILL);
    } else {
      EXPECT_EQ(::read(ready[0], &micros, sizeof micros), static_cast<ssize_t>(sizeof micros));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    return std::make_pair(ReadBytes(file), micros);
  };

  auto [complete, micros] = run({}, false);
  ASSERT_GT(complete.size(), 1000000u);
  int oldSeen = 0, newSeen = 0;
  for (int point = 0; point < 40; ++point) {
    std::string found = run(std::chrono::microseconds(micros * point / 30), true).first;
    oldSeen += found == old;
    newSeen += found == complete;
    if (found != old && found != complete) ADD_FAILURE() << "kill " << point << " left " << found.size() << " bytes";
  }
  std::cout << "kills that left the old file: " << oldSeen << ", the new one: " << newSeen << "\n";
}

}  // namespace
