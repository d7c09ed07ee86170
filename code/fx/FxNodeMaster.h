#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "DrwNode.h"
#include "FxContext.h"
#include "FxNode.h"
#include "GeoAABox.h"

class CDrwResource;
class CFsException;
class CFxNodeMaster;
class CFxNodeMasterHelper;
class CGeoHeightField;
class CSkAnimation;
class CSkAnimNode;
class CSkSkeleton;
class CSkSkeletonInstance;
class CXmlDomElement;
class CXmlNodeHandle;
class CFxTrackFloat;
class CFxTrackVector3;

// Reads an effect file into a master: its elements (children of the master's draw node, each linked through
// a CFxNodeLink), tracks, static parameters, time window and skeleton. Throws CFsException when the file
// cannot be opened or read, with what was read before kept. The XML reader (CFxNodeMaster::ReadEffectFile)
// is installed by default; tests and benchmarks put their own effects in its place.
class IFxEffectFileReader {
public:
    virtual ~IFxEffectFileReader() = default;
    virtual void Read(CFxNodeMaster& master, const std::string& path) = 0;

    // Not owned; null installs the XML reader.
    static void Set(IFxEffectFileReader* reader);
    static IFxEffectFileReader& Get();
};

// The root of one effect: owns the effect context its elements point to, the effect's own skeleton and
// animation, its sound settings and its elements (the children of its draw node). A template is loaded once
// per file by the effect cache and never drawn; an instance is copied from a template for each visual.
// GUI thread only.
class CFxNodeMaster : public CFxNode, public CDrwNode {
public:
    // Plain: a nested effect sharing `context` (the enclosing effect's).
    CFxNodeMaster(SFxContext* context, IDrwScene* scene, std::unique_ptr<CDrwNodeLink> link,
                  CFxNodeMasterHelper* translator, int32_t previewMode);
    // Instancing: deep copies of the template's tracks and elements with new links, its context values with
    // a fresh time window, an own skeleton instance; shares the translator (not owned by the instance's
    // elements).
    CFxNodeMaster(const CFxNodeMaster& effectTemplate, IDrwScene* scene, std::unique_ptr<CDrwNodeLink> link);
    // Loading: reads the file (the file layer's errors are logged under "FX" and leave what was read).
    CFxNodeMaster(const std::string& path, const CGeoHeightField* heightField, IDrwScene* scene,
                  CDrwNode* sourceNode, CDrwNode* destinationNode, CSkSkeletonInstance* sourceSkeleton,
                  CSkSkeletonInstance* destinationSkeleton, std::unique_ptr<CDrwNodeLink> link,
                  CFxNodeMasterHelper* translator, int32_t previewMode);
    // Deletes the translator when owned; releases the skeleton; the elements go with the draw node.
    ~CFxNodeMaster() override;

    // Expired masters delete themselves in Update while this is on (the default). Process-wide.
    static void SetAutomaticDeletion(bool on);
    static bool GetAutomaticDeletion();

    // CFxNode
    void SetContext(SFxContext* context) override;  // also on every element
    // 0 "SoundFilename", 1 "SoundDistanceMin", 2 "SoundDistanceMax", 3 "SoundLoop", 4 "SoundVolume".
    void SetParameter(const SFxStaticParameter& parameter) override;
    void GetParameter(SFxStaticParameter& parameter) const override;
    // 3 "Anim": the animation time of the own skeleton.
    void ApplyScalar(int32_t id, float value) override;
    // 0 "Translate" in local axes, 1 "Rotate" (Y, then Z, then X), 2 "Scale" rows.
    void ApplyVector(int32_t id, const CMatVector3& value) override;
    void Describe(SFxDescription& description) const override;
    // Also to the elements, so nested effects translate with the same helper.
    void SetHelper(CFxNodeMasterHelper* helper) override;
    void SetOwnsHelper(bool owns) override { m_OwnsTranslator = owns; }

    // CDrwNode
    std::unique_ptr<CDrwNode> Clone(IDrwScene* scene) const override;
    void UpdateVolumes() override;
    // Clock, expiry, identity, tracks; false after deleting itself (expired, automatic deletion on).
    bool Update(CDspView& view) override;

