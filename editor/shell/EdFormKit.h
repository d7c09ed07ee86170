#pragma once

#include <QColor>
#include <QEvent>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <functional>
#include <utility>

// Helpers of the hand-written forms: named children, the forms' caption labels and flat buttons.

template <typename T>
T* EdMakeChild(QWidget* parent, const char* name) {
    auto* widget = new T(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

template <typename T>
T* EdMakeChild(QWidget* parent, const char* name, const QRect& geometry) {
    T* widget = EdMakeChild<T>(parent, name);
    widget->setGeometry(geometry);
    return widget;
}

// Fills the widget's background with `colour`.
inline void EdSetBackground(QWidget& widget, const QColor& colour) {
    widget.setAutoFillBackground(true);
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Button, colour);
    widget.setPalette(palette);
}

// A caption label: a framed box on the forms' label colour. The style's grey for disabled text is about
// that colour, so a disabled caption gets a darker grey to stay readable.
inline QLabel* EdMakeCaptionLabel(QWidget* parent, const char* name, const QRect& geometry) {
    auto* label = EdMakeChild<QLabel>(parent, name, geometry);
    EdSetBackground(*label, QColor(183, 186, 204));
    QPalette palette = label->palette();
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(110, 112, 124));
    label->setPalette(palette);
    label->setFrameShape(QFrame::Box);
    return label;
}

inline QPushButton* EdMakeFlatButton(QWidget* parent, const char* name, const QRect& geometry) {
    auto* button = EdMakeChild<QPushButton>(parent, name, geometry);
    button->setFlat(true);
    return button;
}

// Calls the action each time the watched widget loses the focus (Qt's editingFinished stays silent when an
// unchanged field is left). Install it as event filter on the widget, with the widget as parent.
class CEdFocusOutRelay : public QObject {
public:
    CEdFocusOutRelay(QObject* parent, std::function<void()> action) : QObject(parent), m_Action(std::move(action)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusOut) m_Action();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_Action;
};
