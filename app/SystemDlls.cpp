#include "app/SystemDlls.h"

#include <tolvar/app/Play.h>

#ifdef _WIN32
#include <shlwapi.h>
#include <windows.h>

#include <cwchar>
#endif

namespace tolvar {

std::optional<std::wstring> systemDllPath(const std::wstring& systemDir, const std::wstring& name,
                                          std::size_t capacity) {
    if (systemDir.empty() || name.empty() || name == L"." || name == L".." ||
        name.find_first_of(L"\\/:") != std::wstring::npos) {
        return std::nullopt;
    }
    std::wstring path = systemDir;
    if (path.back() != L'\\' && path.back() != L'/') {
        path += L'\\';
    }
    path += name;
    if (path.size() + 1 > capacity) {
        return std::nullopt;
    }
    return path;
}

#ifdef _WIN32

namespace {

// Allegro looks for the DLLs it loads at run time (d3d9, dinput8, xinput1_*, d3dx9_*, shcore)
// with PathFindOnPathW, the program's own folder first, and loads what it finds by its full
// path, which no search order can override: a DLL planted beside the program would run. The
// link (cmake/Allegro.cmake) sends Allegro's calls here instead: the system folder only, and
// its other folders and PATH never.
BOOL WINAPI findInSystemFolder(LPWSTR file, PZPCWSTR /*otherDirs*/) {
    wchar_t dir[MAX_PATH];
    const UINT length = GetSystemDirectoryW(dir, MAX_PATH);
    if (file == nullptr || length == 0 || length >= MAX_PATH) {
        return FALSE;
    }
    const std::optional<std::wstring> path = systemDllPath(dir, file, MAX_PATH);
    if (!path) {
        return FALSE;
    }
    const DWORD attributes = GetFileAttributesW(path->c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return FALSE;
    }
    std::wcsncpy(file, path->c_str(), MAX_PATH);
    return TRUE;
}

}  // namespace

// What Allegro's import of PathFindOnPathW reads through -Wl,--wrap=__imp_PathFindOnPathW.
extern "C" {
extern decltype(&PathFindOnPathW)
    const tolvarPathFindOnPath __asm__("__wrap___imp_PathFindOnPathW");
decltype(&PathFindOnPathW) const tolvarPathFindOnPath = &findInSystemFolder;
}

void loadSystemDllsOnly() {
    // Every later LoadLibrary by name, and the dependencies of every DLL loaded (the delay-loaded
    // imports, OpenGL's driver), from the system folder only: neither the program's folder nor
    // the working one nor PATH. Windows 8 and later, and 7 with KB2533623.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

#else

void loadSystemDllsOnly() {}

#endif

}  // namespace tolvar
