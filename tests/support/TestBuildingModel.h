#pragma once

// A building model written as the model files hold it: a 4 × 4 collision mesh up to height 3 with its box
// tree, the same mesh as placement shape, and the locators given (kind 4: work place, kind 7: aim point).

#include <cstdint>
#include <string>
#include <vector>

#include "FmtDrsFile.h"

FmtLocator ModelLocator(uint32_t kind, float x, float y, float z);

std::string BuildingModelDrs(const std::vector<FmtLocator>& locators);
