#include "DrwSkyObjects.h"

void CDrwSkyObjects::SetBody(std::uint32_t body, const SBodySetting& setting) {
    if (body < kBodies) m_Bodies[body] = setting;
}

void CDrwSkyObjects::SetBodyLight(std::uint32_t body, const CMatVector3& direction, const CMatVector3& light) {
    if (body < kBodies) m_Lights[body] = {direction, light};
}

void CDrwSkyObjects::Render(CDspView&) const {}
