/*
 * Puts visual effects into the scene and ends them again. Model-bound, link, cast and buff effects
 * copy a template requested from the effect cache, hang on a draw node through a link, and may
 * then get a host size, a lifetime and a sound. Their common base enters timed ones with the
 * visual manager and takes them out on destruction. Link and buff effects also listen to game
 * entities and delete themselves when one goes, while positioned and impact effects are scene
 * nodes that carry an effect and delete themselves in Update once their end time has passed. A
 * bare pointer to any of these that delete themselves is therefore good only until the next such
 * event or update.
 */
#include "VisFxNode.h"

#include <cmath>

#include "BaseTimer.h"
#include "FxCache.h"
#include "GdEntity.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdJobChain.h"
#include "GdJobManager.h"
#include "GdJobsCast.h"
#include "GdWorld.h"
#include "IDrwScene.h"
#include "ResMain.h"
#include "ResSpell.h"
#include "SceDAQ.h"
#include "VisAnimationSet.h"
#include "VisManager.h"
#include "VisSound.h"
#include "VisTime.h"

namespace {
constexpr std::uint32_t kVisFxTreeList = 0;  // the draw nodes' list of the spatial tree
// Upper end of the fade ramp: the sine is 0 at 0, 1 at half of this value and about 0 again here,
// so one ramp fades in and out.
constexpr float kVisFxPi = 3.1415927f;

// One flag for the whole process. RequestTemplate passes it on inverted, so a change affects later
// requests and not effects that already exist.
bool g_VisKeepEffectsCached = false;

bool VisFxIsFigure(const CGdEntity* entity) { return entity && entity->GetCategory() == CGdEntity::CATEGORY_FIGURE; }

std::unique_ptr<CDrwNodeLink> VisFxLinkTo(CDrwNode& parent) {
    return std::make_unique<CDrwNodeLinkDefault>(&parent, CMatVector3());
}

// The spell whose id the figure's running job holds; 0 when it runs none.
std::uint32_t VisFxCastSpell(const CGdEntity* entity) {
    // Each step passes null on: a null entity, one that is no figure, a figure without a running
    // chain and a job that is not targeted all end in 0.
    const auto* figure = dynamic_cast<const CGdFigure*>(entity);
    const CGdJobChain* chain = figure ? figure->GetJobManager().GetCurrentJobChain() : nullptr;
    const auto* job = chain ? dynamic_cast<const CGdJobTargeted*>(chain->GetCurrentJob()) : nullptr;
    return job ? job->GetSpell() : 0;
}

void VisFxPlaySound(CFxNodeMaster& effect, CDrwNode& node) {
    IVisSound::Get().PlayEffectSound(IVisSound::kEffectEvent, effect, node);
}

// A node without a scene is not entered and its registration stays unset. The destructors still
// call Undo on it, so Undo has to accept that.
void VisFxAddToTree(CBaseRegistration& entry, CDrwNode& node) {
    if (IDrwScene* scene = node.GetScene())
        scene->GetDAQ().AddElement(entry, &node, kVisFxTreeList,
                                   node.GetVolumes().GetBBox(CDrwVolumes::Draw));
}

// Every volume kind from the local box in the world.
void VisFxSetBoxVolumes(CDrwVolumes& volumes, const CGeoAABox& local, const CMatMatrix43& world) {
    // The local box is moved by the node's world transform and the result is stored for each kind,
    // so the Draw box that VisEffectHostSize and the spatial tree read is set as well.
    volumes.Clear();
    const CGeoAABox box = local.Transform(world);
    for (int kind = 0; kind < CDrwVolumes::Count; ++kind) volumes.SetBBox(CDrwVolumes::EType(kind), box);
}

CMatMatrix43 VisFxAt(const CMatVector3& position) {
    CMatMatrix43 transform;
    transform.t = position;
    return transform;
}
}  // namespace

// --- slot resolver ---

