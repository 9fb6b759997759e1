// QtImages: the pictures of our own the form windows draw: the header banner,
// the device picture of the pages, the backgrounds of the page area and the
// button bar, and the three image-list icons of the navigation tree. Status-bar
// icons are files (Picture(), loaded through Qt's ICO plugin). Drawn once per
// size, on the thread of the QApplication.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>

#include <string_view>

namespace ui::qt {

/// The picture a Picture control of that name (and image name, which wins when
/// set) shows at `size`: "PictHeader" the banner, "PictLQT" the device, any other
/// a plain panel.
QPixmap PicturePixmap(std::u16string_view controlName, std::u16string_view imageName, QSize size);
/// The icon of an image-list key ("window_list", "forward2", "konqueror8"; any
/// other key a plain square).
QIcon TreeIcon(std::u16string_view key);

} // namespace ui::qt
