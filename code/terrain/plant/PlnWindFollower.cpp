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
