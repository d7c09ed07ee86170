/*
 * Keeps one loaded effect master per path and copies instances from it. GetMaster finds or loads
 * the template and stamps the request's nodes, skeletons and translator into it, and CreateEffect
 * copies the result straight away. The template is therefore shared state: the next request for
 * the same path overwrites what the last one wrote. Clear empties the map and also runs from the
 * destructor.
 */
#include "FxCache.h"

#include "BaseStringConversion.h"
#include "FxNodeMaster.h"

namespace {
std::unique_ptr<CFxNodeMaster> FxCacheLoad(const std::string& path, const CGeoHeightField* heightField,
                                           CDrwNode* sourceNode, CDrwNode* destinationNode,
                                           CSkSkeletonInstance* sourceSkeleton,
                                           CSkSkeletonInstance* destinationSkeleton, CFxNodeMasterHelper* translator) {
    return std::make_unique<CFxNodeMaster>(path, heightField, nullptr, sourceNode, destinationNode, sourceSkeleton,
                                           destinationSkeleton, nullptr, translator, 0);
}
}  // namespace

CFxCache::CFxCache() = default;

CFxCache::~CFxCache() { Clear(); }

CFxNodeMaster* CFxCache::GetMaster(const std::string& path, const CGeoHeightField* heightField, CDrwNode* sourceNode,
                                   CDrwNode* destinationNode, CSkSkeletonInstance* sourceSkeleton,
                                   CSkSkeletonInstance* destinationSkeleton, CFxNodeMasterHelper* translator,
                                   bool reload) {
    // Indexing inserts an empty slot for a new path, so a first load and a reload both go through
    // the test for an empty slot below. If loading throws, the empty slot stays and the next
    // request tries again.
    std::unique_ptr<CFxNodeMaster>& slot = m_Templates[ToUpper(path)];
    if (slot) {
        // Only these values are refreshed on a cached template; the height field is used only when
        // a template is loaded.
        SFxContext& context = slot->GetOwnContext();
        context.sourceNode = sourceNode;
        context.destinationNode = destinationNode;
        context.sourceSkeleton = sourceSkeleton;
        context.destinationSkeleton = destinationSkeleton;
        slot->SetContext(&context);
        slot->SetHelper(translator);
        if (reload) {
            // Link first, then the object, the same order as in Clear. The emptied slot makes the
            // code below load the path anew.
            slot->SetLink(nullptr);
            slot.reset();
        }
    }
    if (!slot)
        slot = FxCacheLoad(path, heightField, sourceNode, destinationNode, sourceSkeleton, destinationSkeleton,
                           translator);
    // Set on cached and fresh templates alike: the instance owns the translator, and a second
    // owner would delete it twice.
    slot->SetOwnsHelper(false);
    return slot.get();
}

CFxNodeMaster* CFxCache::CreateEffect(const std::string& path, IDrwScene* scene, const CGeoHeightField* heightField,
                                      CDrwNode* sourceNode, CDrwNode* destinationNode,
                                      CSkSkeletonInstance* sourceSkeleton, CSkSkeletonInstance* destinationSkeleton,
                                      CFxNodeMasterHelper* translator, std::unique_ptr<CDrwNodeLink> link) {
    CFxNodeMaster* effectTemplate = GetMaster(path, heightField, sourceNode, destinationNode, sourceSkeleton,
                                              destinationSkeleton, translator, false);
    // The copy is taken before another request can write to the template.
    return new CFxNodeMaster(*effectTemplate, scene, std::move(link));
}

void CFxCache::Clear() {
    for (auto& [key, effectTemplate] : m_Templates) {
        // A slot can be empty when a load threw.
        if (effectTemplate) effectTemplate->SetLink(nullptr);
        effectTemplate.reset();
    }
    m_Templates.clear();
}
