#pragma once

#include <QRgb>

namespace zorvane::category {

// The hues that tell exam bodies and subjects apart on tiles and charts. They
// name a thing rather than a state, so they stay the same in light and dark
// mode; the semantic colours (success, danger, ...) live in ZorvaneTheme.
constexpr QRgb red = 0xFFFF5252;
constexpr QRgb orange = 0xFFFF9800;
constexpr QRgb blue = 0xFF448AFF;
constexpr QRgb green = 0xFF4CAF50;
constexpr QRgb purple = 0xFF9C27B0;
constexpr QRgb amber = 0xFFFFC107;
constexpr QRgb grey = 0xFF9E9E9E;
constexpr QRgb sky = 0xFF2196F3;
constexpr QRgb teal = 0xFF009688;
constexpr QRgb black = 0xFF000000;
constexpr QRgb brown = 0xFF795548;
constexpr QRgb indigo = 0xFF536DFE;

// The practice hub's exam tiles.
constexpr QRgb hubUtme = 0xFF3538E5;
constexpr QRgb hubWaec = 0xFFE51EB4;
constexpr QRgb hubNeco = 0xFF43A047;

// A score of "Legendary" standing on the result screen.
constexpr QRgb legendary = 0xFF00A637;

} // namespace zorvane::category
