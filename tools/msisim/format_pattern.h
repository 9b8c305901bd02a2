// The printf-style formats the library writes its log lines with, matched against the lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace msisim {

// A format such as "  => Copied %s to %s." compiled once: literal text, `%s` (any text) and the
// number conversions (`%u`, `%d`, `%02d`, `%llu`, ...: one or more decimal digits).
class FormatPattern {
 public:
  explicit FormatPattern(std::string_view format);

  // The values in the line, in order, when the whole line is one the format writes; a `%s` takes
  // the shortest text that lets the rest match, the last one everything left. A line that would
  // take more than a few thousand tries to place its values (a hostile one: thousands of the
  // texts between them) does not match.
  bool Match(std::string_view line, std::vector<std::string_view>& values) const;

  // The text before the first value: a line that does not start with it never matches.
  std::string_view Prefix() const { return prefix_; }
  // How many characters of the format are literal: the more, the more specific the format.
  std::size_t LiteralSize() const { return literalSize_; }

 private:
  struct Token {
    enum class Kind { kLiteral, kText, kNumber } kind;
    std::string literal;
  };
  bool MatchFrom(std::size_t token, std::string_view rest, std::vector<std::string_view>& values,
                 std::size_t& budget) const;

  std::vector<Token> tokens_;
  std::string prefix_;
  std::size_t literalSize_ = 0;
};

}  // namespace msisim
