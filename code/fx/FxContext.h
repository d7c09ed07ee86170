#pragma once

#include <cstdint>
#include <string>

#include "FxVariantManager.h"

class CDrwNode;
class CGeoHeightField;
class CSkSkeletonInstance;

// The record every element of one effect points to: its time window and inputs, the objects it plays
// between with their skeletons, the effect's own skeleton, the height field and the sound settings. Nothing
// here is owned; copied field by field when an instance is made. A window with start and end both 0 is
// empty; one with start at or below −1, or start equal to end, never expires.
struct SFxContext {
    float startTime = 0.0f;  // seconds of the frame clock
    float endTime = 0.0f;
    float currentTime = 0.0f;
    float size = 1.0f;   // input of "Size" tracks
    float power = 1.0f;  // input of "Power" tracks
    CDrwNode* sourceNode = nullptr;
    CDrwNode* destinationNode = nullptr;
    CSkSkeletonInstance* sourceSkeleton = nullptr;
    CSkSkeletonInstance* destinationSkeleton = nullptr;
    CSkSkeletonInstance* ownSkeleton = nullptr;  // the master's
    const CGeoHeightField* heightField = nullptr;
    std::string soundFile;
    CFxVariantManager soundVariants;
    float soundDistanceMin = 2.0f;
    float soundDistanceMax = 80.0f;
    float soundVolume = 1.0f;
    int32_t soundLoop = 1;  // "Loop", "No Loop", "Repeat 1x", "Repeat 2x"
};
