#pragma once
// Who the program is: the same values wherever a name or version is shown or sent.
namespace lumbrex {

inline constexpr const char* kProductName = "Lumbrex";
inline constexpr const char* kVersion = "0.1.80";
inline constexpr const char* kIdentifier = "com.quendorlabs.lumbrex";

}  // namespace lumbrex
