/*
 * Reads the peer JSON-lines case files, turns one recorded profile call into arguments and
 * prepared buffers, checks a call's outcome against Windows' recorded result, and tallies
 * agreement per test. A replaying test takes its cases from InScopeCases and builds a ProfileCall
 * for each call. It hands that ProfileCall's buffers to the call under test, then passes the same
 * object to CompareResult, which reads those buffers back. Tally::Add takes each case's
 * differences. Report, run once after every Add, prints the counts and raises the failures,
 * checking the known ids given to the constructor against those Add actually saw.
 */
#include "peer_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "test_machine.h"
#include "text/unicode.h"

namespace peer_testing {

using nlohmann::json;

using testing_support::BytesOfHex;
using testing_support::HexOf;

namespace {

// Case files hold UTF-8 text, while the W calls take wide strings.
std::wstring Wide(const json& text) { return unicode::FromUtf8(text.get<std::string>()); }
// Renders text as a JSON string literal, so a difference shows quotes and escapes: an embedded
// newline appears as \n and an empty text as "".
std::string Quoted(std::wstring_view text) { return json(unicode::ToUtf8(text)).dump(); }

// An absent field and an explicit null both give nullopt, which callers turn into a null pointer;
// an empty string stays an empty, non-null text.
std::optional<std::wstring> OptionalWide(const json& call, const char* field) {
  if (!call.contains(field) || call[field].is_null()) return std::nullopt;
  return Wide(call[field]);
}

}  // namespace

// Each buffer gets size + 64 cells, so writes past the asked size land in cells a result can still
// check. A missing "size" gives 0 and buffers of 64. The text cells take "fill" (0 when absent),
// and nullBuffer is set only when "buffer" is "null".
ProfileCall::ProfileCall(const json& call)
    : name(call["call"].get<std::string>()),
      section(OptionalWide(call, "section")),
      key(OptionalWide(call, "key")),
      value(OptionalWide(call, "value")),
      size(call.contains("size") ? call["size"].get<std::uint32_t>() : 0),
      buffer(size + 64, static_cast<wchar_t>(call.value("fill", 0))),
      nullBuffer(call.value("buffer", std::string("buffer")) == "null"),
      structBytes(size + 64, '\0') {
  // A numeric default is the integer call's default and leaves fallback empty; any other default
  // is a text default and leaves number at 0.
  if (call.contains("default") && call["default"].is_number()) {
    number = call["default"].get<int>();
  } else {
    fallback = OptionalWide(call, "default");
  }
  // ["a=1","b=2"] becomes "a=1\0b=2\0\0" inside the wstring itself, so entries.c_str() shows a
  // double-NUL-closed list.
  if (call.contains("entries")) {
    for (const json& entry : call["entries"]) entries += Wide(entry) + L'\0';
    entries += L'\0';
  }
  if (call.contains("data_hex") && !call["data_hex"].is_null()) data = BytesOfHex(call["data_hex"]);
  // The prefill is copied with its terminating NUL, so before the call the buffer reads as the
  // prefill.
  if (auto prefill = OptionalWide(call, "prefill"))
    std::copy(prefill->c_str(), prefill->c_str() + prefill->size() + 1, buffer.begin());
}

// Only the expectations the recorded result names are checked; every absent key is skipped, and
// each mismatch becomes one "field: Windows X, got Y" line.
std::vector<std::string> CompareResult(const json& result, long long ret, std::optional<std::uint32_t> error,
                                       const ProfileCall& call) {
  std::vector<std::string> differences;
  auto expect = [&](const std::string& field, const std::string& wanted, const std::string& got) {
    if (wanted != got) differences.push_back(field + ": Windows " + wanted + ", got " + got);
  };
  if (result.contains("ret")) expect("ret", std::to_string(result["ret"].get<long long>()), std::to_string(ret));
  // The recorded value is dumped and compared with "true" or "false", so it must be a JSON boolean
  // to agree.
  if (result.contains("ret_nonzero")) expect("ret nonzero", result["ret_nonzero"].dump(), ret != 0 ? "true" : "false");
  // The error may be one code or an array of accepted codes; the whole check is skipped when the
  // caller passes no error.
  if (result.contains("lasterror") && error) {
    json allowed = result["lasterror"].is_array() ? result["lasterror"] : json::array({result["lasterror"]});
    bool any = false;
    for (const json& one : allowed) any |= one.get<std::uint32_t>() == *error;
    if (!any) expect("last error", allowed.dump(), std::to_string(*error));
  }
  const std::vector<wchar_t>& buffer = call.buffer;
  // The text is read up to the buffer's first NUL.
  if (result.contains("text")) expect("text", Quoted(Wide(result["text"])), Quoted(std::wstring(buffer.data())));
  if (result.contains("list")) {
    json list = json::array();
    // The walk stops at the first empty string: "a\0b\0\0" gives ["a","b"], and a buffer starting
    // with NUL gives [].
    for (const wchar_t* entry = buffer.data(); *entry != L'\0'; entry += std::wcslen(entry) + 1)
      list.push_back(unicode::ToUtf8(entry));
    expect("list", result["list"].dump(), list.dump());
  }
  if (result.contains("raw_prefix")) {
    std::wstring wanted = Wide(result["raw_prefix"]);
    // Compares exactly wanted.size() cells, NULs included, so it can see what lies after the first
    // terminator.
    expect("raw prefix", Quoted(wanted), Quoted(std::wstring_view(buffer.data(), wanted.size())));
  }
  if (result.contains("cells")) {
    for (const auto& [index, value] : result["cells"].items()) {
      // Keys are cell indices as strings. A string value accepts any nonzero cell, and a number
      // must match exactly: {"70":0} needs cell 70 still zero.
      wchar_t cell = buffer[std::stoul(index)];
      bool agrees = value.is_string() ? cell != 0 : cell == value.get<int>();
      if (!agrees) expect("cell " + index, value.dump(), std::to_string(static_cast<int>(cell)));
    }
  }
  if (result.contains("hex")) {
    std::string wanted = result["hex"];
    // The hex holds two digits per byte, so "0a0b" compares the first 2 bytes of structBytes.
    expect("bytes", wanted, HexOf(call.structBytes.substr(0, wanted.size() / 2)));
  }
  return differences;
}

std::vector<json> InScopeCases(const std::string& fileName) {
  std::ifstream in(std::filesystem::path(PEER_WINE_DIR) / fileName);
  // A failed open records a nonfatal failure and yields no cases, which Report's EXPECT_GT on the
  // total flags again.
  EXPECT_TRUE(in) << "cannot read " << fileName << " in " << PEER_WINE_DIR;
  std::vector<json> cases;
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    json peerCase = json::parse(line);
    // Only cases whose scope is "in" are kept; blank lines are skipped, and a malformed line
    // throws from json::parse.
    if (peerCase["scope"].get<std::string>() == "in") cases.push_back(std::move(peerCase));
  }
  return cases;
}

