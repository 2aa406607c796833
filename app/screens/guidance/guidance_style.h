#pragma once

#include "ui/guidance_palette.h"

// Colours and measures of the guidance screens.
namespace guidance_style {

using namespace guidance_palette;

constexpr int reelMaxWidth = 220;
constexpr int dayBadge = 26;
constexpr int barHeight = 6;

}  // namespace guidance_style
