#pragma once

#include <string>

namespace quillory {

// The folder of the page images, "Gfx/" in the program directory: the pages name their images
// relative to it.
std::string ImagesFolder(const std::string& programDir);

// The name by which the pages reach the image file at `path`, chosen by the user for a setting.
// An image that lies in the images folder already is named as it is. Any other is copied there,
// the folder made where missing: under its own name, or, where a different file has that name,
// under the first of "name-2.ext", "name-3.ext", ... that is free or holds the same bytes. A
// file of the images folder is never replaced. Throws Error("Cannot open file <path>") when the
// image cannot be read, Error("Unable to write to <target>") when it cannot be copied.
std::string TakeIntoImagesFolder(const std::string& programDir, const std::string& path);

} // namespace quillory
