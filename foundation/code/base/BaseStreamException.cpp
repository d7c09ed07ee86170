#include "BaseStreamException.h"

CBaseStreamException::CBaseStreamException(int code, const std::string& message)
    : std::runtime_error("Stream exception: " + message), m_Code(code), m_Message(message) {}

CFsException::CFsException(int code, const std::string& fileName, const std::string& message)
    : CBaseStreamException(code, message), m_FileName(fileName) {}

CCnkException::CCnkException(int code, const std::string& fileName, const std::string& message)
    : std::runtime_error("Chunk file exception"), m_Code(code), m_Message(message), m_FileName(fileName) {}
