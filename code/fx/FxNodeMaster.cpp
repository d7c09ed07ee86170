/*
 * Runs the root node of an effect, which is filled from a file through a replaceable reader or
 * copied from a template. Its elements are draw-node children that take times, objects and
 * skeletons from one context: the root's own when loaded or copied, the enclosing effect's when
 * nested. Update reads the clock, tests for expiry, then rebuilds the local transform from the
 * tracks, which arrive through ApplyVector and ApplyScalar. Context and skeleton have to be in
 * place before elements are made, because a link resolves its joints while it is constructed.
 */
#include "FxNodeMaster.h"

#include <cmath>
#include <cstdint>

#include "BaseStreamException.h"
#include "BaseTimer.h"
#include "DbgLogger.h"
#include "DrwResource.h"
#include "DrwResourcePool.h"
#include "DspBaseTextures.h"
#include "FsPath.h"
#include "FxElementFrame.h"
#include "FxNodeLink.h"
#include "FxNodeMasterHelper.h"
#include "SkAnimation.h"
#include "SkSkeletonInstance.h"

namespace {
class CFxXmlEffectFileReader : public IFxEffectFileReader {
public:
    void Read(CFxNodeMaster& master, const std::string& path) override { master.ReadEffectFile(path); }
};

CFxXmlEffectFileReader g_FxXmlReader;
// Starts at the XML reader and Set swaps null for it, so Get can dereference without a test.
IFxEffectFileReader* g_FxReader = &g_FxXmlReader;
bool g_FxAutomaticDeletion = true;

// ReadEffectFile starts the time window from the same timer, so window and current time can be
// compared.
float FxMasterClock() { return CBaseTimer::GetInstance().GetTotalTime(); }

// The whole number at or below v, held inside the 32-bit range (a file may hold anything).
int32_t FxMasterWholeBelow(float v) {
    // The negated comparison also catches NaN, which gives INT32_MIN; converting NaN or an
    // out-of-range float to int32_t would be undefined.
    if (!(v > -2147483648.0f)) return INT32_MIN;
    if (!(v < 2147483648.0f)) return INT32_MAX;
    // Floor differs from a plain cast below zero: -1.5 gives -2, not -1.
    return int32_t(std::floor(v));
}

// Turns every row by `angle` in the plane of axes a and b: a' = c·a − s·b, b' = s·a + c·b.
void FxMasterTurnRows(CMatMatrix43& m, int a, int b, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    for (auto& row : m.m) {
        // Both old values are needed for both results, so they are copied before the row is
        // overwritten. A quarter turn takes (1, 0) to (0, 1).
        const float x = row[a], y = row[b];
        row[a] = c * x - s * y;
        row[b] = s * x + c * y;
    }
}
}  // namespace

// The pointer is stored as given: an installed reader must stay alive until another is set.
void IFxEffectFileReader::Set(IFxEffectFileReader* reader) { g_FxReader = reader ? reader : &g_FxXmlReader; }

IFxEffectFileReader& IFxEffectFileReader::Get() { return *g_FxReader; }

void CFxNodeMaster::SetAutomaticDeletion(bool on) { g_FxAutomaticDeletion = on; }

bool CFxNodeMaster::GetAutomaticDeletion() { return g_FxAutomaticDeletion; }

// Reads no file and borrows the context, which must outlive this node; tracks and elements are
// added afterwards by the file reader.
CFxNodeMaster::CFxNodeMaster(SFxContext* context, IDrwScene* scene, std::unique_ptr<CDrwNodeLink> link,
                             CFxNodeMasterHelper* translator, int32_t previewMode)
    : CFxNode(nullptr), CDrwNode(scene, std::move(link)), m_Translator(translator), m_PreviewMode(previewMode) {
    SetContext(context);
}