void CVisFxNodeMasterHelper::Translate(std::string& out, const std::string& name, int side) const {
    // Any side other than source or destination has no table, and its names then pass through
    // unchanged just as for a model without attachment data.
    const CVisAnimationSet* table = side == SideSource ? m_SourceTable : side == SideDestination ? m_TargetTable : nullptr;
    const int index = table ? CVisAnimationSet::GetAttachmentIndex(name) : -1;
    if (index < 0) {
        out = name;
        return;
    }
    // A non-negative index is possible only with a table, so the dereference needs no further
    // test.
    const auto& attachments = table->GetAttachments();
    const auto it = attachments.find(std::uint8_t(index));
    // A known attachment point without an entry gives the empty name and not the original one, so
    // it can't be taken for a bone of that name.
    out = it == attachments.end() ? std::string() : it->second.bone;
}

float VisEffectHostSize(const CDrwNode& host) {
    const CDrwVolumes& volumes = host.GetVolumes();
    if (!volumes.IsSet(CDrwVolumes::Draw)) return 0.0f;
    const CGeoAABox& box = volumes.GetBBox(CDrwVolumes::Draw);
    const CMatVector3 d = box.max - box.min;
    // A box of 3 by 4 by 0 has the diagonal 5 and gives about 0.333. A diagonal of 15 or more
    // reaches the cap below.
    const float size = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) * 0.06666667f;
    // Written as a negated comparison so that NaN, which fails every ordered comparison, gives 0
    // too.
    if (!(size >= 0.0f)) return 0.0f;
    return size >= 0.99999f ? 0.99999f : size;
}

// --- common part ---

CVisEffectNode::CVisEffectNode(const CFxNodeMaster& effectTemplate, IDrwScene* scene,
                               std::unique_ptr<CDrwNodeLink> link)
    : CFxNodeMaster(effectTemplate, scene, std::move(link)) {
    // Without a manager the effect is still built, but no sweep reads its lifetime.
    if (CVisManager* manager = CVisManager::GetInstance()) manager->RegisterTimedEffect(this);
}

CVisEffectNode::CVisEffectNode(IDrwScene* scene, double startTime, double endTime, std::unique_ptr<CDrwNodeLink> link)
    : CFxNodeMaster(nullptr, scene, std::move(link), nullptr, 0) {
    // The base was built with neither template nor context, so the node is pointed at its own
    // context before the lifetime goes into it. This constructor doesn't register with the
    // manager.
    SetContext(&GetOwnContext());
    GetOwnContext().startTime = float(startTime);
    GetOwnContext().endTime = float(endTime);
}

CVisEffectNode::~CVisEffectNode() {
    // Runs for every way an effect can die, including the self-deletions below, so that the
    // manager keeps no pointer to a destroyed effect.
    if (CVisManager* manager = CVisManager::GetInstance()) {
        manager->FlagEffectDestroyed(this);
        manager->ForgetScriptEffect(this);
    }
}

// Callers that clone a subtree get null for this node and must cope with it.
std::unique_ptr<CDrwNode> CVisEffectNode::Clone(IDrwScene*) const { return nullptr; }

void CVisEffectNode::SetKeepEffectsCached(bool keep) { g_VisKeepEffectsCached = keep; }

bool CVisEffectNode::GetKeepEffectsCached() { return g_VisKeepEffectsCached; }

// The pointer belongs to the world and is fetched anew for each request, so it must not be kept
// beyond the world's life.
const CGeoHeightField* CVisEffectNode::GetWorldHeightField() {
    const CGdIdAdministration* ids = CGdIdAdministration::GetInstancePointer();
    const CGdWorld* world = ids ? ids->GetWorld() : nullptr;
    return world ? &world->GetHeightField() : nullptr;
}

