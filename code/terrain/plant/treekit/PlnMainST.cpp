/*
 * Keeps one loaded tree resource per name, counts its users and passes the camera on to the kit.
 * The resources use the kit and the manager that made them, so both must outlive them.
 */
#include "PlnMainST.h"

#include "PlnResourceST.h"
#include "PlnWindST.h"

namespace {
CPlnMainST* g_PlnMainST = nullptr;
}  // namespace

CPlnMainST::CPlnMainST(std::unique_ptr<ITreeKit> kit) : m_Kit(std::move(kit)) {
    g_PlnMainST = this;
}

CPlnMainST::~CPlnMainST() {
    // Trees before the kit they were made by.
    m_Trees.clear();
    // Leaves the pointer alone if a later manager has replaced this one.
    if (g_PlnMainST == this) g_PlnMainST = nullptr;
}

CPlnMainST* CPlnMainST::GetInstance() {
    return g_PlnMainST;
}

CPlnResource* CPlnMainST::LoadTree(const std::string& name, std::uint32_t seed) {
    const auto found = m_Trees.find(name);
    if (found != m_Trees.end()) {
        // A repeated load ignores the new seed; the first one stays.
        ++found->second.references;
        return found->second.resource.get();
    }
    // Built before the map entry exists, so an exception from loading leaves no entry with a null
    // resource.
    auto resource = std::make_unique<CPlnResourceST>(*this, *m_Kit, name, seed, 0.0f);
    STree& tree = m_Trees[name];
    tree.seed = seed;
    tree.references = 1;
    tree.resource = std::move(resource);
    return tree.resource.get();
}

void CPlnMainST::ReleaseTree(CPlnResource* resource) {
    for (auto it = m_Trees.begin(); it != m_Trees.end(); ++it) {
        if (it->second.resource.get() != resource) continue;
        if (--it->second.references == 0) m_Trees.erase(it);
        return;
    }
}

std::unique_ptr<CPlnWind> CPlnMainST::CreateWind(const void* parameters) {
    return std::make_unique<CPlnWindST>(parameters);
}

void CPlnMainST::SetCamera(const CMatVector3& position) {
    const float eye[3] = {position.x, position.y, position.z};
    const float direction[3] = {1.0f, 0.0f, 0.0f};
    // The kit needs the new eye before the leaf tables are read.
    m_Kit->SetCamera(eye, direction);
    for (auto& [name, tree] : m_Trees) tree.resource->UpdateLeafTable();
}
