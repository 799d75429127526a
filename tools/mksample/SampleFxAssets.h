// The effects' pictures, the interface sheets no other writer makes and the
// item models' records (SampleFxAssets.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The death view's scan lines, "TEX_INT_INTERLACE": the screen mask lays it
// over the picture once every kInterlaceSize pixels each way, so that at
// this size a texel covers one pixel.
inline constexpr int kInterlaceSize = 16;
std::vector<std::uint32_t> InterlacePicture();

// After the models, the widgets and the images are written.
bool WriteSampleFxAssets(const std::string& root);
