/*
 * Checks how BaseDescribeException turns an exception and its nested causes into text for a
 * reader. InRecord and InFile build callables that throw an inner exception and wrap it through
 * BaseRethrowInRecord or BaseRethrowInFile; DescribeThrown runs such a callable and describes what
 * arrives. The table pins the resulting text, and the two tests after it check that the wrappers
 * keep the cause itself reachable.
 */
#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <stdexcept>
#include <string>

#include "BaseStreamException.h"

namespace {
// Runs `thrower` and describes what it throws.
std::string DescribeThrown(const std::function<void()>& thrower) {
    try {
        thrower();
    } catch (const std::exception& e) {
        return BaseDescribeException(e);
    }
    // A case that fails to throw shows up as a text mismatch in the table instead of passing
    // unnoticed.
    return "nothing thrown";
}

// Throws `inner`, then re-throws it naming the record being read.
template <typename Inner>
std::function<void()> InRecord(const std::string& record, Inner inner) {
    // Captures by value, because the callable runs after the arguments of InRecord are gone. Inner
    // is a template parameter so that the throw keeps the concrete type; through a base reference
    // it would be sliced.
    return [record, inner] {
        try {
            throw inner;
        } catch (const std::exception& e) {
            BaseRethrowInRecord(record, e);
        }
    };
}

// Throws `inner`, then re-throws it from a loader of `fileName`.
template <typename Inner>
std::function<void()> InFile(const std::string& fileName, Inner inner) {
    return [fileName, inner] {
        try {
            throw inner;
        } catch (const std::runtime_error& e) {
            // Only a std::runtime_error gets here, so an Inner of another kind would leave the
            // callable without a file name.
            BaseRethrowInFile(fileName, e);
        }
    };
}
}  // namespace

TEST(BaseDescribeException, NamesFileCodeAndMessageThroughNestedCauses) {
    const struct {
        const char* name;
        std::function<void()> thrower;
        std::string text;
    } cases[] = {
        {"plain", [] { throw std::runtime_error("boom"); }, "boom"},
        {"stream", [] { throw CBaseStreamException(1, "Could not read all data!"); },
         "Could not read all data! (code 1)"},
        {"file", [] { throw CFsException(7, "a.txt", "Could not open file for read"); },
         "a.txt: Could not open file for read (code 7)"},
        {"chunk", [] { throw CCnkException(4, "", "Chunk not found"); }, "Chunk not found (code 4)"},
        // The loader's wrapper repeats the cause's text: only the cause is shown, with the loader's file.
        {"chunk in a file", InFile("mod/data/GameData.cff", CCnkException(3, "", "Error unzipping chunk")),
         "mod/data/GameData.cff: Error unzipping chunk (code 3)"},
        {"own file name wins", InFile("x.cff", CCnkException(0, "y.cff", "File not found")),
         "y.cff: File not found (code 0)"},
        {"record error in a file", InFile("base/data/GameData.cff", std::runtime_error("wrong version")),
         "base/data/GameData.cff: wrong version"},
        // A wrapper with its own text keeps its line, the cause follows.
        {"two levels",
         [] {
             try {
                 throw CFsException(8, "m.map", "write incomplete");
             } catch (...) {
                 // Has to be called inside the handler: std::throw_with_nested stores the
                 // exception being handled as the cause.
                 std::throw_with_nested(std::runtime_error("Saving the map failed"));
             }
         },
         "Saving the map failed\nm.map: write incomplete (code 8)"},
        // A record's name goes before its cause's first line.
        {"stream error in a record",
         InRecord("chunk 1007, record 2", CBaseStreamException(1, "Could not read all data!")),
         "chunk 1007, record 2: Could not read all data! (code 1)"},
        {"record in a record",
         [] {
             try {
                 // The trailing parentheses run the callable at once, so its record error is the
                 // one being handled when "chunk 3000" is put around it. The outer name therefore
                 // comes first in the text.
                 InRecord("clan 2", std::runtime_error("wrong version"))();
             } catch (const std::exception& e) {
                 BaseRethrowInRecord("chunk 3000", e);
             }
         },
         "chunk 3000: clan 2: wrong version"},
        {"unknown cause",
         [] {
             try {
                 // An int is no std::exception and has no message to show, so the description ends
                 // in a fixed line for it.
                 throw 42;
             } catch (...) {
                 std::throw_with_nested(std::runtime_error("outer"));
             }
         },
         "outer\nunknown exception"},
    };
    for (const auto& c : cases) EXPECT_EQ(DescribeThrown(c.thrower), c.text) << c.name;
}

TEST(BaseDescribeException, LoaderErrorKeepsTheCausesTextAndType) {
    try {
        InFile("f.cff", CCnkException(3, "", "Error unzipping chunk"))();
        FAIL() << "nothing thrown";
    } catch (const std::runtime_error& e) {
        // The wrapper repeats the cause's what(), which for a chunk error is this general text;
        // the specific "Error unzipping chunk" is found only through the cause.
        EXPECT_STREQ(e.what(), "Chunk file exception");
        // The handler sees a std::runtime_error, so the file name is reached by a cast to
        // CBaseFileError. A null result means the wrapper lost it, and the ASSERT stops before the
        // pointer is used.
        const auto* file = dynamic_cast<const CBaseFileError*>(&e);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->GetFileName(), "f.cff");
        try {
            // Does nothing when there is no nested exception, so reaching the next line means that
            // the cause was lost.
            std::rethrow_if_nested(e);
            FAIL() << "no nested cause";
        } catch (const CCnkException& cause) {
            EXPECT_EQ(cause.GetCode(), 3);
        }
    }
}

// A record's error says which record its cause stopped, whatever the cause's type, and keeps the cause.
TEST(BaseDescribeException, RecordErrorNamesTheRecordBeforeTheCause) {
    try {
        InRecord("CGdIdAdministration::Load: chunk 1001, record 3 (Category: 3)",
                 CBaseStreamException(1, "Could not read all data!"))();
        FAIL() << "nothing thrown";
    } catch (const CBaseRecordError& e) {
        EXPECT_EQ(e.GetRecord(), "CGdIdAdministration::Load: chunk 1001, record 3 (Category: 3)");
        // what() joins the record and the cause's own what(), with its "Stream exception: " prefix
        // and no code. BaseDescribeException instead shows the bare message followed by "(code
        // 1)".
        EXPECT_STREQ(
            e.what(),
            "CGdIdAdministration::Load: chunk 1001, record 3 (Category: 3): Stream exception: Could not read "
            "all data!");
        EXPECT_THROW(std::rethrow_if_nested(e), CBaseStreamException);
    }
}
