// Bitmaps built into the program as resources, looked up by name without
// regard to case. A program stores them as ":/bitmaps/<NAME>.bmp", NAME in capitals.
#pragma once

#include <QImage>
#include <string_view>

namespace tk {

// The bitmap, or a null image when there is none of that name.
QImage LoadBitmapResource(std::string_view name);

}  // namespace tk
