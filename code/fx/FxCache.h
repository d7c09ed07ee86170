#pragma once

#include <map>
#include <memory>
#include <string>

#include "BaseSingleton.h"

class CDrwNode;
class CDrwNodeLink;
class CFxNodeMaster;
class CFxNodeMasterHelper;
class CGeoHeightField;
class CSkSkeletonInstance;
class IDrwScene;

// One template master per effect file, keyed by the upper-case path (paths differing in any other way are
// different keys), and instances copied from them. A request writes its values into the template before
// instancing, so requests and the instancing made from them must not interleave. GUI thread only.
class CFxCache : public TBaseSingleton<CFxCache> {
public:
    ~CFxCache() override;

    // The template of the path with the request's source and destination, skeletons and translator; loaded
    // on first request and again with `reload` (earlier instances keep their own copies). The template does
    // not own the translator.
    CFxNodeMaster* GetMaster(const std::string& path, const CGeoHeightField* heightField, CDrwNode* sourceNode,
                             CDrwNode* destinationNode, CSkSkeletonInstance* sourceSkeleton,
                             CSkSkeletonInstance* destinationSkeleton, CFxNodeMasterHelper* translator,
                             bool reload);
    // A new instance of the path's template for the scene; it owns the translator. With a link it is attached
    // and owned by the link's parent, else by the caller.
    CFxNodeMaster* CreateEffect(const std::string& path, IDrwScene* scene,
                                                const CGeoHeightField* heightField, CDrwNode* sourceNode,
                                                CDrwNode* destinationNode, CSkSkeletonInstance* sourceSkeleton,
                                                CSkSkeletonInstance* destinationSkeleton,
                                                CFxNodeMasterHelper* translator, std::unique_ptr<CDrwNodeLink> link);
    // Detaches and deletes every template.
    void Clear();

    size_t GetTemplateCount() const { return m_Templates.size(); }

private:
    friend class TBaseSingleton<CFxCache>;
    CFxCache();

    std::map<std::string, std::unique_ptr<CFxNodeMaster>> m_Templates;
};
