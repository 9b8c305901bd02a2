// Windows paths of the machine and where they live on the host.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace standin {

// The absolute, normalised Windows form of a path, as GetFullPathNameW gives it: forward slashes
// become backslashes, a relative path is taken from the current folder, "." and ".." are
// resolved (never above the drive or share root), and trailing dots and blanks of each component
// are dropped. A trailing backslash is kept. Empty for an empty path.
std::wstring FullWindowsPath(std::wstring_view path);

// The host path of a Windows path. Components match existing host entries without regard to
// case, as Windows names do; components that do not exist yet keep the spelling given. A name the
// object manager's "\RPC Control" links is already where the link leads (links.h).
std::filesystem::path MapToHost(std::wstring_view windowsPath);

// Where a host entry leads: the final target when it is a link (a link Windows would follow, as
// CreateFileW and the profile, copy and security calls do), else the entry itself.
std::filesystem::path FollowLink(const std::filesystem::path& host);

// The Windows path of a host entry of the machine ("C:\a\b", "\\srv\share\x"); empty for one
// outside the drives and shares.
std::wstring WindowsPathOf(const std::filesystem::path& host);

// The folder an entry is in, every link on the way followed.
std::filesystem::path RealFolderOf(const std::filesystem::path& host);

// Windows compares names without regard to case.
bool NamesEqualIgnoringCase(std::wstring_view a, std::wstring_view b);

}  // namespace standin
