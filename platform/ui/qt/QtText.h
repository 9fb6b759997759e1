// QtText: UTF-16 texts of the model to and from QString, and the model's
// twips and colours in Qt's units. Inside libdtmuiqt and its tests.
#pragma once

#include "platform/ui/Control.h"

#include <QColor>
#include <QRect>
#include <QString>

#include <string>
#include <string_view>

namespace ui::qt {

/// Twips per pixel at 96 dpi.
inline constexpr int kTwipsPerPixel = 15;

inline QString ToQString(std::u16string_view text)
{
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

inline std::u16string ToU16(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

/// The geometry in pixels at 96 dpi (Qt scales for high-DPI screens).
inline QRect ToPixels(const ui::Geometry& geometry)
{
    return {geometry.left / kTwipsPerPixel, geometry.top / kTwipsPerPixel, geometry.width / kTwipsPerPixel,
            geometry.height / kTwipsPerPixel};
}

/// A Windows colour 0x00BBGGRR; a system colour (high bit set) gives an invalid QColor.
inline QColor ToQColor(ui::Colour colour)
{
    if (colour & 0x80000000u)
        return {};
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

} // namespace ui::qt