CFxNodeMaster& CVisEffectNode::RequestTemplate(const std::string& name, CDrwNode* source, CDrwNode* target,
                                               CSkSkeletonInstance* sourceSkeleton,
                                               CSkSkeletonInstance* targetSkeleton, CFxNodeMasterHelper* resolver) {
    // The last argument is true while caching is off, which asks the cache to read the file again.
    // The reference is to the cache's own template, which the constructors copy from at once.
    return *CFxCache::GetInstance().GetMaster(name, GetWorldHeightField(), source, target, sourceSkeleton,
                                              targetSkeleton, resolver, !g_VisKeepEffectsCached);
}

double CVisEffectNode::Now() { return CBaseTimer::GetInstance().GetTotalTime(); }

// Replaces whatever window the template brought. With now at 100 and 2.5 seconds the effect runs
// from 100 to 102.5; the sum is formed in double before it is narrowed to float.
void CVisEffectNode::SetLifetime(double now, float seconds) {
    SFxContext& context = GetOwnContext();
    context.startTime = float(now);
    context.endTime = float(now + seconds);
    context.currentTime = 0.0f;
    // Entered at construction only when the template had a window of its own.
    if (CVisManager* manager = CVisManager::GetInstance()) manager->RegisterTimedEffect(this);
}

// --- model-bound effects ---

CVisFxNodeBase::CVisFxNodeBase(const std::string& name, IDrwScene* scene, CDrwNode& parent, CDrwNode* source,
                               CDrwNode* target, CSkSkeletonInstance* sourceSkeleton,
                               CSkSkeletonInstance* targetSkeleton, CFxNodeMasterHelper* resolver,
                               const CMatVector3& offset)
    : CVisEffectNode(RequestTemplate(name, source, target, sourceSkeleton, targetSkeleton, resolver), scene,
                     std::make_unique<CDrwNodeLinkDefault>(&parent, offset)) {}

CVisFxNodeBase* CVisFxNodeBase::Create(const std::string& name, IDrwScene* scene, CDrwNode& parent, CDrwNode* source,
                                       CDrwNode* target, CSkSkeletonInstance* sourceSkeleton,
                                       CSkSkeletonInstance* targetSkeleton, CFxNodeMasterHelper* resolver,
                                       const CMatVector3& offset, bool playSound) {
    auto* effect = new CVisFxNodeBase(name, scene, parent, source, target, sourceSkeleton, targetSkeleton, resolver,
                                      offset);
    // The host size is measured from the parent's Draw box, so the parent is brought up to date
    // first.
    parent.UpdateWorldTransform();
    effect->SetHostSize(parent);
    if (playSound) VisFxPlaySound(*effect, parent);
    return effect;
}

CVisFxNodeBase* CVisFxNodeBase::CreateForTag(const std::string& tag, const std::string& name) {
    const CGdIdAdministration* ids = CGdIdAdministration::GetInstancePointer();
    // A missing administration or an unknown tag becomes a null entity, and the lookup result is
    // tested once for all these cases.
    CVisNode* node = CVisManager::FindEntityNode(ids ? ids->GetEntityByTag(tag) : nullptr);
    if (!node) return nullptr;
    // The node serves as source and as target, and the resolver has no tables, so link names reach
    // the skeleton as they are written in the effect.
    auto* effect = new CVisFxNodeBase(name, node->GetScene(), *node, node, node, node->GetSkeleton(),
                                      node->GetSkeleton(), new CVisFxNodeMasterHelper(), CMatVector3());
    effect->SetHostSize(*node);
    VisFxPlaySound(*effect, *node);
    return effect;
}

// --- link and cast effects ---

