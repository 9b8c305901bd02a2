// One left-to-right pass over the text with a stack of open brackets and braces. Every opening
// character is written to the output at once and each frame remembers where its content starts,
// so a frame that is never closed is already in place as written, and a closed one is replaced by
// its expansion. Nothing recurses except the formatting of a field's value, one level deep.
#include "msi/format.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "msi/format_reference.h"

namespace standin {

namespace {

struct Frame {
  enum class Kind { Text, Bracket, Group };
  Kind kind = Kind::Text;
  std::size_t start = 0;  // first character of the content, just after the opening character
  bool derived = false;   // the content holds an expansion
  // Groups only.
  long depth = 0;               // braces open in the text up to and including this one's
  bool hasReference = false;    // a property or field reference expanded inside
  bool emptyReference = false;  // one of those references gave nothing
  bool hasGroups = false;       // holds groups of its own
};

// The installer leaves a text with more opening than closing brackets as it is; an opening bracket
// right after a backslash does not count, and an escape "[\\c...]" counts as one pair whatever it
// holds up to its first closing bracket.
bool HasUnclosedBrackets(std::wstring_view text) {
  long balance = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    bool escape = text[i] == L'[' && i + 2 < text.size() && text[i + 1] == L'\\' && text[i + 2] != L']';
    std::size_t close = escape ? text.find(L']', i + 3) : std::wstring_view::npos;
    if (close != std::wstring_view::npos) {
      i = close;
      continue;
    }
    if (text[i] == L'[' && (i == 0 || text[i - 1] != L'\\')) ++balance;
    if (text[i] == L']') --balance;
  }
  return balance > 0;
}

class FormatRun {
 public:
  FormatRun(const Record& record, const Session& session, bool followFields)
      : record_(record), session_(session), followFields_(followFields) {}

  std::wstring Run(std::wstring_view text) {
    if (HasUnclosedBrackets(text)) return std::wstring(text);
    frames_.assign(1, Frame{});
    out_.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
      switch (text[i]) {
        case L'[':
          i = OpenBracket(text, i);
          break;
        case L'{':
          ++braceDepth_;
          Open(L'{', Frame::Kind::Group);
          break;
        case L']':
          CloseBracket();
          break;
        case L'}':
          --braceDepth_;
          CloseGroup();
          break;
        case L'\\':
          i = Backslash(text, i);
          break;
        default: {
          // Plain text up to the next character that means something is copied whole.
          auto special = [](wchar_t c) { return c == L'[' || c == L']' || c == L'{' || c == L'}' || c == L'\\'; };
          auto next = std::find_if(text.begin() + static_cast<std::ptrdiff_t>(i), text.end(), special);
          out_.append(text.begin() + static_cast<std::ptrdiff_t>(i), next);
          i = static_cast<std::size_t>(next - text.begin()) - 1;
        }
      }
    }
    while (frames_.size() > 1) Abandon();
    return std::move(out_);
  }

 private:
  void Open(wchar_t opener, Frame::Kind kind) {
    out_ += opener;
    Frame frame;
    frame.kind = kind;
    frame.start = out_.size();
    frame.depth = braceDepth_;
    frames_.push_back(frame);
    ++open_[static_cast<int>(kind)];
  }

  // [\c...] is the character c; the rest up to the first closing bracket is dropped, brackets and
  // braces included. Returns the position of the last character used.
  std::size_t OpenBracket(std::wstring_view text, std::size_t open) {
    std::size_t close = NextClose(text, open + 3);
    bool escape = open + 2 < text.size() && text[open + 1] == L'\\' && text[open + 2] != L']';
    if (!escape || close == std::wstring_view::npos) {
      Open(L'[', Frame::Kind::Bracket);
      return open;
    }
    out_ += text[open + 2];
    frames_.back().derived = true;
    return close;
  }

  // The first closing bracket at or after from; the searches move forward only, so all of them
  // together take one pass over the text.
  std::size_t NextClose(std::wstring_view text, std::size_t from) {
    if (from < searchedFrom_ || (nextClose_ != std::wstring_view::npos && nextClose_ < from)) {
      nextClose_ = text.find(L']', from);
      searchedFrom_ = from;
    }
    return nextClose_;
  }

  // Inside brackets, a backslash right after a closing bracket or a brace starts plain text that
  // runs up to the next closing bracket. Returns the position of the last character used.
  std::size_t Backslash(std::wstring_view text, std::size_t at) {
    bool afterStructure = at > 0 && std::wstring_view(L"]{}").find(text[at - 1]) != std::wstring_view::npos;
    if (open_[static_cast<int>(Frame::Kind::Bracket)] == 0 || !afterStructure) {
      out_ += L'\\';
      return at;
    }
    std::size_t close = NextClose(text, at + 1);
    std::size_t end = close == std::wstring_view::npos ? text.size() : close;
    out_.append(text.substr(at, end - at));
    return end - 1;
  }

