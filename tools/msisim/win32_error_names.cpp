/*
 * Turns a Win32 error number into a readable line by a linear search of a fixed table of the
 * errors met on files, folders, shares and the installer. The table is built at compile time and
 * holds 28 pairs, and codes 8 and 14 share one meaning.
 */
#include "win32_error_names.h"

#include <array>
#include <string_view>
#include <utility>

namespace msisim {

namespace {

// The errors the actions meet on files, folders, shares and the installer.
constexpr std::array<std::pair<unsigned, std::string_view>, 28> kErrors{{
    {2, "the file is not there"},
    {3, "the folder is not there"},
    {5, "access denied: the account may not do this"},
    {8, "not enough memory"},
    {14, "not enough memory"},
    {19, "the medium is write-protected"},
    {21, "the drive is not ready"},
    {23, "the disk cannot be read (a data error)"},
    {32, "another program holds the file open"},
    {33, "another program has locked part of the file"},
    {53, "the network path was not found"},
    {64, "the network name is no longer available"},
    {67, "the network name cannot be found"},
    {80, "the file exists already"},
    {87, "a parameter is not valid"},
    {112, "the disk is full"},
    {123, "the file name, folder name or volume label is not valid"},
    {145, "the folder is not empty"},
    {161, "the path is not valid"},
    {183, "a file or folder of that name exists already"},
    {206, "the file name or extension is too long"},
    {223, "the file is larger than the actions read (32 MB)"},
    {1224, "another program has the file mapped into memory"},
    {1307, "this account may not be made the file's owner"},
    {1314, "the account lacks a privilege this needs"},
    {1392, "the file or folder is damaged"},
    {1603, "a fatal error during installation"},
    {1632, "the temporary folder is full or cannot be reached"},
}};

}  // namespace

// The first entry whose code matches wins, so a later duplicate of a code would never be reached.
// For example, 32 gives "32: another program holds the file open".
std::string NamedError(unsigned error) {
  for (const auto& [code, meaning] : kErrors) {
    if (code == error) return std::to_string(error) + ": " + std::string(meaning);
  }
  // A code the table lacks, such as 9999, yields just "9999", with no colon.
  return std::to_string(error);
}

}  // namespace msisim
