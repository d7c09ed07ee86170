#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QRect>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>

// The one application of the form tests: Qt's offscreen platform unless the environment names another.
inline QApplication& EdFormApplication() {
    static int argc = 1;
    static char name[] = "kv2_editor_form_tests";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// A widget a form placed from its design: in its designed row, not left of its designed place and not smaller
// (a text that does not fit the font in use grows its widget, and what stands right of it moves over).
inline ::testing::AssertionResult EdPlacedFrom(const QRect& actual, const QRect& designed) {
    if (actual.y() == designed.y() && actual.x() >= designed.x() && actual.width() >= designed.width() &&
        actual.height() >= designed.height())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.x() << "," << actual.y() << " " << actual.width() << "x"
                                         << actual.height() << " from the designed " << designed.x() << ","
                                         << designed.y() << " " << designed.width() << "x" << designed.height();
}

// A press and a release of the mouse button on the button, sent directly.
inline void EdClickButtonWith(QAbstractButton* target, Qt::MouseButton button) {
    const QPointF at(5, 5);
    QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), button, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
}

// Latin-1 texts as QString (the build forbids the implicit conversion).
inline QString EdText(const char* text) {
    return QString::fromLatin1(text);
}
inline QStringList EdTexts(std::initializer_list<const char*> texts) {
    QStringList out;
    for (const char* text : texts) out << EdText(text);
    return out;
}

// Collects Qt's warnings while alive (and keeps them off the test output).
class CEdWarningCatcher {
public:
    CEdWarningCatcher() {
        s_Current = this;
        m_Previous = qInstallMessageHandler(&Handler);
    }
    ~CEdWarningCatcher() {
        qInstallMessageHandler(m_Previous);
        s_Current = nullptr;
    }
    CEdWarningCatcher(const CEdWarningCatcher&) = delete;
    CEdWarningCatcher& operator=(const CEdWarningCatcher&) = delete;

    // The warnings since the last Take, then forgets them.
    QStringList Take() {
        QStringList out;
        out.swap(m_Warnings);
        return out;
    }

private:
    static void Handler(QtMsgType type, const QMessageLogContext&, const QString& text) {
        // The offscreen platform's notes about what it cannot do are not the code's warnings.
        if (text.startsWith(QLatin1String("This plugin does not support"))) return;
        if (s_Current && (type == QtWarningMsg || type == QtCriticalMsg)) s_Current->m_Warnings << text;
    }

    static inline CEdWarningCatcher* s_Current = nullptr;
    QtMessageHandler m_Previous = nullptr;
    QStringList m_Warnings;
};

// Readable failure messages for Qt texts.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '{';
    for (const QString& s : list) *os << " \"" << s.toStdString() << '"';
    *os << " }";
}
