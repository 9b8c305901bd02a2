// An INI file kept in memory across an action's profile calls answers every read and leaves the
// same bytes as the platform's profile functions making the same calls on the file, and its one
// write replaces the file whole or not at all.
#include "fsutil/profile_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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
  enum Kind { Read, FirstEntry, Keys, Names, Write, WriteSection } kind;
  std::wstring section;
  std::optional<std::wstring> key;
  std::optional<std::wstring> value;
};

class ProfileFileTest : public testing_support::MachineTest {
 protected:
  const wchar_t* kPlatformFile = L"C:\\ini\\platform.ini";
  const wchar_t* kMemoryFile = L"C:\\ini\\memory.ini";

  void SetUp() override {
    MachineTest::SetUp();
    fs::create_directories(Host(L"C:\\ini"));
  }

  static const wchar_t* Pointer(const std::optional<std::wstring>& text) { return text ? text->c_str() : nullptr; }

  // The answers of the calls made by the platform's profile functions, then by a ProfileFile saved
  // once at the end; the final bytes (or "<missing>") close each list.
  std::pair<std::vector<std::wstring>, std::vector<std::wstring>> Both(const std::optional<std::string>& initial,
                                                                       const std::vector<Call>& calls) {
    for (const wchar_t* file : {kPlatformFile, kMemoryFile}) {
      fs::remove(Host(file));
      if (initial) WriteBytes(file, *initial);
    }
    std::vector<std::wstring> platform, memory;
    fsutil::ProfileFile held(kMemoryFile);
    for (const Call& call : calls) {
      std::vector<wchar_t> buffer(kBuffer, L'\0');
      std::wstring entries = call.value.value_or(L"") + L'\0';
      switch (call.kind) {
        case Call::Read:
          GetPrivateProfileStringW(call.section.c_str(), call.key->c_str(), Pointer(call.value), buffer.data(), kBuffer,
                                   kPlatformFile);
          platform.push_back(buffer.data());
          buffer.assign(kBuffer, L'\0');
          held.ReadString(call.section.c_str(), call.key->c_str(), Pointer(call.value), buffer.data(), kBuffer);
          memory.push_back(buffer.data());
          break;
        case Call::FirstEntry:
          GetPrivateProfileSectionW(call.section.c_str(), buffer.data(), kBuffer, kPlatformFile);
          platform.push_back(buffer.data());
          buffer.assign(kBuffer, L'\0');
          held.ReadSection(call.section.c_str(), buffer.data(), kBuffer);
          memory.push_back(buffer.data());
          break;
        case Call::Keys: {
          DWORD count =
              GetPrivateProfileStringW(call.section.c_str(), nullptr, L"", buffer.data(), kBuffer, kPlatformFile);
          platform.emplace_back(buffer.data(), count);
          buffer.assign(kBuffer, L'\0');
          count = held.ReadString(call.section.c_str(), nullptr, L"", buffer.data(), kBuffer);
          memory.emplace_back(buffer.data(), count);
          break;
        }
        case Call::Names: {
          DWORD count = GetPrivateProfileSectionNamesW(buffer.data(), kBuffer, kPlatformFile);
          platform.emplace_back(buffer.data(), count);
          buffer.assign(kBuffer, L'\0');
          count = held.ReadSectionNames(buffer.data(), kBuffer);
          memory.emplace_back(buffer.data(), count);
          break;
        }
        case Call::Write:
          platform.push_back(std::to_wstring(
              WritePrivateProfileStringW(call.section.c_str(), Pointer(call.key), Pointer(call.value), kPlatformFile)));
          memory.push_back(
              std::to_wstring(held.WriteString(call.section.c_str(), Pointer(call.key), Pointer(call.value))));
          break;
        case Call::WriteSection:
          platform.push_back(
              std::to_wstring(WritePrivateProfileSectionW(call.section.c_str(), entries.c_str(), kPlatformFile)));
          memory.push_back(std::to_wstring(held.WriteSection(call.section.c_str(), entries.c_str())));
          break;
      }
    }
    EXPECT_EQ(held.Save(), ERROR_SUCCESS);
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
       {{Call::WriteSection, L"A", std::nullopt, std::nullopt},
        {Call::WriteSection, L"B ", std::nullopt, std::nullopt},
        {Call::FirstEntry, L"B", std::nullopt, std::nullopt},
        {Call::WriteSection, L"A", std::nullopt, L"k=1"},
        {Call::FirstEntry, L"A", std::nullopt, std::nullopt}}},
      // Text the 8-bit file cannot hold reads back as its look-alikes, also after the first write.
      {"AnsiFileLosingText",
       "[S]\r\nk=1\r\n",
       {{Call::Write, L"S", L"a", L"\u0100"},
        {Call::Read, L"S", L"a", L""},
        {Call::Write, L"S", L"b", L"\u0141\u4E2D"},
        {Call::Read, L"S", L"b", L""},
        {Call::Write, L"S\u0100", L"c", L"1"},
        {Call::Names, L"", std::nullopt, std::nullopt},
        {Call::WriteSection, L"T", std::nullopt, L"d=\u0101"},
        {Call::FirstEntry, L"T", std::nullopt, std::nullopt}}},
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
          calls.push_back({Call::Keys, pick(names), std::nullopt, std::nullopt});
          break;
        case 6:
          calls.push_back({Call::Names, L"", std::nullopt, std::nullopt});
          break;
        case 4:
          calls.push_back({Call::WriteSection, pick(names), std::nullopt, pick(names) + L"=" + pick(values)});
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

TEST_F(ProfileFileTest, AFileThePlatformWouldNotWriteIsLeftAsItIs) {
  WriteBytes(L"C:\\ini\\ro.ini", "[S]\r\nk=1\r\n");
  fs::permissions(Host(L"C:\\ini\\ro.ini"), fs::perms::owner_write, fs::perm_options::remove);
  fsutil::ProfileFile readOnly(L"C:\\ini\\ro.ini");
  wchar_t buffer[16];
  EXPECT_EQ(readOnly.ReadString(L"S", L"k", nullptr, buffer, 16), 1u);
  EXPECT_STREQ(buffer, L"1");
  EXPECT_FALSE(readOnly.WriteString(L"S", L"k", L"2"));
  EXPECT_EQ(readOnly.WriteError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(readOnly.Pending());
  EXPECT_EQ(ReadBytes(L"C:\\ini\\ro.ini"), "[S]\r\nk=1\r\n");

  fsutil::ProfileFile noFolder(L"C:\\none\\x.ini");
  EXPECT_EQ(noFolder.ReadString(L"S", L"k", L"'d'", buffer, 16), 3u);
  EXPECT_STREQ(buffer, L"'d'");
  EXPECT_FALSE(noFolder.WriteString(L"S", L"k", L"2"));
  EXPECT_EQ(noFolder.WriteError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(noFolder.Save(), ERROR_SUCCESS);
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
      fsutil::ProfileFile held(file);
      for (int key = 0; key < 30000; ++key) {
        held.WriteString((L"Section" + std::to_wstring(key / 10)).c_str(), (L"Key" + std::to_wstring(key % 10)).c_str(),
                         L"a value long enough to take its time");
      }
      auto start = std::chrono::steady_clock::now();
      char go = 1;
      if (::write(ready[1], &go, 1) != 1) ::_exit(2);
      DWORD saved = held.Save();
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
