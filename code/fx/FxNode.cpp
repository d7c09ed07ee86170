/*
 * Stores a node's tracks and turns their values into parameter calls. Animated tracks are kept
 * sorted by id and evaluated on every ApplyTracks; constant tracks are applied when added, when
 * reclassified and by ApplyAll. Either way, tracks grouped under one id are multiplied and reach
 * the node as a single ApplyScalar or ApplyVector call. Those hooks do nothing here, so a derived
 * kind overrides the ones it needs. The context is borrowed, and the tracks are owned.
 */
#include "FxNode.h"

#include <algorithm>

#include "FxContext.h"
#include "FxTrack.h"

namespace {
// Products of CFxTrack values: vectors component by component.
CMatVector3 FxNodeMultiply(const CMatVector3& a, const CMatVector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

// Hands the product of count tracks of one id (at(i) gives the i-th) to the node: vectors when the first is.
template <typename TrackAt>
void FxNodeApplyProduct(CFxNode& node, size_t count, TrackAt at, const SFxContext& context) {
    // Needs at least one track. The first decides the value kind and the others are cast to it
    // unchecked, so tracks sharing an id must all be of one kind. Scalars 2, 0.5 and 3 arrive as
    // one call with 3.
    CFxTrack* first = at(0);
    if (first->IsVector()) {
        CMatVector3 value = static_cast<CFxTrackVector3*>(first)->GetVector(context);
        for (size_t i = 1; i < count; ++i)
            value = FxNodeMultiply(value, static_cast<CFxTrackVector3*>(at(i))->GetVector(context));
        node.ApplyVector(first->GetParameterId(), value);
    } else {
        float value = static_cast<CFxTrackFloat*>(first)->GetFloat(context);
        for (size_t i = 1; i < count; ++i) value *= static_cast<CFxTrackFloat*>(at(i))->GetFloat(context);
        node.ApplyScalar(first->GetParameterId(), value);
    }
}

// Each run of consecutive tracks of one id is one group.
void FxNodeApplyRuns(CFxNode& node, const CFxNode::TrackList& tracks, const SFxContext& context) {
    // Only neighbours are grouped, which is why the animated list is kept sorted: ids 5, 5, 9 give
    // two calls, the first with the product of both fives.
    for (size_t first = 0; first < tracks.size();) {
        size_t last = first + 1;
        while (last < tracks.size() && tracks[last]->GetParameterId() == tracks[first]->GetParameterId()) ++last;
        FxNodeApplyProduct(node, last - first, [&](size_t i) { return tracks[first + i].get(); }, context);
        first = last;
    }
}

// Ids 0, 1 and 2 are the translate, rotate and scale channels, which CFrame rebuilds from the
// identity each frame. Even an unchanging value must be applied again every time, or it would be
// lost.
bool FxNodeAlwaysAnimated(int32_t id) { return id == 0 || id == 1 || id == 2 || id == 4; }

CFxNode::TrackList::iterator FxNodeFind(CFxNode::TrackList& list, const CFxTrack* track) {
    return std::find_if(list.begin(), list.end(), [track](const auto& t) { return t.get() == track; });
}

bool FxNodeHoldsId(const CFxNode::TrackList& list, int32_t id) {
    return std::any_of(list.begin(), list.end(), [id](const auto& t) { return t->GetParameterId() == id; });
}

// Copies the tracks themselves, so editing one node's tracks leaves the other's alone.
CFxNode::TrackList FxNodeCopyTracks(const CFxNode::TrackList& tracks) {
    CFxNode::TrackList copy;
    copy.reserve(tracks.size());
    for (const auto& track : tracks) copy.push_back(FxCopyTrack(*track));
    return copy;
}

// Evaluated for nodes that have none yet (a node is given its context when it joins an effect).
const SFxContext g_FxNodeNoContext;
}  // namespace

CFxNode::CFxNode(SFxContext* context) : m_Context(context) {}

// The tracks are duplicated but the context pointer is shared with the source until SetContext
// replaces it. Copying applies no parameter.
CFxNode::CFxNode(const CFxNode& other)
    : m_AnimatedTracks(FxNodeCopyTracks(other.m_AnimatedTracks)),
      m_ConstantTracks(FxNodeCopyTracks(other.m_ConstantTracks)),
      m_FileName(other.m_FileName),
      m_Name(other.m_Name),
      m_Context(other.m_Context) {}

CFxNode& CFxNode::operator=(const CFxNode& other) {
    if (this == &other) return *this;
    // The old tracks are destroyed here, so pointers obtained earlier from GetTracks on this node
    // are dead afterwards.
    m_AnimatedTracks = FxNodeCopyTracks(other.m_AnimatedTracks);
    m_ConstantTracks = FxNodeCopyTracks(other.m_ConstantTracks);
    m_Name = other.m_Name;
    m_FileName = other.m_FileName;
    m_Context = other.m_Context;
    return *this;
}

CFxNode::~CFxNode() = default;

void CFxNode::SetParameter(const SFxStaticParameter&) {}
void CFxNode::ApplyScalar(int32_t, float) {}
void CFxNode::ApplyVector(int32_t, const CMatVector3&) {}
void CFxNode::Describe(SFxDescription& description) const { description.fileName = m_FileName; }
void CFxNode::GetParameter(SFxStaticParameter&) const {}
void CFxNode::SetHelper(CFxNodeMasterHelper*) {}
void CFxNode::SetOwnsHelper(bool) {}
void CFxNode::SetContext(SFxContext* context) { m_Context = context; }

void CFxNode::AppendParameter(std::vector<SFxParameter>& list, int32_t position) {
    list.push_back(CFxXmlStrings::GetInstance().GetTrackParameter(position));
}

void CFxNode::AppendStaticParameter(std::vector<SFxStaticParameter>& list, int32_t position) {
    list.push_back(CFxXmlStrings::GetInstance().GetStaticParameter(position));
}

// Fills in values only for entries already in the list, such as those added by
// AppendStaticParameter; it adds none itself.
void CFxNode::GetParameters(SFxDescription& description) const {
    for (SFxStaticParameter& parameter : description.staticParameters) GetParameter(parameter);
}

// Lets tracks be evaluated before the node has joined an effect; the fallback has times of 0 and
// size and power of 1.
const SFxContext& CFxNode::ContextOrDefault() const { return m_Context ? *m_Context : g_FxNodeNoContext; }

void CFxNode::AppendAnimated(std::unique_ptr<CFxTrack> track) {
    m_AnimatedTracks.push_back(std::move(track));
    // Sorting brings equal ids together for FxNodeApplyRuns; a stable sort also keeps tracks of
    // one id in the order they were added.
    std::stable_sort(m_AnimatedTracks.begin(), m_AnimatedTracks.end(),
                     [](const auto& a, const auto& b) { return a->GetParameterId() < b->GetParameterId(); });
}

void CFxNode::AddTrack(std::unique_ptr<CFxTrack> track) {
    // Read before the track is moved away, as it is needed again for the constant case.
    const int32_t id = track->GetParameterId();
    // A track with fewer than two entries still becomes animated when its id already has an
    // animated track, so that both enter the same product.
    if (FxNodeAlwaysAnimated(id) || FxNodeHoldsId(m_AnimatedTracks, id) || track->GetEntryCount() >= 2) {
        AppendAnimated(std::move(track));
        return;
    }
    m_ConstantTracks.push_back(std::move(track));
    // Applies the product of the id's constant tracks, not just the new one: adding 2 beside an
    // existing 3 sends 6.
    ApplyConstantTracks(id);
}

// Erasing destroys the track, so the caller's pointer must not be used afterwards. A pointer this
// node does not hold changes nothing.
void CFxNode::RemoveTrack(CFxTrack* track) {
    if (auto it = FxNodeFind(m_AnimatedTracks, track); it != m_AnimatedTracks.end()) {
        m_AnimatedTracks.erase(it);
    } else if (auto c = FxNodeFind(m_ConstantTracks, track); c != m_ConstantTracks.end()) {
        m_ConstantTracks.erase(c);
    }
}

// To be called after a track's entries were edited. It moves a track from constant to animated but
// never back, and ignores tracks the node does not hold.
void CFxNode::ReclassifyTrack(CFxTrack* track) {
    const int32_t id = track->GetParameterId();
    if (FxNodeAlwaysAnimated(id)) return;
    const auto constant = FxNodeFind(m_ConstantTracks, track);
    if (constant == m_ConstantTracks.end() && FxNodeFind(m_AnimatedTracks, track) == m_AnimatedTracks.end()) return;
    if (FxNodeHoldsId(m_AnimatedTracks, id) || track->GetEntryCount() >= 2) {
        if (constant == m_ConstantTracks.end()) return;  // already animated
        // Taken out before the erase, which would otherwise destroy the track. The object itself
        // stays put, so the caller's pointer remains valid.
        std::unique_ptr<CFxTrack> moved = std::move(*constant);
        m_ConstantTracks.erase(constant);
        AppendAnimated(std::move(moved));
        return;
    }
    // Reached only for constant tracks, since an animated one makes its own id count as held
    // above.
    ApplyConstantTracks(id);
}

// A context passed in replaces the node's own for this call only.
void CFxNode::ApplyTracks(const SFxContext* context) {
    FxNodeApplyRuns(*this, m_AnimatedTracks, context ? *context : ContextOrDefault());
}

void CFxNode::ApplyConstantTracks(int32_t id) {
    std::vector<CFxTrack*> group;
    // Gathers matches from the whole list, so tracks of one id need not be neighbours here.
    for (const auto& track : m_ConstantTracks)
        if (track->GetParameterId() == id) group.push_back(track.get());
    if (!group.empty()) FxNodeApplyProduct(*this, group.size(), [&](size_t i) { return group[i]; }, ContextOrDefault());
    // Comes after the id's own value is applied, so the three dependents are handled with the new
    // division in place. They are re-sent even when no constant track has id 52, and the recursion
    // ends there because none of them is 52.
    if (id == 52) {  // the texture division changes what the shape numbers address
        ApplyConstantTracks(24);
        ApplyConstantTracks(41);
        ApplyConstantTracks(42);
    }
}

void CFxNode::ApplyAll(const SFxDescription& description) {
    // Static parameters go in before the constant tracks; animated tracks wait for ApplyTracks.
    for (const SFxStaticParameter& parameter : description.staticParameters) SetParameter(parameter);
    FxNodeApplyRuns(*this, m_ConstantTracks, ContextOrDefault());
}

std::vector<CFxTrack*> CFxNode::GetTracks(int32_t id, bool create) {
    std::vector<CFxTrack*> tracks;
    for (const auto& track : m_AnimatedTracks)
        if (track->GetParameterId() == id) tracks.push_back(track.get());
    for (const auto& track : m_ConstantTracks)
        if (track->GetParameterId() == id) tracks.push_back(track.get());
    // The range check also guards the table lookup below: an id outside the table returns an empty
    // list even with create set.
    if (!tracks.empty() || !create || id < 0 || id >= CFxXmlStrings::kTrackParameterCount) return tracks;

    const SFxParameter& entry = CFxXmlStrings::GetInstance().GetTrackParameter(id);
    std::unique_ptr<CFxTrack> track;
    if (entry.valueKind == SFxParameter::ValueVector) {
        auto vector = std::make_unique<CFxTrackVector3>(id);
        vector->SetValue(0.0f, entry.defaultValue);
        track = std::move(vector);
    } else {
        auto scalar = std::make_unique<CFxTrackFloat>(id);
        scalar->SetValue(0.0f, entry.defaultValue.x);
        track = std::move(scalar);
    }
    // The raw pointer is noted before ownership passes to AddTrack, which picks the list and, for
    // a constant track, applies the default at once.
    tracks.push_back(track.get());
    AddTrack(std::move(track));
    return tracks;
}

// Invalidates pointers returned by GetTracks; values already applied are not taken back.
void CFxNode::DeleteTracks() {
    m_AnimatedTracks.clear();
    m_ConstantTracks.clear();
}