void Tally::Add(const json& peerCase, const std::vector<std::string>& differences) {
  std::string id = peerCase["id"].get<std::string>();
  bool todo = peerCase["todo_wine"].get<bool>();
  bool agrees = differences.empty();
  ++total_;
  agreeing_ += agrees;
  todoTotal_ += todo;
  todoAgreeing_ += todo && agrees;
  // Two records may share an id (the same line asserted twice); a known difference covers both.
  bool known = known_.contains(id);
  // A known case's differences are never reported; agreeing now is the failure instead. knownSeen_
  // holds each id once.
  if (known) {
    if (agrees) failures_.push_back(id + " agrees now: take it off the known differences");
    if (std::find(knownSeen_.begin(), knownSeen_.end(), id) == knownSeen_.end()) knownSeen_.push_back(id);
    return;
  }
  // Each difference of an unknown case becomes its own failure, prefixed by the case id.
  for (const std::string& difference : differences) failures_.push_back(id + ": " + difference);
}

void Tally::Report() const {
  std::cout << what_ << ": " << agreeing_ << " of " << total_ << " cases agree with Windows (" << todoAgreeing_
            << " of the " << todoTotal_ << " where Wine differs from Windows)\n";
  // A known id Add never saw fails, so a stale entry in the known list cannot linger.
  for (const auto& [id, reason] : known_) {
    bool seen = std::find(knownSeen_.begin(), knownSeen_.end(), id) != knownSeen_.end();
    if (seen) std::cout << "  known difference " << id << ": " << reason << "\n";
    if (!seen) ADD_FAILURE() << what_ << ": known difference " << id << " is no longer a case";
  }
  for (const std::string& failure : failures_) ADD_FAILURE() << what_ << " " << failure;
  // A tally with no cases fails, so an empty or unreadable case file cannot pass silently.
  EXPECT_GT(total_, 0);
}

}  // namespace peer_testing