    void SetSkeleton(const std::string& skeletonPath, const std::string& animationPath);
    void ReleaseSkeleton();
    // Forgets the skeleton data without releasing or deleting it.
    void ResetSkeletonFields();
    void CollapseBounds();
    // Only a path whose extension is exactly ".xml" is taken; exceptions of loading its variants are
    // swallowed, keeping what was added.
    void SetSoundFile(const std::string& path);
    void SetSound(const std::string& path, float distanceMin, float distanceMax, int32_t loop, float volume);
    // current := clock; a non-empty window moves to start there with its old length.
    void RestartTimeWindow();
    // Through the installed effect-file reader.
    void LoadFromFile(const std::string& path);
    // A file-layer error met reading `path`: level ERROR, module "FX".
    static void LogFileError(const CFsException& error, const std::string& path);
    // The effect file's root (any name) into this master: skeleton and animation beside the file, a window
    // of "length" seconds from the clock's time, the setup values and name, then its children. A file that
    // does not parse reads nothing; one that cannot be opened throws CFsException.
    void ReadEffectFile(const std::string& path);
    // Stores the setup values and writes this effect as `directory` + `fileName`; nested effects that are not
    // embedded are written beside it. Throws CFsException when a file cannot be written.
    void SaveToFile(const std::string& directory, const std::string& fileName, const std::string& setupFileName,
                    int32_t setupSourceId, int32_t setupTargetId);
    void SaveAs(const std::string& path, const std::string& setupFileName, int32_t setupSourceId,
                int32_t setupTargetId);

    // The children of one node's XML element from `first` on, `directory` being the effect file's: the
    // node's tracks are replaced, its statics set, its "Element"s created under `master`'s draw node.
    static void ReadChildren(CFxNodeMaster& master, CFxNode& node, const CXmlNodeHandle& first,
                             const std::string& directory);
    // The "Entry" children of a "Track" element; a repeated index replaces the earlier value.
    static void ReadFloatEntries(CFxTrackFloat& track, const CXmlNodeHandle& trackElement);
    static void ReadVectorEntries(CFxTrackVector3& track, const CXmlNodeHandle& trackElement);
    // The node and its subtree as "Effect" (the saving root) or "Element".
    static std::unique_ptr<CXmlDomElement> WriteNode(CFxNodeMaster& saving, CFxNode& node, bool root,
                                                     const std::string& directory);
    // One "Track" per track, named from the description's track parameters.
    static void WriteTracks(const SFxDescription& description, const TrackList& tracks, CXmlDomElement& element);
    // Resets the context's times, inputs and sound values (not the sound file) and reads the file again;
    // its elements are added to those present.
    void ReloadFromFile(const std::string& path);

    SFxContext& GetOwnContext() { return m_OwnContext; }
    const SFxContext& GetOwnContext() const { return m_OwnContext; }
    const CGeoAABox& GetBounds() const { return m_Bounds; }
    void SetBounds(const CGeoAABox& bounds) { m_Bounds = bounds; }
    int32_t GetEmbedded() const { return m_Embedded; }
    void SetEmbedded(int32_t embedded) { m_Embedded = embedded; }
    CFxNodeMasterHelper* GetTranslator() const { return m_Translator; }
    bool GetOwnsTranslator() const { return m_OwnsTranslator; }
    int32_t GetPreviewMode() const { return m_PreviewMode; }
    CSkSkeletonInstance* GetSkeletonInstance() const { return m_SkeletonInstance.get(); }
    const CSkAnimNode* GetAnimationTree() const { return m_AnimationTree.get(); }
    const std::string& GetSkeletonPath() const { return m_SkeletonPath; }
    const std::string& GetAnimationPath() const { return m_AnimationPath; }
    const std::string& GetSetupFileName() const { return m_SetupFileName; }
    int32_t GetSetupSourceId() const { return m_SetupSourceId; }
    int32_t GetSetupTargetId() const { return m_SetupTargetId; }
    void SetSetup(const std::string& fileName, int32_t sourceId, int32_t targetId);

private:
    // The fields every constructor starts from (loading constructor step 2).
    // Skeleton instance, animation and tree for the skeleton, animated once.
    void BuildSkeletonInstance(const CSkSkeleton* skeleton);
    void CloneElementsOf(const CFxNodeMaster& effectTemplate, IDrwScene* scene);
    static void UseEffectDirectory(const std::string& path);

    SFxContext m_OwnContext;
    CGeoAABox m_Bounds{-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
    int32_t m_Embedded = 0;
    CFxNodeMasterHelper* m_Translator = nullptr;
    CDrwResource* m_SkeletonResource = nullptr;  // one pool reference
    std::unique_ptr<CSkAnimation> m_Animation;
    std::unique_ptr<CSkAnimNode> m_AnimationTree;
    std::unique_ptr<CSkSkeletonInstance> m_SkeletonInstance;
    std::string m_SkeletonPath;
    std::string m_AnimationPath;
    int32_t m_PreviewMode = 0;
    bool m_OwnsTranslator = true;
    std::string m_SetupFileName;
    int32_t m_SetupSourceId = -1;
    int32_t m_SetupTargetId = -1;
    CMatMatrix43 m_Frame;  // the local transform the tracks build during Update
};