  // An unclosed frame stays as written; what it held counts for the frame around it.
  void Abandon() {
    Frame frame = frames_.back();
    --open_[static_cast<int>(frame.kind)];
    frames_.pop_back();
    Frame& parent = frames_.back();
    parent.derived |= frame.derived;
    parent.hasReference |= frame.hasReference;
    parent.emptyReference |= frame.emptyReference;
  }

  // Closes the innermost frame of the kind; frames of the other kind opened after it stay as
  // written. False when no such frame is open.
  bool PopInnermost(Frame::Kind kind, Frame& frame) {
    if (open_[static_cast<int>(kind)] == 0) return false;
    while (frames_.back().kind != kind) Abandon();
    frame = frames_.back();
    --open_[static_cast<int>(kind)];
    frames_.pop_back();
    return true;
  }

  void CloseBracket() {
    Frame frame;
    if (!PopInnermost(Frame::Kind::Bracket, frame)) {
      out_ += L']';
      return;
    }
    std::wstring name = out_.substr(frame.start);
    out_.resize(frame.start - 1);
    Expansion expansion = ExpandReference(name, ReferenceContext{record_, &session_, !frame.derived, followFields_});
    if (expansion.role == Expansion::Role::Field && !expansion.value.empty()) {
      // A field's value is formatted in turn; it is taken as a string, up to a NUL from [~].
      expansion.value = FormatRun(record_, session_, false).Run(expansion.value);
      expansion.value.erase(std::find(expansion.value.begin(), expansion.value.end(), L'\0'), expansion.value.end());
    }
    out_ += expansion.value;

    Frame& parent = frames_.back();
    parent.derived = true;
    if (expansion.role != Expansion::Role::Text) {
      parent.hasReference = true;
      if (expansion.value.empty()) parent.emptyReference = true;
    }
  }

  void CloseGroup() {
    Frame frame;
    if (!PopInnermost(Frame::Kind::Group, frame)) {
      out_ += L'}';
      return;
    }
    Frame& parent = frames_.back();
    bool inGroup = parent.kind == Frame::Kind::Group;
    parent.derived |= frame.derived;
    std::size_t opener = frame.start - 1;

    // Once a group holds a group of its own, every further group inside it stays as written.
    if (frame.depth >= 2 && inGroup && parent.hasGroups) {
      out_ += L'}';
      return;
    }
    // An empty group goes, and so does one whose expansion is itself wrapped in braces ({{...}})
    // or that lost a reference without value; that loss takes the enclosing group away too,
    // unless the enclosing group holds another group.
    bool empty = out_.size() == frame.start;
    bool wrapped = !empty && out_[frame.start] == L'{' && out_.back() == L'}';
    if (empty || wrapped || (!frame.hasGroups && frame.emptyReference)) {
      out_.resize(opener);
      if (inGroup && frame.emptyReference) parent.emptyReference = true;
      return;
    }
    if (frame.depth >= 2) {
      // A group inside a group stays as written, with its references expanded.
      out_ += L'}';
      if (inGroup) parent.hasGroups = true;
      return;
    }
    // A group with a reference loses its braces, unless it holds groups or comes after more
    // closing than opening braces in the text.
    bool keepsBraces = frame.hasGroups || !frame.hasReference || frame.depth <= 0;
    if (keepsBraces) {
      out_ += L'}';
    } else {
      out_.erase(opener, 1);
    }
  }

  const Record& record_;
  const Session& session_;
  bool followFields_;
  std::wstring out_;
  std::vector<Frame> frames_;
  long braceDepth_ = 0;        // opening less closing braces so far, escapes aside
  int open_[3] = {};           // open frames of each kind
  std::size_t nextClose_ = 0;  // the first closing bracket at or after searchedFrom_
  std::size_t searchedFrom_ = std::wstring_view::npos;
};

// Without a session the installer takes a simpler path over the text, left to right:
// - "[...]" runs to its matching closing bracket and stands for a field when what it holds comes
//   to a number; anything else stays as written, brackets and all. A bracket that is never closed
//   leaves the rest of the text as written. Inside brackets, what comes before a brace stays as
//   written.
// - "{{" runs to the next "}}" and goes; without one, the rest of the text keeps its braces and
//   only its brackets are expanded.
// - "{" runs to the next "}"; the group goes when it is empty or a field in it is empty, loses its
//   braces when it holds fields, and stays as written when it holds a bracket left as written or
//   no field at all.
// Field values are taken as they are, not formatted again.
class SessionlessRun {
 public:
  explicit SessionlessRun(const Record& record) : record_(record) {}

