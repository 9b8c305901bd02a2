/*
 * Turns a byte stream into UTF-8 lines. Sniff runs once on the first Next: it reads up to 4096
 * bytes, picks the encoding from a byte-order mark or from where the zero bytes fall, and may
 * refuse the input as binary. Next then looks for each line end with FindLineEnd in a buffer that
 * Fill grows by 1 MiB reads, has Decode convert the line's units, and moves start_ past them. A
 * line whose end is not in sight is cut, and SkipCutLine passes over the rest of it. Counts of
 * zeros, lone surrogates, cut lines and a cut end feed Notes once reading is done.
 */
#include "log_line_source.h"

#include <algorithm>
#include <array>

#include "text/unicode.h"

namespace msisim {

namespace {

constexpr std::size_t kChunk = 1 << 20;
// How much of the start tells the encoding, and whether the input is text at all.
constexpr std::size_t kSniffed = 4096;

// Windows-1252, the ANSI code page of the systems the logs come from, at 0x80-0x9F; the rest of
// its upper half is Latin-1. Unassigned bytes become U+FFFD.
constexpr std::array<char16_t, 32> kWindows1252High{
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

// True when the bytes are well-formed UTF-8: each lead byte gives the number of continuation
// bytes, and the decoded value must not be overlong, a surrogate or above U+10FFFF. Example: C3 A9
// has extra 1 and code 0x03, then (0x03 << 6) | 0x29 = 0xE9, which is at least 0x80, so it passes.
bool IsUtf8(const unsigned char* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size;) {
    unsigned char lead = bytes[i];
    // Leads 0x80-0xC1 (continuation bytes and overlong two-byte starts) and 0xF5 upward map to 4,
    // which is rejected.
    std::size_t extra = lead < 0x80                    ? 0
                        : lead >= 0xC2 && lead <= 0xDF ? 1
                        : (lead & 0xF0) == 0xE0        ? 2
                        : lead >= 0xF0 && lead <= 0xF4 ? 3
                                                       : 4;
    // A multi-byte sequence whose last byte would lie at or past size fails.
    if (extra == 4 || i + extra >= size + (extra == 0 ? 1 : 0)) return false;
    char32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
    for (std::size_t k = 1; k <= extra; ++k) {
      if ((bytes[i + k] & 0xC0) != 0x80) return false;
      code = (code << 6) | (bytes[i + k] & 0x3F);
    }
    constexpr std::array<char32_t, 4> kSmallest{0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[extra] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return false;
    i += extra + 1;
  }
  return true;
}

// Tab, CR, LF and form feed count as text, while every other C0 code below 0x20 counts toward
// calling the input binary.
bool IsControl(char32_t c) { return c < 0x20 && c != '\t' && c != '\r' && c != '\n' && c != '\f'; }

std::string Plural(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

// kAnsi, and any value outside the enum, fall through to the 8-bit name.
const char* LogEncodingName(LogEncoding encoding) {
  switch (encoding) {
    case LogEncoding::kUtf16Le:
      return "UTF-16LE";
    case LogEncoding::kUtf16Be:
      return "UTF-16BE";
    case LogEncoding::kUtf8:
      return "UTF-8";
    case LogEncoding::kAnsi:
      break;
  }
  return "8-bit (ANSI)";
}

LogLineSource::LogLineSource(std::istream& in) : in_(in) {}

std::size_t LogLineSource::UnitSize() const {
  return encoding_ == LogEncoding::kUtf16Le || encoding_ == LogEncoding::kUtf16Be ? 2 : 1;
}

// Appends up to kChunk bytes. Once a read yields nothing, ended_ stops every later call from
// reading again. Consumed bytes are dropped only when they make up at least half the buffer, so
// each erase moves no more bytes than it frees.
bool LogLineSource::Fill() {
  if (ended_) return false;
  if (start_ > 0 && start_ >= buffer_.size() / 2) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  std::size_t had = buffer_.size();
  buffer_.resize(had + kChunk);
  in_.read(buffer_.data() + had, static_cast<std::streamsize>(kChunk));
  auto got = static_cast<std::size_t>(in_.gcount());
  buffer_.resize(had + got);
  bytesRead_ += got;
  if (got == 0) ended_ = true;
  return got > 0;
}

// The encoding from a byte-order mark, else from where the zero bytes of the start lie; an input
// whose start is mostly control characters is no log.
void LogLineSource::Sniff() {
  sniffed_ = true;
  while (buffer_.size() < kSniffed && Fill()) {
  }
  std::string_view head(buffer_.data(), std::min(buffer_.size(), kSniffed));
  if (head.substr(0, 2) == "\xFF\xFE") {
    encoding_ = LogEncoding::kUtf16Le;
    start_ = 2;
  } else if (head.substr(0, 2) == "\xFE\xFF") {
    encoding_ = LogEncoding::kUtf16Be;
    start_ = 2;
  } else if (head.substr(0, 3) == "\xEF\xBB\xBF") {
    encoding_ = LogEncoding::kUtf8;
    start_ = 3;
  } else {
    std::array<std::size_t, 2> zeros{};
    // UTF-16 text that is mostly ASCII has a zero in every other byte: at odd offsets for
    // little-endian, at even offsets for big-endian.
    for (std::size_t i = 0; i < head.size(); ++i) zeros[i % 2] += head[i] == '\0' ? 1 : 0;
    // Little-endian needs more than a quarter of the head's bytes to be zeros at odd offsets, with
    // at most an eighth as many at even offsets; for a 4096-byte head that means over 1024 odd
    // zeros. With neither pattern the encoding stays kAnsi.
    if (zeros[1] > head.size() / 4 && zeros[0] <= zeros[1] / 8) encoding_ = LogEncoding::kUtf16Le;
    if (zeros[0] > head.size() / 4 && zeros[1] <= zeros[0] / 8) encoding_ = LogEncoding::kUtf16Be;
    withoutMark_ = encoding_ != LogEncoding::kAnsi;
  }
  // Zeros are judged apart: a crash can leave a text file's end, even most of a small one, zeros.
  std::size_t units = 0;
  std::size_t controls = 0;
  // Units are read in the sniffed encoding from just past any mark, and a trailing half unit is
  // left out.
  for (std::size_t at = start_; at + UnitSize() <= head.size(); at += UnitSize()) {
    char16_t unit = UnitAt(at);
    if (unit == 0) continue;
    ++units;
    controls += IsControl(unit) || unit == 0x7F || unit == 0xFFFF || unit == 0xFFFE ? 1 : 0;
  }
  // An empty input, or one holding only a mark, gets no refusal here, because the head holds
  // nothing past start_.
  if (units == 0 && head.size() > start_) {
    refusal_ = "nothing but zeros: the file was never written, or a crash left it blank";
  } else if (controls * 16 > units) {
    refusal_ = "binary data, not a log: " + Plural(controls, "control character", "control characters") +
               " in its first " + Plural(units, "character", "characters") +
               ", in no text encoding a log is written in";
  }
}

// For the 8-bit encodings the unit is the byte itself. For UTF-16, callers must keep at + 1 inside
// the buffer.
char16_t LogLineSource::UnitAt(std::size_t at) const {
  auto byte = [this](std::size_t i) { return static_cast<char16_t>(static_cast<unsigned char>(buffer_[i])); };
  switch (encoding_) {
    case LogEncoding::kUtf16Le:
      return static_cast<char16_t>(byte(at) | (byte(at + 1) << 8));
    case LogEncoding::kUtf16Be:
      return static_cast<char16_t>((byte(at) << 8) | byte(at + 1));
    case LogEncoding::kUtf8:
    case LogEncoding::kAnsi:
      break;
  }
  return byte(at);
}

// The offset just past the next line feed, or npos when the buffer holds none.
std::size_t LogLineSource::FindLineEnd() const {
  const std::size_t unit = UnitSize();
  // In UTF-16BE the 0x0A byte of a line feed is the second byte of its unit, so the search is
  // offset by one.
  const std::size_t low = encoding_ == LogEncoding::kUtf16Be ? 1 : 0;
  for (std::size_t at = start_ + low; at < buffer_.size();) {
    std::size_t offset = buffer_.find('\n', at);
    if (offset == std::string::npos) return std::string::npos;
    std::size_t unitStart = offset - low;
    // A 0x0A byte counts only if its unit is aligned to start_ and is itself U+000A. In UTF-16LE
    // the character U+010A is 0A 01: its 0x0A sits at an aligned offset, but UnitAt gives 0x010A,
    // so the search goes on past it.
    if ((unitStart - start_) % unit == 0 && unitStart + unit <= buffer_.size() && UnitAt(unitStart) == u'\n') {
      return unitStart + unit;
    }
    at = offset + 1;
  }
  return std::string::npos;
}

// end excludes the line feed. A CR left at the end of the decoded line is dropped, so CRLF and LF
// lines read alike.
void LogLineSource::Decode(std::size_t begin, std::size_t end, std::string& line) {
  line.clear();
  if (UnitSize() == 2) {
    DecodeUtf16(begin, end, line);
  } else {
    Decode8Bit(begin, end, line);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
}

void LogLineSource::DecodeUtf16(std::size_t begin, std::size_t end, std::string& line) {
  line.reserve((end - begin) / 2);
  for (std::size_t at = begin; at + 1 < end; at += 2) {
    char32_t c = UnitAt(at);
    if (c == 0) {
      ++zeros_;
      continue;
    }
    // A high surrogate followed, inside the line, by a low one makes one code point: D83D DE00
    // gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
    if (c >= 0xD800 && c <= 0xDBFF && at + 3 < end) {
      char32_t next = UnitAt(at + 2);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        unicode::AppendUtf8(line, 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00));
        at += 2;
        continue;
      }
    }
    // Any surrogate left unpaired is counted and shown as U+FFFD.
    if (c >= 0xD800 && c <= 0xDFFF) {
      ++badCharacters_;
      c = 0xFFFD;
    }
    unicode::AppendUtf8(line, c);
  }
}

void LogLineSource::Decode8Bit(std::size_t begin, std::size_t end, std::string& line) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(buffer_.data() + begin);
  std::size_t size = end - begin;
  std::size_t zeros = static_cast<std::size_t>(std::count(bytes, bytes + size, 0));
  zeros_ += zeros;
  // The choice is made per line. A line with no zeros that is valid UTF-8 is copied as it is; any
  // other line is read byte by byte as Windows-1252, with its zeros dropped, even in a file that
  // opened with a UTF-8 mark.
  if (zeros == 0 && IsUtf8(bytes, size)) {
    line.assign(reinterpret_cast<const char*>(bytes), size);
    return;
  }
  line.reserve(size);
  for (std::size_t i = 0; i < size; ++i) {
    unsigned char b = bytes[i];
    if (b == 0) continue;
    unicode::AppendUtf8(line, b >= 0x80 && b < 0xA0 ? kWindows1252High[b - 0x80] : b);
  }
}

// Passes over the rest of a line that was cut; false while its end is not in the buffer.
bool LogLineSource::SkipCutLine() {
  std::size_t end = FindLineEnd();
  if (end == std::string::npos) {
    // With no line end in the buffer, everything is skipped except a trailing partial UTF-16 unit,
    // which stays so that later units keep their alignment: five bytes left keep one.
    start_ = buffer_.size() - (buffer_.size() - start_) % UnitSize();
    return false;
  }
  start_ = end;
  skipping_ = false;
  return true;
}

// Works in order: finish skipping a cut line, return a whole line, cut a line once kLongestLine
// units sit in the buffer with no end, read more, and only at the stream's end hand out the
// unterminated rest. A line whose end is already in the buffer is returned whole, even past
// kLongestLine.
bool LogLineSource::Next(std::string& line) {
  if (!sniffed_) Sniff();
  // A refused input yields no line on any call.
  if (!refusal_.empty()) return false;
  const std::size_t unit = UnitSize();
  while (true) {
    if (skipping_ && !SkipCutLine()) {
      if (!Fill()) return false;
      continue;
    }
    std::size_t end = FindLineEnd();
    if (end != std::string::npos) {
      Decode(start_, end - unit, line);
      start_ = end;
      ++lineNumber_;
      return true;
    }
    if (buffer_.size() - start_ >= kLongestLine * unit) {
      Decode(start_, start_ + kLongestLine * unit, line);
      start_ += kLongestLine * unit;
      skipping_ = true;
      ++cutLines_;
      ++lineNumber_;
      return true;
    }
    if (Fill()) continue;
    // Nothing is left past the last line end, so the input ended on a line end.
    if (start_ >= buffer_.size()) return false;
    // A trailing odd byte of UTF-16 is dropped and marks the end as cut in the middle of a
    // character.
    std::size_t whole = (buffer_.size() - start_) / unit * unit;
    oddEnd_ = whole != buffer_.size() - start_;
    Decode(start_, start_ + whole, line);
    start_ = buffer_.size();
    lastLineOpen_ = true;
    ++lineNumber_;
    return true;
  }
}

// An end cut mid-character takes precedence over an open last line, so at most one of those two
// notes appears.
std::vector<std::string> LogLineSource::Notes() const {
  std::vector<std::string> notes;
  if (withoutMark_) notes.push_back(std::string(LogEncodingName(encoding_)) + " without a byte-order mark");
  if (encoding_ == LogEncoding::kUtf16Be)
    notes.emplace_back("UTF-16 big-endian, which neither the library nor an installer writes");
  if (oddEnd_) {
    notes.emplace_back("it ends in the middle of a character: the file was cut short");
  } else if (lastLineOpen_) {
    notes.emplace_back("its last line has no line end: the file was cut short, or was still being written");
  }
  if (zeros_ > 0) {
    notes.push_back(Plural(zeros_, "zero character was", "zero characters were") +
                    " passed over (a file a crash cut short is often filled with zeros)");
  }
  if (badCharacters_ > 0)
    notes.push_back(Plural(badCharacters_, "lone surrogate", "lone surrogates") + " shown as U+FFFD");
  if (cutLines_ > 0) {
    notes.push_back(Plural(cutLines_, "line was", "lines were") + " longer than " + std::to_string(kLongestLine) +
                    " characters and cut there");
  }
  return notes;
}

}  // namespace msisim
