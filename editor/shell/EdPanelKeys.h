#pragma once

#include <QKeyEvent>
#include <QKeySequence>
#include <QObject>
#include <functional>
#include <utility>

// Claims a key sequence for a panel while the focus is inside it: the shortcut override is accepted, so no
// window shortcut on the same keys fires (two clashing shortcuts would make Qt fire neither), and the key
// press calls the action (not its auto-repeats). Everywhere else the window's shortcut keeps the keys.
// Install it as event filter on the panel, with the panel as parent.
class CEdPanelKeys : public QObject {
public:
    CEdPanelKeys(QObject* parent, QKeySequence keys, std::function<void()> action)
        : QObject(parent), m_Keys(std::move(keys)), m_Action(std::move(action)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::ShortcutOverride || type == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (QKeySequence(key->keyCombination()) == m_Keys) {
                if (type == QEvent::KeyPress && !key->isAutoRepeat()) m_Action();
                event->accept();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QKeySequence m_Keys;
    std::function<void()> m_Action;
};
