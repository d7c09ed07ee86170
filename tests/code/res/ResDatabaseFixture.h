#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "GtRandomSource.h"
#include "TestResDatabaseFixture.h"

// Answers the given values in turn (0 once they run out) and records the limit of every draw.
class TestScriptedRandom : public IGtRandomSource {
public:
    explicit TestScriptedRandom(std::vector<uint16_t> values = {}) : m_Values(std::move(values)) {}
    uint16_t Next(uint16_t limit) override {
        limits.push_back(limit);
        return m_Next < m_Values.size() ? m_Values[m_Next++] : 0;
    }
    std::vector<uint16_t> limits;

private:
    std::vector<uint16_t> m_Values;
    size_t m_Next = 0;
};
