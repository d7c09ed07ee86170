#pragma once

#include <cstdint>

// A controller that pulls a wind value towards its target (proportional, integral and derivative gains).
// The plant wind keeps one for its strength and one for each wind matrix and leaf angle. Nine 32-bit words.
struct SPlnWindFollower {
    // At rest on 0, a purely proportional follower (kp 1).
    SPlnWindFollower();

    // One step of time t towards the target; t = 0 or t > 1 changes nothing. Returns the new value.
    float Step(float t);
    void SetGains(float p, float i, float d) {
        kp = p;
        ki = i;
        kd = d;
    }

    float value;
    float target;
    float kp;
    float ki;
    float kd;
    float lastOutput;
    float integral;
    float previousError;
    std::uint32_t started;
};
static_assert(sizeof(SPlnWindFollower) == 36);
