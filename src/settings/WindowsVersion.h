// The Windows version questions the program asks. There is no Windows here: the answers are
// those of the version record below, chosen once so the program behaves as it does on a
// current Windows (10 or 11, which report NT 10.0 to a program that declares itself aware
// of them). So: text buttons everywhere, no XP-only browser-security tip and no
// "saved from url" comment in the generated page.
#pragma once

#include <string_view>

namespace quill::windowsVersion {

struct VersionRecord {
    int platformId;          // 2 = the NT family
    int majorVersion;
    int minorVersion;
    int buildNumber;
    std::string_view servicePack;
};

inline constexpr VersionRecord CurrentWindows{2, 10, 0, 19045, ""};

constexpr bool IsWinXPOrLater(const VersionRecord &v = CurrentWindows) {
    return v.platformId == 2 &&
           (v.majorVersion > 5 || (v.majorVersion == 5 && v.minorVersion >= 1));
}

constexpr bool IsWinXP(const VersionRecord &v = CurrentWindows) {
    return v.platformId == 2 && v.majorVersion == 5 && v.minorVersion == 1 &&
           v.buildNumber >= 2600;
}

constexpr bool IsWinXPSP2(const VersionRecord &v = CurrentWindows) {
    return IsWinXP(v) && v.servicePack.find("Service Pack 2") != std::string_view::npos;
}

constexpr bool IsNTVersion6(const VersionRecord &v = CurrentWindows) {
    return v.platformId == 2 && v.majorVersion == 6;
}

}  // namespace quill::windowsVersion
