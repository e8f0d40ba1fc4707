// The colours the analysis draws its objects in, as the vector layer stores them (0xBBGGRR).
#pragma once

#include <cstdint>

namespace analyzer {

inline constexpr std::uint32_t kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x008000, kYellow = 0x00FFFF,
                               kMaroon = 0x000080, kNavy = 0x800000, kGrey = 0x808080, kTeal = 0x808000,
                               kFuchsia = 0xFF00FF, kWhite = 0xFFFFFF;

} // namespace analyzer
