/*
 * Builds the folder table once, on the first GetInstance, and derives the product folder, the base
 * folder and the product list from it through GetString.
 */
#include "EdProductHub.h"

#include <memory>

#include "BaseAssert.h"

namespace {
std::unique_ptr<CEdProductHub> g_Hub;
}  // namespace

CEdProductHub::CEdProductHub() {
    // The map must be filled before the GetString calls below, which read it; a missing entry
    // would give an empty folder name.
    m_ProductMap[eAddon1] = "addon1";
    m_ProductMap[eAddon2] = "addon2";
    m_ProductMap[eMod] = "mod";
    m_ProductMap[eBase] = "base";
    m_ProductFolder = GetString(eAddon1);
    m_BaseFolder = GetString(eBase);
    m_ProductList = {GetString(eBase), GetString(eAddon1)};
}

CEdProductHub& CEdProductHub::GetInstance() {
    if (!g_Hub) g_Hub.reset(new CEdProductHub());
    return *g_Hub;
}

void CEdProductHub::Release() {
    g_Hub.reset();
}

std::string CEdProductHub::GetString(TProductType type) const {
    if (type > eMod) {
        AssertFailedMsg("EdProductHub", 42, "CEdProductHub::GetString", "_Type %i to high", int(type));
        return {};
    }
    const auto it = m_ProductMap.find(type);
    return it != m_ProductMap.end() ? it->second : std::string();
}
