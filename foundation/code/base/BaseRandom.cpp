#include "BaseRandom.h"

float CBaseRandom::GetFloat() {
    m_State *= m_Multiplier;
    // In double first: a float would round states near 2^32 up to 1.0.
    const float value = static_cast<float>(static_cast<double>(m_State) * (1.0 / 4294967296.0));
    return value < 1.0f ? value : 0.99999994f;
}
