/*
 * Writes an Image's packed RGB rows as a PNG through stb; a folder that cannot be created shows up
 * as a failed write.
 */
#include "screen_image.h"

#include <stb/stb_image_write.h>

#include <filesystem>
#include <system_error>

namespace window::test {

bool Image::save_png(const std::string& path) const {
    if (rgb.empty()) return false;
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    return stbi_write_png(path.c_str(), int(width), int(height), 3, rgb.data(), int(width * 3)) != 0;
}

} // namespace window::test
