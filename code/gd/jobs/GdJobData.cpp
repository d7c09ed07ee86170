/*
 * Answers job length questions from CResMain by default, through a pointer that Set keeps from
 * being null, so Get dereferences it unchecked.
 */
#include "GdJobData.h"

#include "ResMain.h"

namespace {
class CJobDataRes : public IGdJobData {
public:
    int32_t JobDurationGet(uint32_t jobType) const override { return CResMain::GetInstance().JobDurationGet(jobType); }
};

CJobDataRes g_JobDataRes;
IGdJobData* g_JobDataService = &g_JobDataRes;
}  // namespace

IGdJobData& IGdJobData::Get() {
    return *g_JobDataService;
}

void IGdJobData::Set(IGdJobData* service) {
    g_JobDataService = service ? service : &g_JobDataRes;
}