  struct Piece {
    std::wstring text;
    bool hasField = false;    // a field with a value
    bool emptyField = false;  // a field without one
    bool hasLiteral = false;  // a bracket left as written
    void Take(const Piece& inner) {
      text += inner.text;
      hasField |= inner.hasField;
      emptyField |= inner.emptyField;
      hasLiteral |= inner.hasLiteral;
    }
  };

  Piece Run(std::wstring_view text, bool groups) const {
    Piece out;
    std::size_t i = 0;
    while (i < text.size()) {
      wchar_t c = text[i];
      if (c == L'[') {
        std::size_t close = MatchingBracket(text, i);
        if (close == std::wstring_view::npos) {
          out.text.append(text.substr(i));
          break;
        }
        Bracket(text.substr(i + 1, close - i - 1), groups, out);
        i = close + 1;
      } else if (c == L'{' && groups && i + 1 < text.size() && text[i + 1] == L'{') {
        std::size_t end = text.find(L"}}", i + 2);
        if (end == std::wstring_view::npos) {
          out.Take(Run(text.substr(i), false));
          break;
        }
        i = end + 2;
      } else if (c == L'{' && groups && text.find(L'}', i + 1) != std::wstring_view::npos) {
        std::size_t end = text.find(L'}', i + 1);
        Group(text.substr(i + 1, end - i - 1), out);
        i = end + 1;
      } else {
        out.text += c;
        ++i;
      }
    }
    return out;
  }

 private:
  static std::size_t MatchingBracket(std::wstring_view text, std::size_t open) {
    long depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
      if (text[i] == L'[') ++depth;
      if (text[i] == L']' && --depth == 0) return i;
    }
    return std::wstring_view::npos;
  }

  void Bracket(std::wstring_view content, bool groups, Piece& out) const {
    // Brackets nest by recursion; beyond any real text's depth they stay as written, so that no
    // text can exhaust the stack.
    if (depth_ >= kMaxNesting) {
      out.text += L'[' + std::wstring(content) + L']';
      out.hasLiteral = true;
      return;
    }
    ++depth_;
    struct Leave {
      int& depth;
      ~Leave() { --depth; }
    } leave{depth_};
    std::size_t brace = groups ? content.find(L'{') : std::wstring_view::npos;
    Piece name;
    if (brace == std::wstring_view::npos) {
      name = Run(content, groups);
    } else {
      name.text = content.substr(0, brace);
      name.Take(Run(content.substr(brace), true));
    }
    Expansion expansion =
        ExpandReference(name.text, ReferenceContext{record_, nullptr, brace == std::wstring_view::npos, true});
    out.hasField |= name.hasField;
    out.emptyField |= name.emptyField;
    out.hasLiteral |= name.hasLiteral || expansion.role == Expansion::Role::Literal;
    if (expansion.role == Expansion::Role::Field || expansion.role == Expansion::Role::Reference) {
      (expansion.value.empty() ? out.emptyField : out.hasField) = true;
    }
    out.text += expansion.value;
  }

  void Group(std::wstring_view content, Piece& out) const {
    Piece inner = Run(content, true);
    if (inner.text.empty() || (inner.emptyField && !inner.hasLiteral)) return;
    if (inner.hasLiteral || !inner.hasField) {
      out.text += L'{' + inner.text + L'}';
      out.hasLiteral |= inner.hasLiteral;
      return;
    }
    out.Take(inner);
  }

  static constexpr int kMaxNesting = 1000;
  const Record& record_;
  mutable int depth_ = 0;
};

std::wstring FieldListing(unsigned fieldCount) {
  std::wstring listing;
  for (unsigned i = 1; i <= fieldCount; ++i) {
    std::wstring number = std::to_wstring(i);
    listing.append(number).append(L": [").append(number).append(L"] ");
  }
  return listing;
}

}  // namespace

std::wstring FormatRecord(const Record& record, const Session* session) {
  const RecordField& text = record.fields[0];
  bool listFields = text.kind == RecordField::Kind::Null || text.text.empty();
  std::wstring source = listFields ? FieldListing(record.FieldCount()) : text.text;
  if (session == nullptr) return SessionlessRun(record).Run(source, true).text;
  return FormatRun(record, *session, true).Run(source);
}

}  // namespace standin
