#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// The script host's failure: what() is always "Lua exception"; the status code and the error text say what went
// wrong. Codes: 1 run-time error, 2 file error, 3 syntax error, 4 out of memory, 5 error in the error handler,
// 6 no state could be opened.
class CLuaException : public std::runtime_error {
public:
    CLuaException(std::int32_t errorCode, const std::string& message);

    std::int32_t GetErrorCode() const { return m_ErrorCode; }
    const std::string& GetMessageData() const { return m_Message; }

private:
    std::int32_t m_ErrorCode;
    std::string m_Message;
};
