/*
 * Moves a value towards its target by a PID step whose integral and last error persist between
 * calls.
 */
#include "PlnWindFollower.h"

SPlnWindFollower::SPlnWindFollower()
    : value(0.0f),
      target(0.0f),
      kp(1.0f),
      ki(0.0f),
      kd(0.0f),
      lastOutput(0.0f),
      integral(0.0f),
      previousError(0.0f),
      started(0) {}

float SPlnWindFollower::Step(float t) {
    // Such a t changes nothing. With the default gains, 0.5 covers half the remaining gap.
    if (t == 0.0f || t > 1.0f) return value;
    const float error = t * (target - value);
    const float output =
        (integral + error) * ki + error * kp + (started ? (previousError - error) * kd : 0.0f);
    integral += error;
    started = 1;
    previousError = error;
    lastOutput = output;
    value += output;
    return value;
}
