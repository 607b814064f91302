#pragma once

#include <optional>
#include <string>

namespace tolvar {

// The path of the DLL `name` in the system folder `systemDir`, or nothing when `name` is not a
// bare file name (a folder in it, a drive, empty) or the path would not fit in `capacity`
// characters with its terminator: a name with a folder in it is not a system DLL's.
std::optional<std::wstring> systemDllPath(const std::wstring& systemDir, const std::wstring& name,
                                          std::size_t capacity);

}  // namespace tolvar
