// Fixed texts that name the program and its maker.
#pragma once

namespace ApplicationConsts {

inline constexpr const char* ApplicationName = "Quindle";
inline constexpr const char* CompanyName = "Tarnwick Technologies";
inline constexpr const char* StyleName = "Smokey Quartz Kamri";
inline constexpr const char* WebsiteAddress = "https://www.tarnwick-technologies.example/quindle";

} // namespace ApplicationConsts
