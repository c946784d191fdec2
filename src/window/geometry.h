#pragma once
#include <QRect>
#include <cmath>

// Positions are laid out in twips; 15 twips are one pixel at 96 dpi (Qt scales beyond that).
constexpr int kTwipsPerPixel = 15;

inline int TwipsToPixels(double twips) { return int(std::lround(twips / kTwipsPerPixel)); }

inline QRect TwipsRect(int left, int top, int width, int height) {
    return QRect(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height));
}
