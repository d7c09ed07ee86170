#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FxXmlStrings.h"

class CFxNodeMasterHelper;
class CFxTrack;
struct CMatVector3;
struct SFxContext;

// What a node tells an authoring front end about itself: copies of the table entries it takes.
struct SFxDescription {
    std::string typeName;  // "Effect", "Emitter" …
    std::string fileName;
    std::vector<SFxParameter> trackParameters;
    std::vector<SFxStaticParameter> staticParameters;
};

// The interface every effect element and the effect master implement, with two owned track lists:
// animated tracks (kept in ascending parameter id, equal ids in the order added) evaluated every frame and
// constant tracks applied once when added. The context is not owned. GUI thread only.
class CFxNode {
public:
    using TrackList = std::vector<std::unique_ptr<CFxTrack>>;

    explicit CFxNode(SFxContext* context = nullptr);
    // Deep copy of both track lists, name, file name and the context pointer.
    CFxNode(const CFxNode& other);
    CFxNode& operator=(const CFxNode& other);
    virtual ~CFxNode();

    virtual void SetParameter(const SFxStaticParameter& parameter);
    virtual void ApplyScalar(int32_t id, float value);
    virtual void ApplyVector(int32_t id, const CMatVector3& value);
    // The base fills the file name only.
    virtual void Describe(SFxDescription& description) const;
    virtual void GetParameter(SFxStaticParameter& parameter) const;
    virtual void SetHelper(CFxNodeMasterHelper* helper);
    virtual void SetOwnsHelper(bool owns);
    virtual void SetContext(SFxContext* context);

    const TrackList& GetAnimatedTracks() const { return m_AnimatedTracks; }
    const TrackList& GetConstantTracks() const { return m_ConstantTracks; }
    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }
    const std::string& GetFileName() const { return m_FileName; }
    void SetFileName(const std::string& fileName) { m_FileName = fileName; }
    SFxContext* GetContext() const { return m_Context; }

    // A copy of the table entry at `position` appended to the description's list.
    static void AppendParameter(std::vector<SFxParameter>& list, int32_t position);
    static void AppendStaticParameter(std::vector<SFxStaticParameter>& list, int32_t position);
    // GetParameter for every static entry of the description, in order.
    void GetParameters(SFxDescription& description) const;

    // Takes ownership. Translate, Rotate, Scale and Color, and any id already animated, join the animated
    // list; otherwise a track of fewer than 2 entries is constant and applied at once, one of more animated.
    void AddTrack(std::unique_ptr<CFxTrack> track);
    // Deletes the track from the animated list, else from the constant list; a track in neither is left
    // alone. Nothing is re-applied.
    void RemoveTrack(CFxTrack* track);
    // After a track's entries changed: moves it to the animated list or re-applies its constant group.
    void ReclassifyTrack(CFxTrack* track);
    // The per-frame step: each run of one id in the animated list, as the product of its tracks, through
    // ApplyVector or ApplyScalar. Null: the node's own context.
    void ApplyTracks(const SFxContext* context = nullptr);
    // The product of the constant tracks of the id at the node's own context; 52 re-applies 24, 41, 42.
    void ApplyConstantTracks(int32_t id);
    // SetParameter for every static entry, then the constant list grouped as ApplyTracks groups.
    void ApplyAll(const SFxDescription& description);
    // The tracks of the id, animated first. With `create` and none there, one new track holding the table's
    // default at key 0 is added and returned.
    std::vector<CFxTrack*> GetTracks(int32_t id, bool create);
    void DeleteTracks();

private:
    void AppendAnimated(std::unique_ptr<CFxTrack> track);
    const SFxContext& ContextOrDefault() const;

    TrackList m_AnimatedTracks;
    TrackList m_ConstantTracks;
    std::string m_FileName;
    std::string m_Name;
    SFxContext* m_Context;
};
