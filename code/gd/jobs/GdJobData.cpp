#include "GdJobData.h"

#include "ResMain.h"

namespace {
class CJobDataRes : public IGdJobData {
public:
    int32_t JobDurationGet(uint32_t jobType) const override { return CResMain::GetInstance().JobDurationGet(jobType); }
};

CJobDataRes g_Res;
IGdJobData* g_Service = &g_Res;
}  // namespace

IGdJobData& IGdJobData::Get() {
    return *g_Service;
}

void IGdJobData::Set(IGdJobData* service) {
    g_Service = service ? service : &g_Res;
}
