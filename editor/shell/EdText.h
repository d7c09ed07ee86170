#pragma once

#include <QString>
#include <string>

// Engine strings (paths, record names, messages) are bytes in the game's code page; the editor converts them
// to and from Qt text through these two only.
inline QString EdText(const std::string& bytes) {
    return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}
inline std::string EdBytes(const QString& text) {
    return text.toLatin1().toStdString();
}
