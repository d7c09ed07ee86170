#pragma once

#include <cstdint>

// The job lengths of the game database (`CResMain::JobDurationGet`) as the jobs read them. Answered by
// CResMain unless Set installed another answer (not owned); Set(nullptr) returns to it.
class IGdJobData {
public:
    virtual ~IGdJobData() = default;
    // Milliseconds; 0 for a job type that is not listed.
    virtual int32_t JobDurationGet(uint32_t jobType) const = 0;

    static IGdJobData& Get();
    static void Set(IGdJobData* service);
};
