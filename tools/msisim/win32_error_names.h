// What the Win32 errors the library's lines name mean, in words an installer engineer can act on.
#pragma once

#include <string>

namespace msisim {

// "32: another program holds the file open"; the number alone for an error this table lacks.
std::string NamedError(unsigned error);

}  // namespace msisim
