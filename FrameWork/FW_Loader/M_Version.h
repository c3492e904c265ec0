#pragma once
// A three-number version (major.minor.patch) as the version files and the version server write it.

#include <cstdint>
#include <string>

struct M_Version {
    int32_t major = 0;
    int32_t minor = 0;
    int32_t patch = 0;

    M_Version() = default;
    M_Version(int32_t major_, int32_t minor_, int32_t patch_) : major{major_}, minor{minor_}, patch{patch_} {}
    // Three runs of digits, each followed by one separator character ("1.2.30#" is 1.2.30); a
    // text of fewer than 5 characters is 0.0.0.
    explicit M_Version(const std::string& text);

    // "%d.%d.%d".
    std::string text() const;
    // 1 when this version is newer, -1 when it is older, 0 when both are equal (logged).
    int compareVersion(const M_Version& other) const;
    bool isZero() const { return major == 0 && minor == 0 && patch == 0; }

    bool operator==(const M_Version&) const = default;
};
