#pragma once
// One frame of audio: left and right samples. A mono engine uses the left one only.

#include <array>

namespace stavel {

using StereoFrame = std::array<float, 2>;

} // namespace stavel