CFxNodeMaster::CFxNodeMaster(const std::string& path, const CGeoHeightField* heightField, IDrwScene* scene,
                             CDrwNode* sourceNode, CDrwNode* destinationNode, CSkSkeletonInstance* sourceSkeleton,
                             CSkSkeletonInstance* destinationSkeleton, std::unique_ptr<CDrwNodeLink> link,
                             CFxNodeMasterHelper* translator, int32_t previewMode)
    : CFxNode(nullptr), CDrwNode(scene, std::move(link)), m_Translator(translator), m_PreviewMode(previewMode) {
    // Filled before the load, since links made while reading look up their joints in these
    // skeletons.
    m_OwnContext.sourceNode = sourceNode;
    m_OwnContext.destinationNode = destinationNode;
    m_OwnContext.sourceSkeleton = sourceSkeleton;
    m_OwnContext.destinationSkeleton = destinationSkeleton;
    m_OwnContext.heightField = heightField;
    SetFileName(path);
    UseEffectDirectory(path);
    SetContext(&m_OwnContext);
    try {
        // A file-layer error still leaves a constructed master; other exceptions leave the
        // constructor.
        LoadFromFile(path);
    } catch (const CFsException& e) {
        LogFileError(e, path);
    }
}

void CFxNodeMaster::LogFileError(const CFsException& error, const std::string& path) {
    CDbgLogger::GetInstance().LogFormat(CDbgLogger::LEVEL_ERROR, "FX", "%s. %s", error.GetMessage().c_str(),
                                        path.c_str());
}

CFxNodeMaster::CFxNodeMaster(const CFxNodeMaster& effectTemplate, IDrwScene* scene, std::unique_ptr<CDrwNodeLink> link)
    : CFxNode(effectTemplate),
      CDrwNode(effectTemplate, scene),
      m_OwnContext(effectTemplate.m_OwnContext),
      m_Bounds(effectTemplate.m_Bounds),
      m_Translator(effectTemplate.m_Translator),
      m_PreviewMode(effectTemplate.m_PreviewMode),
      m_SetupFileName(effectTemplate.m_SetupFileName),
      m_SetupSourceId(effectTemplate.m_SetupSourceId),
      m_SetupTargetId(effectTemplate.m_SetupTargetId) {
    // The copied pointer names the template's skeleton instance. It stays null unless the template
    // has one, in which case BuildSkeletonInstance sets this node's own.
    m_OwnContext.ownSkeleton = nullptr;
    SetContext(&m_OwnContext);
    // The template's window dates from its loading; kept as it was, it could already be over for a
    // later instance.
    RestartTimeWindow();
    if (effectTemplate.m_SkeletonInstance) {
        m_SkeletonPath = effectTemplate.m_SkeletonPath;
        m_AnimationPath = effectTemplate.m_AnimationPath;
        // Takes a pool reference of its own, to match the Release in ReleaseSkeleton.
        m_SkeletonResource = CDrwResourcePool::GetInstance().Acquire(m_SkeletonPath);
        // Comes before the elements are cloned, whose links look up node names in this skeleton.
        BuildSkeletonInstance(effectTemplate.m_SkeletonInstance->GetSkeleton());
    }
    CloneElementsOf(effectTemplate, scene);
    if (link) SetLink(std::move(link));
}

CFxNodeMaster::~CFxNodeMaster() {
    if (m_OwnsTranslator) delete m_Translator;
    m_Translator = nullptr;
    // Needed although the members delete themselves: the pool reference is a raw pointer.
    ReleaseSkeleton();
}

void CFxNodeMaster::SetHelper(CFxNodeMasterHelper* helper) {
    m_Translator = helper;
    // A cached template's nested effects would keep the helper of the first request, deleted with its instance.
    for (CDrwNode* child : GetChildren())
        if (auto* element = dynamic_cast<CFxNode*>(child)) element->SetHelper(helper);
}

