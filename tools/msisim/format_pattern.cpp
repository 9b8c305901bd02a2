/*
 * Compiles a printf-style format once into literal, text and number tokens and matches log lines
 * against them. Match first rejects lines that lack the prefix. MatchFrom then walks the tokens
 * recursively, backtracking over where each text value ends, with one budget shared by the whole
 * attempt.
 */
#include "format_pattern.h"

namespace msisim {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Tries of a value's end per line: the library's lines take a handful.
constexpr std::size_t kMatchBudget = 4096;

// The length of a conversion at the start of `format` ("%s", "%u", "%02d", "%llu", ...), or 0 when
// none.
std::size_t ConversionLength(std::string_view format) {
  if (format.size() < 2 || format[0] != '%') return 0;
  std::size_t at = 1;
  while (at < format.size() && IsDigit(format[at])) ++at;
  while (at < format.size() && (format[at] == 'l' || format[at] == 'h' || format[at] == 'z')) ++at;
  // "%02d" skips digits to index 3 and returns 4, as does "%llu". "%x" or "%%" returns 0, and its
  // characters stay literal text.
  if (at < format.size() && (format[at] == 's' || format[at] == 'u' || format[at] == 'd')) return at + 1;
  return 0;
}

}  // namespace

FormatPattern::FormatPattern(std::string_view format) {
  std::string literal;
  auto flush = [&] {
    if (literal.empty()) return;
    literalSize_ += literal.size();
    tokens_.push_back({Token::Kind::kLiteral, std::move(literal)});
    literal.clear();
  };
  while (!format.empty()) {
    std::size_t length = ConversionLength(format);
    if (length == 0) {
      literal.push_back(format.front());
      format.remove_prefix(1);
      continue;
    }
    if (tokens_.empty()) prefix_ = literal;
    flush();
    tokens_.push_back({format[length - 1] == 's' ? Token::Kind::kText : Token::Kind::kNumber, {}});
    format.remove_prefix(length);
  }
  // A format without conversions uses its whole text as the prefix; one that starts with a
  // conversion has an empty prefix.
  if (tokens_.empty()) prefix_ = literal;
  flush();
}

bool FormatPattern::Match(std::string_view line, std::vector<std::string_view>& values) const {
  values.clear();
  if (line.substr(0, prefix_.size()) != prefix_) return false;
  // Each line gets a fresh budget, shared by every branch of its search.
  std::size_t budget = kMatchBudget;
  return MatchFrom(0, line, values, budget);
}

bool FormatPattern::MatchFrom(std::size_t token, std::string_view rest, std::vector<std::string_view>& values,
                              std::size_t& budget) const {
  // A match must use up the whole line.
  if (token == tokens_.size()) return rest.empty();
  const Token& current = tokens_[token];
  switch (current.kind) {
    case Token::Kind::kLiteral:
      return rest.substr(0, current.literal.size()) == current.literal &&
             MatchFrom(token + 1, rest.substr(current.literal.size()), values, budget);
    case Token::Kind::kNumber: {
      std::size_t digits = 0;
      while (digits < rest.size() && IsDigit(rest[digits])) ++digits;
      if (digits == 0) return false;
      values.push_back(rest.substr(0, digits));
      if (MatchFrom(token + 1, rest.substr(digits), values, budget)) return true;
      values.pop_back();
      return false;
    }
    case Token::Kind::kText:
      break;
  }
  if (token + 1 == tokens_.size()) {
    // A %s at the end takes all that is left, even nothing.
    values.push_back(rest);
    return true;
  }
  // Two values side by side cannot be told apart; the formats put text between them.
  const std::string& next = tokens_[token + 1].literal;
  if (tokens_[token + 1].kind != Token::Kind::kLiteral) return false;
  // Ends are tried shortest first, at each occurrence of the next literal: "Copied %s to %s." on
  // "Copied a to b to c." gives "a", then "b to c". Each try spends one unit of budget.
  for (std::size_t at = rest.find(next); at != std::string_view::npos; at = rest.find(next, at + 1)) {
    if (budget == 0) return false;
    --budget;
    values.push_back(rest.substr(0, at));
    if (MatchFrom(token + 1, rest.substr(at), values, budget)) return true;
    values.pop_back();
  }
  return false;
}

}  // namespace msisim
