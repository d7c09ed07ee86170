#include "SignalHandler.h"

#include <QMetaType>

CSignalHandler::CSignalHandler() : QObject(nullptr) {
    // Queued or string-based connections look the editor's type names up by name.
    qRegisterMetaType<b32>("b32");
    qRegisterMetaType<u32>("u32");
}

CSignalHandler::~CSignalHandler() = default;