void CFxNodeMaster::CloneElementsOf(const CFxNodeMaster& effectTemplate, IDrwScene* scene) {
    for (const CDrwNode* child : effectTemplate.GetChildren()) {
        // For a nested effect this runs the instancing constructor, which comes back here for its
        // own elements.
        std::unique_ptr<CDrwNode> clone = child->Clone(scene);
        CFxNode* element = dynamic_cast<CFxNode*>(clone.get());
        if (element) {
            element->SetHelper(m_Translator);
            // A master owns its helper by default, so without this a nested clone would delete the
            // shared one.
            element->SetOwnsHelper(false);
        }
        const CFxNodeLink* old = dynamic_cast<const CFxNodeLink*>(child->GetLink());
        std::string slot, destinationSlot;
        // Translates from the names as written, not from the template's resolved slots, so another
        // helper can lead the same name to another joint.
        if (old && m_Translator) {
            m_Translator->Translate(slot, old->GetSlotAsWritten(), CFxNodeMasterHelper::SideSource);
            m_Translator->Translate(destinationSlot, old->GetDestinationSlotAsWritten(),
                                    CFxNodeMasterHelper::SideDestination);
        } else if (old) {
            slot = old->GetSlot();
            destinationSlot = old->GetDestinationSlot();
        }
        static const std::string kNone;
        clone->SetLink(std::make_unique<CFxNodeLink>(this, slot, old ? old->GetFlags() : 0, destinationSlot,
                                                     old ? old->GetNodeName() : kNone,
                                                     old ? old->GetSlotAsWritten() : kNone,
                                                     old ? old->GetDestinationSlotAsWritten() : kNone));
        (void)clone.release();  // owned by this node through the link
        // A cloned nested effect has pointed itself and its elements at its own context; this
        // moves them all to the enclosing one.
        if (element) element->SetContext(GetContext());
    }
}

void CFxNodeMaster::UseEffectDirectory(const std::string& path) {
    const std::string directory = CFsPath(path).GetDirectory();
    // A bare file name has no directory; the search path then stays as it was.
    if (directory.empty()) return;
    if (CDspBaseTextures* textures = DspGetTextures()) textures->SetSearchPath(directory, 1);
}

void CFxNodeMaster::SetContext(SFxContext* context) {
    CFxNode::SetContext(context);
    for (CDrwNode* child : GetChildren())
        if (CFxNode* element = dynamic_cast<CFxNode*>(child)) element->SetContext(context);
}

void CFxNodeMaster::SetParameter(const SFxStaticParameter& parameter) {
    switch (parameter.id) {
        case 0:
            SetSoundFile(parameter.stringValue);
            break;
        case 1:
            m_OwnContext.soundDistanceMin = parameter.value.x;
            break;
        case 2:
            m_OwnContext.soundDistanceMax = parameter.value.x;
            break;
        case 3:
            m_OwnContext.soundLoop = FxMasterWholeBelow(parameter.value.x);
            break;
        case 4:
            m_OwnContext.soundVolume = parameter.value.x;
            break;
        default:
            break;
    }
}

void CFxNodeMaster::GetParameter(SFxStaticParameter& parameter) const {
    // Fills all three components because FxFileWriteStatics compares x, y and z with the default.
    auto fill = [&parameter](float v) { parameter.value = CMatVector3(v, v, v); };
    switch (parameter.id) {
        case 0:
            parameter.stringValue = m_OwnContext.soundFile;
            break;
        case 1:
            fill(m_OwnContext.soundDistanceMin);
            break;
        case 2:
            fill(m_OwnContext.soundDistanceMax);
            break;
        case 3:
            fill(float(m_OwnContext.soundLoop));
            break;
        case 4:
            fill(m_OwnContext.soundVolume);
            break;
        default:
            break;
    }
}

void CFxNodeMaster::ApplyScalar(int32_t id, float value) {
    if (id != 3 || !m_SkeletonInstance) return;
    // The tree holds the time; the joints follow after Animate and BuildMatrices, in that order.
    if (m_AnimationTree) m_AnimationTree->parameter = value;
    m_SkeletonInstance->Animate();
    m_SkeletonInstance->BuildMatrices();
}