CVisFXNode::CVisFXNode(const std::string& name, IDrwScene* scene, CDrwNode* source, CDrwNode* target,
                       CSkSkeletonInstance* sourceSkeleton, CSkSkeletonInstance* targetSkeleton,
                       const CVisAnimationSet* sourceTable, const CVisAnimationSet* targetTable,
                       CGdEntity* sourceEntity, CGdEntity* targetEntity, std::unique_ptr<CDrwNodeLink> link,
                       bool followSource, bool followTarget)
    : CVisEffectNode(RequestTemplate(name, source, target, sourceSkeleton, targetSkeleton,
                                     new CVisFxNodeMasterHelper(sourceTable, targetTable)),
                     scene, std::move(link)),
      m_SourceEntity(sourceEntity),
      m_TargetEntity(targetEntity),
      m_FollowSource(followSource),
      m_FollowTarget(followTarget) {
    // Only followed entities are listened to. If source and target are the same entity,
    // ListensToTarget is false, so a link from an entity to itself gets one notification and is
    // deleted once, not twice.
    if (ListensToSource())
        m_SourceListening.Listen(*m_SourceEntity, static_cast<CGdEntityListener*>(this), "CVisFXNode");
    if (ListensToTarget())
        m_TargetListening.Listen(*m_TargetEntity, static_cast<CGdEntityListener*>(this), "CVisFXNode");
}

CVisFXNode::~CVisFXNode() {
    // Undone in the destructor body, while the listener part of the object still exists, so no
    // notification can reach a half-destroyed effect.
    m_SourceListening.Undo();
    m_TargetListening.Undo();
}

// Requires that the effect was made with new. Nothing may touch the object after this call, and
// the destructor withdraws the other registration.
void CVisFXNode::OnEntityDestroyed(CGdEntity*) { delete this; }

CVisFXNode* CVisFXNode::CreateLink(CVisNode* source, CVisNode* target, const std::string& name, float duration) {
    if (!target || !source) return nullptr;
    const CGdEntity* sourceEntity = source->GetEntity();
    const CGdEntity* targetEntity = target->GetEntity();
    // An empty name falls back to the dummy effect instead of failing. Attachment tables are
    // passed only for figures; for other entities the null table leaves bone names untranslated.
    auto* effect = new CVisFXNode(name.empty() ? kDummyEffect : name, source->GetScene(), source, target,
                                  source->GetSkeleton(), target->GetSkeleton(),
                                  VisFxIsFigure(sourceEntity) ? source->GetAttachmentTable() : nullptr,
                                  VisFxIsFigure(targetEntity) ? target->GetAttachmentTable() : nullptr,
                                  source->GetEntity(), target->GetEntity(), VisFxLinkTo(*source), true, true);
    // A duration of 0 leaves the window copied from the template in place.
    if (duration != 0.0f) effect->SetLifetime(Now(), duration);
    effect->SetHostSize(*source);
    VisFxPlaySound(*effect, *source);
    return effect;
}

CVisFXNode* CVisFXNode::CreateLinkForEntity(std::uint32_t sourceEntityId, CVisNode* target, const std::string& name,
                                            float duration) {
    const CGdIdAdministration* ids = CGdIdAdministration::GetInstancePointer();
    // An unknown id ends in a null source, for which CreateLink returns null.
    return CreateLink(CVisManager::FindEntityNode(ids ? ids->GetEntity(sourceEntityId) : nullptr), target,
                      name, duration);
}

