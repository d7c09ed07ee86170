#pragma once

#include <stdexcept>
#include <string>

// Stream failures are thrown, never returned. Codes are shared by the whole system:
//  1 fewer bytes than requested / bad position   2 data unusable        3 unsupported version
//  4 wrong magic                                 5 directory unknown    6 file not in the pak registry
//  7 cannot open                                 8 write incomplete     9 cannot delete
// 10 documents folder not found                 11 cannot create folder 12 cannot rename
class CBaseStreamException : public std::runtime_error {
public:
    CBaseStreamException(int code, const std::string& message);

    virtual const std::string& GetMessage() const { return m_Message; }
    virtual int GetCode() const { return m_Code; }

private:
    int m_Code;
    std::string m_Message;
};

// A file-related stream failure; carries the path concerned (may be empty).
class CFsException : public CBaseStreamException {
public:
    CFsException(int code, const std::string& fileName, const std::string& message);

    virtual const std::string& GetFileName() const { return m_FileName; }

private:
    std::string m_FileName;
};

// Chunk-file failure (codes 0 to 4). Deliberately not a stream exception.
class CCnkException : public std::runtime_error {
public:
    CCnkException(int code, const std::string& fileName, const std::string& message);

    virtual const std::string& GetFileName() const { return m_FileName; }
    virtual const std::string& GetMessage() const { return m_Message; }
    virtual int GetCode() const { return m_Code; }

private:
    int m_Code;
    std::string m_Message;
    std::string m_FileName;
};