void CFxNodeMaster::ApplyVector(int32_t id, const CMatVector3& value) {
    switch (id) {
        case 0:
            m_Frame.TranslateLocal(value);
            break;
        case 1:
            // Turns do not commute, so the order Y, Z, X is part of the result.
            FxMasterTurnRows(m_Frame, 0, 2, value.y);  // about Y: x' = c·x − s·z
            FxMasterTurnRows(m_Frame, 0, 1, value.z);  // about Z
            FxMasterTurnRows(m_Frame, 1, 2, value.x);  // about X
            break;
        case 2:
            m_Frame.SetRow(0, m_Frame.GetRow(0) * value.x);
            m_Frame.SetRow(1, m_Frame.GetRow(1) * value.y);
            m_Frame.SetRow(2, m_Frame.GetRow(2) * value.z);
            break;
        default:
            break;
    }
}

void CFxNodeMaster::Describe(SFxDescription& description) const {
    description.typeName = "Effect";
    CFxNode::Describe(description);
    for (int32_t position = 0; position < 4; ++position) AppendParameter(description.trackParameters, position);
    for (int32_t position = 0; position < 5; ++position)
        AppendStaticParameter(description.staticParameters, position);
}

std::unique_ptr<CDrwNode> CFxNodeMaster::Clone(IDrwScene* scene) const {
    return std::unique_ptr<CDrwNode>(new CFxNodeMaster(*this, scene, nullptr));
}

void CFxNodeMaster::UpdateVolumes() {
    m_Volumes.Clear();
    // An unturned, unscaled effect at x = 10 with the initial bounds of half a unit either way
    // spans 9.5 to 10.5.
    const CGeoAABox box = m_Bounds.Transform(GetWorldTransform());
    m_Volumes.SetBBox(CDrwVolumes::Draw, box);
    m_Volumes.SetBBox(CDrwVolumes::Position, box);
}

bool CFxNodeMaster::Update(CDspView&) {
    SFxContext& context = m_OwnContext;
    if (!m_PreviewMode) context.currentTime = FxMasterClock();
    // Equal start and end mean no window and no expiry. With a window of 10 to 13, time 13 still
    // runs and anything later has expired.
    if (context.startTime > -1.0f && context.startTime != context.endTime && context.currentTime > context.endTime) {
        if (m_PreviewMode) {
            context.currentTime = 0.0f;
        } else if (g_FxAutomaticDeletion) {
            // Unhooks the node from its parent before the delete. No member may be touched after
            // it, so the caller learns from false that the node is gone.
            SetLink(nullptr);
            delete this;
            return false;
        }
    }
    // ApplyVector works onto m_Frame; without the fresh identity a constant translation would add
    // up at each update.
    m_Frame = CMatMatrix43();
    ApplyTracks(GetContext());
    SetTransform(m_Frame);
    return true;
}

void CFxNodeMaster::BuildSkeletonInstance(const CSkSkeleton* skeleton) {
    m_Animation = FxElement::ReadAnimation(m_AnimationPath);
    m_AnimationTree = std::make_unique<CSkAnimNode>();
    m_AnimationTree->kind = CSkAnimNode::Sample;
    // Raw pointers: the tree refers to the animation, and the instance to the tree, so
    // ReleaseSkeleton drops the instance first, then the tree, then the animation.
    m_AnimationTree->animationA = m_Animation.get();
    m_AnimationTree->parameter = 0.0f;
    m_SkeletonInstance = std::make_unique<CSkSkeletonInstance>(skeleton);
    m_SkeletonInstance->SetAnimationTree(m_AnimationTree.get());
    m_SkeletonInstance->Animate();
    m_SkeletonInstance->BuildMatrices();
    m_OwnContext.ownSkeleton = m_SkeletonInstance.get();
}

