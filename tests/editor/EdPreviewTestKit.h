#pragma once

// What the view shows while the Cutscene Edit tool is on: its 1024 x 768 frame, whole, in the view's picture.
#include <QImage>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <cmath>
#include <string>

#include "DspGpuTypes.h"

// Where the 1024 x 768 frame stands in a view of that many pixels.
inline QRect EdPreviewRect(const QSize& view) {
    const gpu::Rect r = gpu::PresentRect(1024, 768, uint32_t(view.width()), uint32_t(view.height()));
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

// What is wrong with the view's picture as a preview, or empty: beside the frame black, the frame's top 100 and
// bottom 150 rows black (its cut bars, scaled with it), the map between them from the frame's left edge to its
// right. Pixels `covered` (a floating dock over the view) are not looked at.
inline std::string EdPreviewFaults(const QImage& picture, const QRegion& covered = {}) {
    const QRect shown = EdPreviewRect(picture.size());
    const double scale = shown.height() / 768.0;
    const auto black = [&](const QRect& area) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (!covered.contains(QPoint(x, y)) && (picture.pixel(x, y) & 0xFFFFFFu) != 0) return false;
        return true;
    };
    std::string faults;
    const QRect view = picture.rect();
    for (const QRect& beside : {QRect(QPoint(0, 0), QPoint(shown.left() - 1, view.bottom())),
                                QRect(QPoint(shown.right() + 1, 0), view.bottomRight()),
                                QRect(QPoint(0, 0), QPoint(view.right(), shown.top() - 1)),
                                QRect(QPoint(0, shown.bottom() + 1), view.bottomRight())})
        if (!beside.isEmpty() && !black(beside)) faults += " beside the frame not black;";
    // A row short of the bars' edges, where the scaled picture blends a bar into the map.
    const int topBar = int(100 * scale) - 1, bottomBar = int(std::ceil(618 * scale)) + 1;
    if (!black(QRect(shown.left(), shown.top(), shown.width(), topBar))) faults += " the top bar;";
    if (!black(QRect(QPoint(shown.left(), shown.top() + bottomBar), shown.bottomRight()))) faults += " the bottom bar;";
    int dark = 0, all = 0;
    for (int y = shown.top() + topBar + 2; y < shown.top() + bottomBar - 2; ++y)
        for (int x : {shown.left(), shown.left() + shown.width() / 2, shown.right()}) {
            if (covered.contains(QPoint(x, y))) continue;
            ++all;
            dark += (picture.pixel(x, y) & 0xFFFFFFu) == 0 ? 1 : 0;
        }
    if (dark > all / 20) faults += " the map between the bars, edge to edge;";
    return faults;
}
