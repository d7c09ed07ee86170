/*
 * Keeps code and text outside what(), so catchers need the getters.
 */
#include "LuaException.h"

CLuaException::CLuaException(std::int32_t errorCode, const std::string& message)
    : std::runtime_error("Lua exception"), m_ErrorCode(errorCode), m_Message(message) {}
