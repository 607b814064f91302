/*
 * Holds systemDllPath to a table of folders, names and capacities: a bare file name is joined to
 * the system folder by exactly one separator, and a name that could lead elsewhere, an empty part
 * or a result too long for the capacity gives no path.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/SystemDlls.h"

using namespace tolvar;

namespace {

struct Case {
    const char* label;
    std::wstring dir;
    std::wstring name;
    // Counted in characters with the terminator included: the 28 characters of the joined path
    // need 29, so 28 is refused rather than cut short.
    std::size_t capacity;
    std::optional<std::wstring> want;
};

TEST(SystemDllPath, OnlyABareNameInsideTheSystemFolder) {
    const std::wstring sys = L"C:\\windows\\system32";
    const Case cases[] = {
        {"a bare name", sys, L"d3d9.dll", 260, L"C:\\windows\\system32\\d3d9.dll"},
        {"folder with its separator", sys + L"\\", L"d3d9.dll", 260,
         L"C:\\windows\\system32\\d3d9.dll"},
        {"a relative folder in the name", sys, L"sub\\d3d9.dll", 260, std::nullopt},
        {"a forward slash in the name", sys, L"sub/d3d9.dll", 260, std::nullopt},
        {"an absolute path as the name", sys, L"Z:\\game\\d3d9.dll", 260, std::nullopt},
        {"a drive-relative name", sys, L"C:d3d9.dll", 260, std::nullopt},
        {"the parent folder", sys, L"..", 260, std::nullopt},
        {"an empty name", sys, L"", 260, std::nullopt},
        {"no system folder", L"", L"d3d9.dll", 260, std::nullopt},
        // 19 + 1 + 8 characters and the terminator.
        {"exactly fits", sys, L"d3d9.dll", 29, L"C:\\windows\\system32\\d3d9.dll"},
        {"one character too long", sys, L"d3d9.dll", 28, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(systemDllPath(c.dir, c.name, c.capacity), c.want) << c.label;
    }
}

}  // namespace
