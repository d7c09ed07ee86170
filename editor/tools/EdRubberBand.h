#pragma once

#include <QRect>
#include <QWidget>

// The selection tool's rubber band over the 3D view: a dotted yellow frame, 4 pixels wide, without fill. The
// view is a native OpenGL window that Qt cannot paint over, so the band is a frameless top-level window shaped
// to the frame's dots; everything inside the frame stays visible and takes no input. GUI thread only.
class CEdRubberBand : public QWidget {
    Q_OBJECT
public:
    CEdRubberBand();

    // Shows the frame around `rect`, given in pixels of `view`, or moves it there.
    void ShowAt(const QWidget& view, const QRect& rect);
    // The frame's rectangle in the view's pixels as last shown.
    const QRect& GetRect() const { return m_Rect; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The frame inside this window's own coordinates.
    QRect FrameRect() const;

    QRect m_Rect;
};
