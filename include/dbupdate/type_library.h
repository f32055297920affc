// The identity of the control's automation type library: its name, version,
// locale and the unique identifiers of each item, fixed once for all builds.
#pragma once

#include <cstdint>
#include <string_view>

namespace dbupdate::type_library {

inline constexpr std::string_view kLibraryName = "Quorvel50";
inline constexpr int kMajorVersion = 1;
inline constexpr int kMinorVersion = 0;
inline constexpr uint32_t kLocale = 0x409;

inline constexpr std::string_view kLibraryId = "{6B1E7C52-3F0A-4D8E-9A41-0C5D2E7F1A01}";
inline constexpr std::string_view kDispatchInterfaceId = "{6B1E7C52-3F0A-4D8E-9A41-0C5D2E7F1A02}";
inline constexpr std::string_view kControlClassId = "{6B1E7C52-3F0A-4D8E-9A41-0C5D2E7F1A03}";
inline constexpr std::string_view kEventInterfaceId = "{6B1E7C52-3F0A-4D8E-9A41-0C5D2E7F1A04}";
inline constexpr std::string_view kLanguageSettingsId = "{6B1E7C52-3F0A-4D8E-9A41-0C5D2E7F1A05}";
inline constexpr std::string_view kRegisterDeletionSettingsId =
    "{6B1E7C52-3F0A-4D8E-9A41-0C5D2E7F1A06}";
inline constexpr std::string_view kPropertyPageInterfaceId =
    "{6B1E7C52-3F0A-4D8E-9A41-0C5D2E7F1A07}";
inline constexpr std::string_view kPropertyPageClassId = "{6B1E7C52-3F0A-4D8E-9A41-0C5D2E7F1A08}";

}  // namespace dbupdate::type_library
