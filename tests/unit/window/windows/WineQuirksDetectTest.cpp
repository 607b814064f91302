#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "window/windows/WineQuirks.h"

using namespace tolvar;

namespace {

bool wineExports() {
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// TOLVAR_WINE_QUIRKS set for the test's length, as it was afterwards.
class QuirksSetting {
  public:
    explicit QuirksSetting(const char* value) {
        if (const char* was = std::getenv(kName)) {
            before = was;
            hadOne = true;
        }
        _putenv_s(kName, value);  // "" removes it
    }
    ~QuirksSetting() { _putenv_s(kName, hadOne ? before.c_str() : ""); }
    QuirksSetting(const QuirksSetting&) = delete;
    QuirksSetting& operator=(const QuirksSetting&) = delete;
    QuirksSetting(QuirksSetting&&) = delete;
    QuirksSetting& operator=(QuirksSetting&&) = delete;

  private:
    static constexpr const char* kName = "TOLVAR_WINE_QUIRKS";
    std::string before;
    bool hadOne = false;
};

// Run under Wine (ctest's windows.tolvar_unit_tests) the workarounds are found on, and the
// variable turns them off; on Windows they are never on.
TEST(WineQuirksDetect, OnUnderWineUnlessTurnedOff) {
    struct Case {
        const char* what;
        const char* setting;
        bool on;
    };
    const Case cases[] = {
        {"unset", "", wineExports()},
        {"off", "off", false},
        {"another word", "yes", wineExports()},
    };
    for (const Case& c : cases) {
        const QuirksSetting setting(c.setting);
        const WineQuirks found = WineQuirks::detect();
        EXPECT_EQ(found.on(), c.on) << c.what;
        EXPECT_EQ(found.version().empty(), !wineExports()) << c.what;
    }
}

// Off, none of them acts: no timed re-reading of the monitors, no sleep trial, the library's
// own icons.
TEST(WineQuirksDetect, OffTheyDoNothing) {
    const QuirksSetting setting("off");
    const WineQuirks off = WineQuirks::detect();
    EXPECT_EQ(off.monitorsEveryMs(), 0U);
    EXPECT_FALSE(off.trySleeps());
    EXPECT_FALSE(off.setIcons(nullptr, {}));
}

}  // namespace
