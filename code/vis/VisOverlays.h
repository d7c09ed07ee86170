#pragma once

// The overlay nodes above an entity: selection ring, health bar, caption and rising digits.
#include "VisDonutDecal.h"
#include "VisHealthBar.h"
#include "VisText.h"
