#pragma once

#include <exception>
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

// A failure while reading a named file, as loaders re-throw it: a std::runtime_error whose what() is the
// cause's own text (so callers that show what() see what they always saw), carrying the file's name. The
// cause is nested (std::nested_exception) when thrown through BaseRethrowInFile.
class CBaseFileError : public std::runtime_error {
public:
    CBaseFileError(const std::string& fileName, const std::string& text);

    const std::string& GetFileName() const { return m_FileName; }

private:
    std::string m_FileName;
};

// Call inside a catch block: throws CBaseFileError(fileName, cause.what()) with the exception being handled
// nested in it (std::throw_with_nested).
[[noreturn]] void BaseRethrowInFile(const std::string& fileName, const std::exception& cause);

// A failure while reading one record of saved data, as the reader of the whole re-throws it: what() is the
// record's name, ": " and the cause's what(), and the cause is nested (BaseRethrowInRecord). So a refused
// file names the record that could not be read, whatever failed inside it.
class CBaseRecordError : public std::runtime_error {
public:
    CBaseRecordError(const std::string& record, const std::string& causeText);

    const std::string& GetRecord() const { return m_Record; }

private:
    std::string m_Record;
};

// Call inside a catch block: throws CBaseRecordError(record, cause.what()) with the exception being handled
// nested in it. `record` names what was being read, as "CGdIdAdministration::Load: chunk 1007, record 2
// (Category: 1)".
[[noreturn]] void BaseRethrowInRecord(const std::string& record, const std::exception& cause);

// The text for error boxes and the log: the exception and its nested causes, outermost first, one line each.
// Stream, file and chunk errors read "<file>: <message> (code <code>)" (no file part when none is known);
// a cause without a file name of its own takes the one of the CBaseFileError around it; other exceptions
// give what(). A wrapper that only repeats its cause's text gives no line of its own; a record error puts its
// record's name before its cause's first line. Throws only
// std::bad_alloc.
// Example: "mod/data/GameData.cff: Error unzipping chunk (code 3)".
std::string BaseDescribeException(const std::exception& e);
