// A recursive-descent parser that evaluates as it parses (operands have no side effects).
//
//   expression := not-term { logical-operator not-term }   (AND binds tighter than OR, then XOR,
//                                                            EQV and IMP; each groups from the left)
//   not-term   := { NOT } term
//   term       := "(" expression ")" | operand [ comparison operand ]
//   operand    := name | integer | "string" | % name | & name | ! name | $ name | ? name
#include "msi/condition.h"

#include <optional>
#include <vector>

#include "msi/condition_lexer.h"
#include "msi/condition_operand.h"

namespace standin {

namespace {

using Kind = ConditionTokenKind;

// Binding strength of a logical operator; 0 for any other token.
int Precedence(Kind kind) {
  switch (kind) {
    case Kind::And:
      return 5;
    case Kind::Or:
      return 4;
    case Kind::Xor:
      return 3;
    case Kind::Eqv:
      return 2;
    case Kind::Imp:
      return 1;
    default:
      return 0;
  }
}

bool Apply(Kind op, bool left, bool right) {
  switch (op) {
    case Kind::And:
      return left && right;
    case Kind::Or:
      return left || right;
    case Kind::Xor:
      return left != right;
    case Kind::Eqv:
      return left == right;
    case Kind::Imp:
      return !left || right;
    default:
      return false;
  }
}

class ConditionParser {
 public:
  // Property names the condition reads go to `syntax`, when given, and so do the features and
  // components whose states it reads.
  ConditionParser(std::wstring_view text, const Session& session, ConditionSyntax* syntax = nullptr)
      : lexer_(text), session_(session), syntax_(syntax) {
    Advance();
  }

  MSICONDITION Evaluate() {
    bool result = ParseExpression(1, 0);
    if (!malformed_ && current_.kind != Kind::End) Malformed(current_.offset);
    if (malformed_) return MSICONDITION_ERROR;
    return result ? MSICONDITION_TRUE : MSICONDITION_FALSE;
  }

  // Where the parse gave up; nothing when it did not.
  std::optional<std::size_t> FailedAt() const { return failedAt_; }

 private:
  void Advance() { current_ = lexer_.Next(); }

  // The first place the parser could not go on is the one that counts.
  bool Malformed(std::size_t at) {
    if (!malformed_) failedAt_ = at;
    malformed_ = true;
    return false;
  }

  // Operators of at least minimumPrecedence, grouped from the left.
  bool ParseExpression(int minimumPrecedence, int nesting) {
    bool left = ParseNotTerm(nesting);
    while (!malformed_ && Precedence(current_.kind) >= minimumPrecedence) {
      Kind op = current_.kind;
      Advance();
      bool right = ParseExpression(Precedence(op) + 1, nesting);
      left = Apply(op, left, right);
    }
    return left;
  }

  bool ParseNotTerm(int nesting) {
    bool negate = false;
    for (; current_.kind == Kind::Not; Advance()) negate = !negate;
    return ParseTerm(nesting) != negate;
  }

  bool ParseTerm(int nesting) {
    if (current_.kind == Kind::OpenParen) {
      if (nesting >= kMaxConditionNesting) return Malformed(current_.offset);
      Advance();
      bool value = ParseExpression(1, nesting + 1);
      if (malformed_) return false;
      if (current_.kind != Kind::CloseParen) return Malformed(current_.offset);
      Advance();
      return value;
    }
    auto left = ParseOperand();
    if (!left) return false;
    if (current_.kind != Kind::Comparison) return IsTrue(*left);
    ConditionToken comparison = current_;
    Advance();
    auto right = ParseOperand();
    if (!right) return false;
    return Compare(*left, comparison.comparison, comparison.ignoreCase, *right);
  }

  // Nothing, with the parse marked malformed, when no operand is there.
  std::optional<ConditionOperand> ParseOperand() {
    ConditionToken token = current_;
    Advance();
    switch (token.kind) {
      case Kind::Name:
        if (syntax_ != nullptr) syntax_->properties.emplace_back(token.text);
        return ValueOperand(session_.ReadProperty(token.text));
      case Kind::Integer:
        return IntegerOperand(token.integer);
      case Kind::String:
        return LiteralOperand(token.text);
      case Kind::Environment:
      case Kind::FeatureAction:
      case Kind::FeatureInstalled:
      case Kind::ComponentAction:
      case Kind::ComponentInstalled:
        break;
      default:
        Malformed(token.offset);
        return std::nullopt;
    }
    if (current_.kind != Kind::Name) {
      Malformed(current_.offset);
      return std::nullopt;
    }
    std::wstring_view name = current_.text;
    Advance();
    if (token.kind == Kind::Environment) return ValueOperand(EnvironmentVariable(name));
    return StateOperand(token.kind, name);
  }

  // &Name and $Name read the state the installation asks for, !Name and ?Name the installed one.
  // An item the session does not have reads as nothing, as the installer answers for a name its
  // Feature or Component table lacks.
  ConditionOperand StateOperand(Kind kind, std::wstring_view name) {
    ItemReference item{kind == Kind::ComponentAction || kind == Kind::ComponentInstalled, std::wstring(name)};
    if (syntax_ != nullptr) syntax_->items.push_back(item);
    std::optional<ItemState> state = item.component ? session_.Component(name) : session_.Feature(name);
    if (!state) {
      session_.NoteUnknownItem(item);
      return ValueOperand(std::nullopt);
    }
    bool installed = kind == Kind::FeatureInstalled || kind == Kind::ComponentInstalled;
    return IntegerOperand(installed ? state->installed : state->action);
  }

  ConditionLexer lexer_;
  const Session& session_;
  ConditionSyntax* syntax_;
  ConditionToken current_;
  bool malformed_ = false;
  std::optional<std::size_t> failedAt_;
};

}  // namespace

MSICONDITION EvaluateCondition(std::wstring_view condition, const Session& session) {
  if (condition.find_first_not_of(L' ') == std::wstring_view::npos) return MSICONDITION_NONE;
  return ConditionParser(condition, session).Evaluate();
}

ConditionSyntax InspectCondition(std::wstring_view condition) {
  ConditionSyntax syntax;
  if (condition.find_first_not_of(L' ') == std::wstring_view::npos) return syntax;
  const Session noProperties{SessionSetup{}};
  ConditionParser parser(condition, noProperties, &syntax);
  parser.Evaluate();
  syntax.errorOffset = parser.FailedAt();
  return syntax;
}

}  // namespace standin
