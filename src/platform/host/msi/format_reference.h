// What one bracketed reference of formatted text stands for.
#pragma once

#include <string>
#include <string_view>

#include "msi/record.h"
#include "msi/session.h"

namespace standin {

struct Expansion {
  enum class Role {
    Text,       // an escape, [~], an environment variable, a file or a component folder: decides
                // nothing about a brace group
    Reference,  // a property or field: a brace group keeps it only with a value
    Field,      // a record field: a Reference whose value still has to be formatted
    Literal,    // left as written, brackets and all (formatting without a session)
  };
  std::wstring value;
  Role role = Role::Text;
};

struct ReferenceContext {
  const Record& record;
  const Session* session;  // null when formatting without a session
  // May be a field number: in a session when written in the text itself, not built from expansions;
  // without one when not built through a brace group.
  bool nameIsLiteral;
  bool followFields;  // false inside a field's own value, where a field number stays as written
};

// The expansion of the name between one pair of brackets.
Expansion ExpandReference(std::wstring_view name, const ReferenceContext& context);

}  // namespace standin