CVisFXNode* CVisFXNode::CreateSpellCast(int kind, CVisNode* source, CVisNode* target, float duration) {
    // Only a figure can run a cast job, and only kinds 1 and 2 select an effect name here;
    // anything else gives no effect.
    if (!target || !source || !VisFxIsFigure(source->GetEntity()) || (kind != 1 && kind != 2)) return nullptr;
    // Read from the job running at this moment, so the effect has to be requested while the source
    // is still casting. Without a targeted job the id is 0, and the lookup below goes on with
    // that.
    const std::uint32_t spell = VisFxCastSpell(source->GetEntity());
    const std::string name = CResMain::GetInstance().SpellGet(spell).GetEffectName(std::uint32_t(kind));
    if (name.empty()) return nullptr;
    const double now = Now();
    // The second skeleton wins where the source has one, so the source's bones are then looked up
    // there. The target uses its ordinary skeleton.
    CSkSkeletonInstance* sourceSkeleton = source->GetSecondSkeleton() ? source->GetSecondSkeleton() : source->GetSkeleton();
    // The source table needs no figure test because the guard above has made it. The source is not
    // followed, so its destruction doesn't reach this effect through a listener.
    auto* effect = new CVisFXNode(name, source->GetScene(), source, target, sourceSkeleton, target->GetSkeleton(),
                                  source->GetAttachmentTable(),
                                  VisFxIsFigure(target->GetEntity()) ? target->GetAttachmentTable() : nullptr,
                                  source->GetEntity(), target->GetEntity(), VisFxLinkTo(*source), false, true);
    if (duration != 0.0f) effect->SetLifetime(now, duration);
    VisFxPlaySound(*effect, *source);
    return effect;
}

// --- buff effects ---

CVisSpellBuffFXNode::CVisSpellBuffFXNode(CGdEntity* spell, const std::string& name, IDrwScene* scene,
                                         CVisNode& target)
    : CVisEffectNode(RequestTemplate(name, &target, &target, target.GetSkeleton(), target.GetSkeleton(),
                                     new CVisFxNodeMasterHelper(target.GetAttachmentTable(),
                                                                target.GetAttachmentTable())),
                     scene, VisFxLinkTo(target)),
      m_Spell(spell) {
    // Same order as for model-bound effects: transform first, then the size taken from the box.
    // Source and target are both this visual, so both sides of a link resolve to its bones.
    target.UpdateWorldTransform();
    SetHostSize(target);
    // A null spell is allowed; the effect is then tied to no entity and ends by other means.
    if (m_Spell)
        m_SpellListening.Listen(*m_Spell, static_cast<CGdEntityListener*>(this),
                                "CVisSpellBuffFXNode::CVisSpellBuffFXNode()");
}

CVisSpellBuffFXNode::~CVisSpellBuffFXNode() {
    m_SpellListening.Undo();
}

void CVisSpellBuffFXNode::OnEntityDestroyed(CGdEntity*) {
    // Leaves its link while the object is still whole, and only then is it deleted.
    SetLink(nullptr);
    delete this;
}

// --- positioned effects ---

CVisPositionedFXNode::CVisPositionedFXNode(IDrwScene* scene, const std::string& name, const CGeoAABox& box,
                                           const CMatVector3& position, float duration, bool fadeOn)
    : CVisNodeBase(scene), m_FadeOn(fadeOn), m_LastFadeTime(CVisEffectNode::Now()), m_LocalBox(box) {
    // The transform has to be set before the tree entry and the effect are made, since both take
    // their place from this node.
    SetTransform(VisFxAt(position));
    VisFxAddToTree(m_TreeEntry, *this);
    // No source, target, skeletons or resolver: the effect gets its place from the link to this
    // node alone.
    m_Effect = CFxCache::GetInstance().CreateEffect(name, scene, CVisEffectNode::GetWorldHeightField(), nullptr,
                                                    nullptr, nullptr, nullptr, nullptr, VisFxLinkTo(*this));
    SFxContext& context = m_Effect->GetOwnContext();
    context.size = VisEffectHostSize(*this);
    m_Ramp = std::make_unique<SVisRamp>();
    const double now = CVisEffectNode::Now();
    // A given duration sets the node's end, the effect's window and the ramp together, so all
    // three finish at once. At time 50 with duration 4 the end is 54 and the ramp runs over 4
    // seconds.
    if (duration != 0.0f) {
        m_EndTime = now + duration;
        context.startTime = float(now);
        context.endTime = float(now + duration);
        context.currentTime = 0.0f;
        m_Ramp->Set(0.0f, kVisFxPi, duration);
    } else {
        // The effect's own window is used unchanged: its end is compared directly with the timer
        // in Update, and its length becomes the length of the ramp.
        m_EndTime = context.endTime;
        m_Ramp->Set(0.0f, kVisFxPi, context.endTime - context.startTime);
    }
    // A fading effect starts invisible, not at the context's default.
    if (m_FadeOn) context.power = std::sin(m_Ramp->current);
    SetFlags(GetFlags() & ~FlagPickable);
}

