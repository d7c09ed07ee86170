#include "MatRandom.h"

namespace {
constexpr double kTwoToMinus32 = 1.0 / 4294967296.0;
}

float CMatRandom::GetFloat() {
    state *= multiplier;
    return static_cast<float>(double(state) * kTwoToMinus32);
}

float CMatRandom::GetSignedFloat() {
    state *= multiplier;
    return static_cast<float>(double(static_cast<int32_t>(state)) * kTwoToMinus32);
}
