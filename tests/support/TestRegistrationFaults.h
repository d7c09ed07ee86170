#pragma once

// Makes the step after a registration fail. Every registry notes each entry it takes
// (BaseNoteRegistration); while a CTestRegistrationFaults lives, its hook counts those notes and can throw
// at the n-th, as the step after that registration would. A constructor that holds what it registered
// takes it all out again while the exception leaves it.

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "BaseRegistration.h"

struct STestRegistrationFault : std::runtime_error {
    STestRegistrationFault() : std::runtime_error("the step after a registration failed") {}
};

class CTestRegistrationFaults {
public:
    CTestRegistrationFaults() : m_Previous(BaseSetRegistrationHook(&Hook)) { Active() = this; }
    ~CTestRegistrationFaults() {
        Active() = nullptr;
        BaseSetRegistrationHook(m_Previous);
    }
    CTestRegistrationFaults(const CTestRegistrationFaults&) = delete;
    CTestRegistrationFaults& operator=(const CTestRegistrationFaults&) = delete;

    // Counts from here; the n-th note from here (1 the first) throws once, 0 none.
    void Arm(int n) {
        m_Notes.clear();
        m_ThrowAt = n;
    }
    // The descriptions noted since Arm, the one that threw included.
    const std::vector<std::string>& GetNotes() const { return m_Notes; }
    int GetCount() const { return int(m_Notes.size()); }

    // Runs `make` with the n-th registration throwing: whether STestRegistrationFault came out of it.
    template <class FMake>
    bool ThrowAt(int n, FMake&& make) {
        Arm(n);
        bool threw = false;
        try {
            make();
        } catch (const STestRegistrationFault&) {
            threw = true;
        }
        m_ThrowAt = 0;
        return threw;
    }
    // The registrations `make` makes, none failing.
    template <class FMake>
    int Count(FMake&& make) {
        Arm(0);
        make();
        return GetCount();
    }

private:
    static CTestRegistrationFaults*& Active() {
        static CTestRegistrationFaults* active = nullptr;
        return active;
    }
    static void Hook(const char* description) {
        CTestRegistrationFaults* self = Active();
        if (!self) return;
        self->m_Notes.push_back(description ? description : "");
        if (self->m_ThrowAt != 0 && int(self->m_Notes.size()) == self->m_ThrowAt) {
            self->m_ThrowAt = 0;
            throw STestRegistrationFault();
        }
    }

    FBaseRegistrationHook m_Previous;
    std::vector<std::string> m_Notes;
    int m_ThrowAt = 0;
};

// Counts the registrations of an undisturbed `make` (at least `atLeast`), then makes the step after each of
// them throw in turn, from the first one noted under `from` on (null: from the first): the exception must
// leave `make`, and `state()` (what the registries hold) must be what it was before `make`. `make` builds
// the object and lets it go again.
template <class FMake, class FState>
void TestExpectEveryRegistrationTakenBack(FMake&& make, FState&& state, int atLeast, const char* from = nullptr) {
    CTestRegistrationFaults faults;
    const auto before = state();
    const int count = faults.Count(make);
    const std::vector<std::string> notes = faults.GetNotes();
    ASSERT_GE(count, atLeast);
    EXPECT_EQ(state(), before) << "after an undisturbed construction and its end";
    const auto start = from ? std::find(notes.begin(), notes.end(), from) : notes.begin();
    ASSERT_TRUE(start != notes.end() || count == 0) << "no registration " << from;
    for (int n = int(start - notes.begin()) + 1; n <= count; ++n) {
        const std::string what = std::to_string(n) + " of " + std::to_string(count) + ": " + notes[size_t(n - 1)];
        EXPECT_TRUE(faults.ThrowAt(n, make)) << what;
        EXPECT_EQ(state(), before) << "after the step after registration " << what << " failed";
    }
}
