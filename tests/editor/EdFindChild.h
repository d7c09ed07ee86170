#pragma once

#include <gtest/gtest.h>

#include <QObject>
#include <QString>

// The named child of `parent`; a missing one fails the test (and answers null).
template <typename T>
T* EdFindChild(const QObject& parent, const char* name) {
    T* child = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// The named child of `parent`, or null (for tests that check a child is absent or optional).
template <typename T>
T* EdChildOrNull(const QObject& parent, const char* name) {
    return parent.findChild<T*>(QString::fromLatin1(name));
}
