// The window and tool-bar icons, drawn at start-up: a coloured plate with a short mark, so that every command
// is told apart at a glance without image files.
#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include "MainWindowBase.h"

namespace {

enum EShape { kSquare, kDisc, kDiamond, kTriangle };

struct SIconLook {
    QRgb plate;
    const char* mark;
    EShape shape;
};

// Indexed by CMainWindowBase::EIcon.
// clang-format off
const SIconLook kLooks[CMainWindowBase::kIconCount] = {
    {0xff3a6ea5, "K2", kSquare},     // window
    {0xfff0f0f0, "+", kSquare},      // new map
    {0xffe0b040, "O", kSquare},      // load map
    {0xff4070c0, "S", kSquare},      // save map
    {0xff4070c0, "S+", kSquare},     // save map as
    {0xff808080, "<", kDisc},        // undo
    {0xff808080, ">", kDisc},        // redo
    {0xffa040a0, "C", kTriangle},    // cutscene edit
    {0xffd0d0d0, "Q", kTriangle},    // select
    {0xff60a060, "O", kSquare},      // place objects
    {0xffc04040, "U", kSquare},      // place units
    {0xffa07040, "B", kSquare},      // place buildings
    {0xff3080e0, "W", kSquare},      // place water
    {0xff909090, "M", kSquare},      // place misc
    {0xff20a0e0, "F", kSquare},      // place waterfall
    {0xff806040, "H", kDiamond},     // height modifier
    {0xffa08060, "S", kDiamond},     // smoothing
    {0xffc0a060, "T", kDiamond},     // texture
    {0xff40b040, "G", kDiamond},     // grass
    {0xffd04040, "L", kDiamond},     // block bits
    {0xff4060d0, "E", kDiamond},     // water block bits
    {0xfff0d040, "A", kDiamond},     // area selection
    {0xff60a060, "o", kDisc},        // render objects
    {0xffc04040, "u", kDisc},        // render units
    {0xffe0c030, "r", kDisc},        // render resources
    {0xffa07040, "b", kDisc},        // render buildings
    {0xff3080e0, "w", kDisc},        // render water
    {0xffe08030, "z", kDisc},        // render zones
    {0xff40b040, "g", kDisc},        // render grass
    {0xffd04040, "#", kDisc},        // render block bits (and the aviatic height map)
    {0xffa040a0, "c", kDisc},        // render camera lines
    {0xff303030, "*", kDisc},        // toggle the render filter
    {0xffe06060, "X", kSquare},      // reset rotation x
    {0xff60c060, "Y", kSquare},      // reset rotation y
    {0xff6080e0, "Z", kSquare},      // reset rotation z
    {0xffc0c0c0, "R", kSquare},      // reset rotation
    {0xffc0c0c0, "?", kDisc},        // rotate random
    {0xffe08030, "!", kTriangle},    // secure zones
};
// clang-format on

}  // namespace

int CMainWindowBase::IconSize(int icon) {
    switch (icon) {
        case kIconWindow:
        case kIconWaterfall:
        case kIconResetRotationX:
        case kIconResetRotationY:
        case kIconResetRotationZ:
        case kIconResetRotationAll:
            return 32;
        default:
            return 24;
    }
}

QPixmap CMainWindowBase::MakeIcon(int icon) {
    const int size = IconSize(icon);
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    if (icon < 0 || icon >= kIconCount) return pixmap;
    const SIconLook& look = kLooks[icon];
    const QColor plate = QColor::fromRgba(look.plate);
    const qreal e = size - 1.0;

    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(plate.darker(170), 1.0));
    p.setBrush(plate);
    switch (look.shape) {
        case kSquare:
            p.drawRoundedRect(QRectF(0.5, 0.5, e, e), size / 6.0, size / 6.0);
            break;
        case kDisc:
            p.drawEllipse(QRectF(0.5, 0.5, e, e));
            break;
        case kDiamond:
            p.drawPolygon(QPolygonF({QPointF(size / 2.0, 0.5), QPointF(e + 0.5, size / 2.0),
                                     QPointF(size / 2.0, e + 0.5), QPointF(0.5, size / 2.0)}));
            break;
        case kTriangle:
            p.drawPolygon(
                QPolygonF({QPointF(size / 2.0, 0.5), QPointF(e + 0.5, e + 0.5), QPointF(0.5, e + 0.5)}));
            break;
    }
    QFont font;
    font.setBold(true);
    font.setPixelSize(size / 2);
    p.setFont(font);
    p.setPen(plate.lightness() > 150 ? Qt::black : Qt::white);
    p.drawText(QRectF(0, size / 8.0, size, size), Qt::AlignCenter, QString::fromLatin1(look.mark));
    return pixmap;
}
