// Simple pictures of our own, painted with QPainter.
#include "platform/ui/qt/QtImages.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace ui::qt {

namespace {

const QColor kDarkBlue(0, 0, 0x40);
const QColor kSteel(0x5a, 0x6e, 0x8c);
const QColor kPanel(0xe6, 0xe9, 0xee);

QPixmap Banner(QSize size)
{
    QPixmap pixmap(size);
    QPainter painter(&pixmap);
    QLinearGradient gradient(0, 0, size.width(), 0);
    gradient.setColorAt(0, kDarkBlue);
    gradient.setColorAt(1, kSteel);
    // Covers every pixel, so the pixmap needs no earlier fill although it starts uninitialised.
    painter.fillRect(pixmap.rect(), gradient);
    QFont font = painter.font();
    // A third of the height, but at least 10 pixels: a height of 60 gives 20, while 24 would give
    // 8 and is raised to 10.
    font.setPixelSize(std::max(10, size.height() / 3));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(pixmap.rect().adjusted(16, 0, -16, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     QStringLiteral("Korvalent Instrumentation"));
    return pixmap;
}

// A field instrument: a round head with a display on a stem and a process connection.
QPixmap Device(QSize size)
{
    // Every rectangle is a fraction of the size, so the drawing stretches with it; only the pen
    // width and corner radius are fixed in pixels. Painting order matters: the stem starts at 0.55
    // of the height and the head, painted later, ends at 0.58, so the head hides the joint. At
    // height 200 that is the strip from 110 to 116.
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width();
    const qreal h = size.height();
    painter.setPen(QPen(kDarkBlue, 1.5));
    painter.setBrush(kSteel);
    painter.drawRect(QRectF(w * 0.42, h * 0.55, w * 0.16, h * 0.3));
    painter.drawRect(QRectF(w * 0.3, h * 0.85, w * 0.4, h * 0.08));
    painter.setBrush(kPanel);
    painter.drawEllipse(QRectF(w * 0.15, h * 0.08, w * 0.7, h * 0.5));
    painter.setBrush(QColor(0xb8, 0xd8, 0xb0));
    painter.drawRoundedRect(QRectF(w * 0.3, h * 0.22, w * 0.4, h * 0.2), 3, 3);
    return pixmap;
}

QPixmap Plain(QSize size)
{
    QPixmap pixmap(size);
    pixmap.fill(kPanel);
    return pixmap;
}

} // namespace

QPixmap PicturePixmap(std::u16string_view controlName, std::u16string_view imageName, QSize size)
{
    // A pixmap without area cannot be painted on, so the answer is a null pixmap before any
    // painter is made.
    if (size.isEmpty())
        return {};
    // The image name replaces the control name completely: a control "PictHeader" with image name
    // "PictLQT" shows the device, and one with an unknown image name shows the plain panel. Names
    // are compared exactly, including case.
    const std::u16string_view name = imageName.empty() ? controlName : imageName;
    if (name == u"PictHeader")
        return Banner(size);
    if (name == u"PictLQT")
        return Device(size);
    return Plain(size);
}

QIcon TreeIcon(std::u16string_view key)
{
    // All coordinates below are pixels of this fixed 16 by 16 canvas.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(kDarkBlue);
    if (key == u"window_list") // a window with lines of a list
    {
        painter.setBrush(Qt::white);
        painter.drawRect(1, 2, 13, 11);
        // Fills x 2 to 13 and y 3 to 4, just inside the outline, as a title bar; the loop then
        // draws three lines at y 7, 9 and 11.
        painter.fillRect(2, 3, 12, 2, kSteel);
        for (int y = 7; y <= 11; y += 2)
            painter.drawLine(4, y, 11, y);
    }
    else if (key == u"forward2") // an arrow to the right
    {
        QPainterPath arrow;
        arrow.moveTo(3, 4);
        arrow.lineTo(9, 8);
        arrow.lineTo(3, 12);
        // Starts a second, separate chevron, so no line joins it to the first. No brush is set in
        // this branch, so both stay open strokes with their tips at x 9 and 14.
        arrow.moveTo(8, 4);
        arrow.lineTo(14, 8);
        arrow.lineTo(8, 12);
        painter.setPen(QPen(kSteel, 2));
        painter.drawPath(arrow);
    }
    else if (key == u"konqueror8") // a gauge
    {
        painter.setBrush(kPanel);
        painter.drawEllipse(1, 1, 14, 14);
        painter.setPen(QPen(Qt::red, 1.5));
        // The needle runs from the centre of the circle, (8, 8), up and to the right.
        painter.drawLine(8, 8, 12, 4);
    }
    else
    {
        painter.setBrush(kSteel);
        painter.drawRect(3, 3, 10, 10);
    }
    return QIcon(pixmap);
}

} // namespace ui::qt
