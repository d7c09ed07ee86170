/*
 * Frames a rectangle of another widget with a window of its own: ShowAt() places the window and
 * cuts it to shape, and paintEvent() colours it. Both use BandPen() and FrameRect(), so the
 * painted dots match the mask.
 */
#include "EdRubberBand.h"

#include <QBitmap>
#include <QPainter>
#include <QPen>

namespace {
constexpr int kPenWidth = 4;
// The pen straddles the rectangle's edges: half of it lies outside.
constexpr int kOutside = kPenWidth / 2;

QPen BandPen(const QColor& colour) {
    QPen pen(colour);
    pen.setWidth(kPenWidth);
    pen.setStyle(Qt::DotLine);
    return pen;
}
}  // namespace

CEdRubberBand::CEdRubberBand()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

QRect CEdRubberBand::FrameRect() const {
    return QRect(kOutside, kOutside, m_Rect.width(), m_Rect.height());
}

void CEdRubberBand::ShowAt(const QWidget& view, const QRect& rect) {
    m_Rect = rect;
    const QPoint topLeft = view.mapToGlobal(rect.topLeft()) - QPoint(kOutside, kOutside);
    // Leaves room for the outer half of the pen on both sides, plus one because drawRect() puts
    // the far edge at left + width: a 100 × 50 rectangle gets a window of 105 × 55.
    setGeometry(QRect(topLeft, QSize(rect.width() + 2 * kOutside + 1, rect.height() + 2 * kOutside + 1)));
    // Only the dots themselves belong to the window.
    QBitmap mask(size());
    mask.fill(Qt::color0);
    {
        // The painter has to finish before setMask() reads the bitmap, hence the block.
        QPainter painter(&mask);
        painter.setPen(BandPen(Qt::color1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(FrameRect());
    }
    setMask(mask);
    if (!isVisible()) show();
    raise();
    update();
}

void CEdRubberBand::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(BandPen(QColor("yellow")));
    painter.drawRect(FrameRect());
}