CVisPositionedFXNode::~CVisPositionedFXNode() {
    // Takes the node out of the spatial tree before it goes, so the tree holds no pointer to a
    // deleted node.
    m_TreeEntry.Undo();
}

void CVisPositionedFXNode::UpdateVolumes() { VisFxSetBoxVolumes(m_Volumes, m_LocalBox, GetWorldTransform()); }

bool CVisPositionedFXNode::Update(CDspView&) {
    const CVisTime* clock = CVisTime::GetInstance();
    // Without a clock the frame is 0, which no stored frame lies below, so the test that follows
    // returns and the node neither fades nor expires.
    const std::uint64_t frame = clock ? clock->GetFrameCount() : 0;
    // A second view drawn in the same frame stops here, which keeps the deletion and fade step to
    // one per frame.
    if (GetLastUpdateFrame() >= frame) return true;
    const double now = CVisEffectNode::Now();
    // Strictly later: at exactly the end time the node still lives for this update. After the
    // deletion only the return is allowed, and false tells the caller that the node is gone.
    if (now > m_EndTime) {
        delete this;
        return false;
    }
    if (m_FadeOn) {
        // Advances by the time since the last fade step and not by a fixed amount, so the fade
        // keeps pace at any frame rate: from 10.00 to 10.02 it moves on by 0.02 seconds.
        m_Ramp->Advance(float(now - m_LastFadeTime));
        m_LastFadeTime = now;
        m_Effect->GetOwnContext().power = std::sin(m_Ramp->current);
    }
    SetLastUpdateFrame(frame);
    return true;
}

// --- impact effects ---

CVisImpactFXNode::CVisImpactFXNode(IDrwScene* scene, const std::string& name, const CGeoAABox& box,
                                   const CMatVector3& position)
    : CVisNodeBase(scene), m_LocalBox(box), m_CreationTime(CVisEffectNode::Now()) {
    SetTransform(VisFxAt(position));
    VisFxAddToTree(m_TreeEntry, *this);
    // The pointer is kept only for this constructor; afterwards the effect is reached through its
    // link to this node.
    CFxNodeMaster* effect = CFxCache::GetInstance().CreateEffect(name, scene, CVisEffectNode::GetWorldHeightField(),
                                                                 nullptr, nullptr, nullptr, nullptr, nullptr,
                                                                 VisFxLinkTo(*this));
    VisFxPlaySound(*effect, *this);
    const SFxContext& context = effect->GetOwnContext();
    // Only the length of the effect's window counts, restarted from now: a window from 0 to 2.5
    // begun at time 40 ends at 42.5.
    m_EndTime = float(context.endTime - context.startTime + CVisEffectNode::Now());
    SetFlags(GetFlags() & ~FlagPickable);
}

CVisImpactFXNode::~CVisImpactFXNode() {
    m_TreeEntry.Undo();
}

void CVisImpactFXNode::UpdateVolumes() { VisFxSetBoxVolumes(m_Volumes, m_LocalBox, GetWorldTransform()); }

bool CVisImpactFXNode::Update(CDspView&) {
    const CVisTime* clock = CVisTime::GetInstance();
    // Without a clock, or before its first counted frame, the node stays alive whatever the time.
    if (!clock || clock->GetFrameCount() == 0) return true;
    // No guard against repeated calls in a frame is needed, since a live node changes nothing
    // here. After false the caller must not use the node again.
    if (CVisEffectNode::Now() > m_EndTime) {
        delete this;
        return false;
    }
    return true;
}
