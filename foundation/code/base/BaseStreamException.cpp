/*
 * Builds the stream, file, chunk and record exceptions and turns a nested chain of them into
 * readable text. The rethrow helpers wrap the exception being handled, so each layer adds a file
 * or record name and keeps its cause. For the text, Describe walks from the outermost exception
 * inwards, passing the nearest file name down, and DescribeOne words a single exception.
 */
#include "BaseStreamException.h"

#include <string_view>
#include <vector>

CBaseStreamException::CBaseStreamException(int code, const std::string& message)
    : std::runtime_error("Stream exception: " + message), m_Code(code), m_Message(message) {}

CFsException::CFsException(int code, const std::string& fileName, const std::string& message)
    : CBaseStreamException(code, message), m_FileName(fileName) {}

// what() is the same for every chunk failure; the detail is only in GetMessage, which DescribeOne
// therefore prefers.
CCnkException::CCnkException(int code, const std::string& fileName, const std::string& message)
    : std::runtime_error("Chunk file exception"), m_Code(code), m_Message(message), m_FileName(fileName) {}

CBaseFileError::CBaseFileError(const std::string& fileName, const std::string& text)
    : std::runtime_error(text), m_FileName(fileName) {}

void BaseRethrowInFile(const std::string& fileName, const std::exception& cause) {
    // The cause is taken from the exception currently being handled, not from the parameter;
    // outside a catch block nothing would be nested.
    std::throw_with_nested(CBaseFileError(fileName, cause.what()));
}

CBaseRecordError::CBaseRecordError(const std::string& record, const std::string& causeText)
    : std::runtime_error(record + ": " + causeText), m_Record(record) {}

void BaseRethrowInRecord(const std::string& record, const std::exception& cause) {
    std::throw_with_nested(CBaseRecordError(record, cause.what()));
}

namespace {
// "a.cff", "bad size" and code 2 give "a.cff: bad size (code 2)"; an empty message falls back to
// what().
std::string WithFile(const std::string& fileName, const std::string& message, const char* what, int code) {
    std::string text = fileName.empty() ? std::string() : fileName + ": ";
    text += message.empty() ? std::string(what) : message;
    return text + " (code " + std::to_string(code) + ")";
}

// One line for `e` alone; `fileName` is the file named by an enclosing CBaseFileError (may be empty).
std::string DescribeOne(const std::exception& e, const std::string& fileName) {
    auto fileOr = [&](const std::string& own) { return own.empty() ? fileName : own; };
    if (const auto* c = dynamic_cast<const CCnkException*>(&e))
        return WithFile(fileOr(c->GetFileName()), c->GetMessage(), c->what(), c->GetCode());
    // Tested before its base class below, which would match too and lose the exception's own file
    // name.
    if (const auto* f = dynamic_cast<const CFsException*>(&e))
        return WithFile(fileOr(f->GetFileName()), f->GetMessage(), f->what(), f->GetCode());
    if (const auto* s = dynamic_cast<const CBaseStreamException*>(&e))
        return WithFile(fileName, s->GetMessage(), s->what(), s->GetCode());
    if (const auto* b = dynamic_cast<const CBaseFileError*>(&e)) return fileOr(b->GetFileName()) + ": " + e.what();
    return fileName.empty() ? std::string(e.what()) : fileName + ": " + e.what();
}

void Describe(const std::exception& e, std::string fileName, std::vector<std::string>& lines) {
    // An inner file name replaces the outer one for everything nested below it; an empty one
    // leaves the outer name in force.
    if (const auto* b = dynamic_cast<const CBaseFileError*>(&e); b && !b->GetFileName().empty())
        fileName = b->GetFileName();
    const auto* nested = dynamic_cast<const std::nested_exception*>(&e);
    const std::exception_ptr cause = nested ? nested->nested_ptr() : nullptr;
    // The end of the chain: a plain exception, or a wrapper thrown with nothing nested.
    if (!cause) {
        lines.push_back(DescribeOne(e, fileName));
        return;
    }
    // The handler runs while the cause is alive, so the description is built inside it.
    try {
        std::rethrow_exception(cause);
    } catch (const std::exception& inner) {
        if (const auto* record = dynamic_cast<const CBaseRecordError*>(&e)) {
            // Remembers where the cause's lines begin, so only the first gets the record's name.
            // Nested records stack up from the inside: "outer: inner: bad size (code 2)".
            const size_t first = lines.size();
            Describe(inner, fileName, lines);
            if (lines.size() > first) lines[first] = record->GetRecord() + ": " + lines[first];
            return;
        }
        // BaseRethrowInFile copies its cause's what(), so that wrapper is skipped here; its file
        // name still reaches the cause's line through fileName.
        if (std::string_view(inner.what()) != e.what()) lines.push_back(DescribeOne(e, fileName));
        Describe(inner, fileName, lines);
    } catch (...) {
        // The cause is not a std::exception and has no text to show, so the wrapper's line is kept
        // even if it says little.
        lines.push_back(DescribeOne(e, fileName));
        lines.push_back("unknown exception");
    }
}
}  // namespace

std::string BaseDescribeException(const std::exception& e) {
    try {
        std::vector<std::string> lines;
        Describe(e, {}, lines);
        std::string text;
        for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
        return text;
    } catch (...) {
        // Out of memory while describing: what() is all there is.
        return e.what();
    }
}