void CFxNodeMaster::SetSkeleton(const std::string& skeletonPath, const std::string& animationPath) {
    const CFsPath skeleton(skeletonPath), animation(animationPath);
    if (m_SkeletonPath == skeleton.GetFileTitle() + skeleton.GetExtension() &&
        m_AnimationPath == animation.GetFileTitle() + animation.GetExtension())
        return;
    // Also clears both paths, so the new ones are stored after it.
    ReleaseSkeleton();
    m_SkeletonPath = skeletonPath;
    m_AnimationPath = animationPath;
    m_SkeletonResource = CDrwResourcePool::GetInstance().Acquire(skeletonPath);
    BuildSkeletonInstance(m_SkeletonResource->GetSkeleton());
}

void CFxNodeMaster::ReleaseSkeleton() {
    if (!m_SkeletonInstance) return;
    m_SkeletonInstance.reset();
    m_AnimationTree.reset();
    m_Animation.reset();
    if (m_SkeletonResource) CDrwResourcePool::GetInstance().Release(m_SkeletonResource);
    m_SkeletonResource = nullptr;
    m_OwnContext.ownSkeleton = nullptr;
    m_SkeletonPath.clear();
    m_AnimationPath.clear();
}

void CFxNodeMaster::ResetSkeletonFields() {
    (void)m_SkeletonInstance.release();
    (void)m_AnimationTree.release();
    (void)m_Animation.release();
    m_SkeletonResource = nullptr;
    m_OwnContext.ownSkeleton = nullptr;
    m_SkeletonPath.clear();
    m_AnimationPath.clear();
}

void CFxNodeMaster::CollapseBounds() {
    UpdateWorldTransform();
    m_Bounds = CGeoAABox(0, 0, 0, 0, 0, 0);
}

void CFxNodeMaster::SetSoundFile(const std::string& path) {
    // The comparison is exact: ".XML" is refused and the former sound stays.
    if (CFsPath(path).GetExtension() != ".xml") return;
    m_OwnContext.soundFile = path;
    try {
        m_OwnContext.soundVariants.Load(path);
    } catch (const std::exception&) {
        // A sound description that cannot be read plays what was added before it.
    }
}

void CFxNodeMaster::SetSound(const std::string& path, float distanceMin, float distanceMax, int32_t loop,
                             float volume) {
    // The other values are set even when the path is refused.
    SetSoundFile(path);
    m_OwnContext.soundDistanceMin = distanceMin;
    m_OwnContext.soundDistanceMax = distanceMax;
    m_OwnContext.soundLoop = loop;
    m_OwnContext.soundVolume = volume;
}

void CFxNodeMaster::RestartTimeWindow() {
    SFxContext& context = m_OwnContext;
    context.currentTime = FxMasterClock();
    if (context.startTime == 0.0f && context.endTime == 0.0f) return;
    // Taken before startTime changes: a window of 5 to 8 restarted at 20 becomes 20 to 23.
    const float length = context.endTime - context.startTime;
    context.startTime = context.currentTime;
    context.endTime = context.currentTime + length;
}

void CFxNodeMaster::LoadFromFile(const std::string& path) { IFxEffectFileReader::Get().Read(*this, path); }

void CFxNodeMaster::ReloadFromFile(const std::string& path) {
    UseEffectDirectory(path);
    SFxContext& context = m_OwnContext;
    // A file without a length sets no window, so the earlier one is dropped here.
    context.startTime = context.endTime = context.currentTime = 0.0f;
    context.size = context.power = 1.0f;
    context.soundDistanceMin = 2.0f;
    context.soundDistanceMax = 80.0f;
    context.soundLoop = 1;
    context.soundVolume = 1.0f;
    LoadFromFile(path);
}

void CFxNodeMaster::SetSetup(const std::string& fileName, int32_t sourceId, int32_t targetId) {
    m_SetupFileName = fileName;
    m_SetupSourceId = sourceId;
    m_SetupTargetId = targetId;
}
