/*
 * Turns calls on the script host into calls on the outside world: presenters registered in
 * m_Listeners, and one optional tutorial interface. An event method wraps a single listener call
 * in a lambda and hands it to Broadcast, which runs it on the registered presenters before the
 * method returns; nothing is queued. The visual countdown adds a little state: StartVisualTimer
 * fixes an end step, UpdateVisualTimer has to be called as steps pass, and it calls
 * StopVisualTimer once the end lies behind. Tutorial calls bypass the listener list and go
 * straight to m_Tutorial, when one is set.
 */
#include "ScriptMain.h"

#include "GdTriggerManager.h"
#include "ScriptMainListener.h"
#include "ScriptTutorial.h"

// --- presenters ---

void CScriptMain::AddListener(CScriptMainListener* listener, const char* description) {
    // Does not look for duplicates: a listener added twice hears each event twice and needs two
    // RemoveListener calls. The listener must not be null, since Broadcast dereferences it
    // unchecked. Only the pointer of `description` is stored, so the text has to outlive the
    // entry; a string literal does.
    m_Listeners.emplace_back(listener, description);
}

// Takes out one entry and keeps the order of the rest: with A, B, A registered, removing A leaves
// B, A, and A still hears events, now after B.
void CScriptMain::RemoveListener(CScriptMainListener* listener) {
    for (auto it = m_Listeners.begin(); it != m_Listeners.end(); ++it) {
        if (it->first == listener) {
            // The erase invalidates `it`, so the loop must be left at once.
            m_Listeners.erase(it);
            return;
        }
    }
}

// Over a copy: a listener may add or remove listeners while it is told; a removed one still hears this event.
template <class Event>
void CScriptMain::Broadcast(Event&& event) {
    // The copy holds bare pointers, so a listener taken off the list during an event must stay
    // alive until that event has ended. One added during an event is first told of the next one.
    // An event raised from inside a listener makes its own copy and finishes before the outer one
    // goes on.
    const std::vector<std::pair<CScriptMainListener*, const char*>> listeners = m_Listeners;
    // An exception from one listener leaves the loop, and the listeners after it miss the event.
    for (const auto& entry : listeners) event(*entry.first);
}

// The way in for other source files: the body of the Broadcast template stands in this one, so
// they cannot instantiate it. An empty function throws std::bad_function_call at the first
// listener and goes unnoticed when there is none.
void CScriptMain::BroadcastEvent(const std::function<void(CScriptMainListener&)>& event) { Broadcast(event); }

// Carries no quest, owner or state; a listener that needs them has to look them up itself.
void CScriptMain::SetQuestState() {
    Broadcast([&](CScriptMainListener& listener) { listener.SetQuestState(); });
}

// The vectors are the caller's own objects and the host stores neither, so a presenter that needs
// them after its call must keep its own copy. The same goes for the other events that pass
// references.
void CScriptMain::SetStillCamera(const CMatVector3& position, const CMatVector3& target) {
    Broadcast([&](CScriptMainListener& listener) { listener.SetStillCamera(position, target); });
}

void CScriptMain::StopStillCamera() {
    Broadcast([&](CScriptMainListener& listener) { listener.StopStillCamera(); });
}

void CScriptMain::CutSceneBegin(const std::string& name) {
    Broadcast([&](CScriptMainListener& listener) { listener.CutSceneBegin(name); });
}

// The host does not track whether a cut scene runs, so an end without a matching CutSceneBegin is
// passed on all the same.
void CScriptMain::CutSceneEnd() {
    Broadcast([&](CScriptMainListener& listener) { listener.CutSceneEnd(); });
}

// Has the argument list of Say but reaches a different listener method, which is how a presenter
// tells cut-scene lines from ordinary ones.
void CScriptMain::CutSceneSay(const std::string& textTag, const std::string& tag, const std::string& text,
                              uint32_t colour, uint32_t duration) {
    Broadcast(
        [&](CScriptMainListener& listener) { listener.CutSceneSay(textTag, tag, text, colour, duration); });
}

void CScriptMain::CutSceneOutCry(const std::string& textTag, const std::string& tag, const std::string& text,
                                 uint32_t colour, uint8_t flag, const std::string& sound) {
    Broadcast([&](CScriptMainListener& listener) {
        listener.CutSceneOutCry(textTag, tag, text, colour, flag, sound);
    });
}

// Names its target by entity reference, while events such as StartEffect and FigureFreeze send a
// script tag and leave any lookup to the listener.
void CScriptMain::PlayOneTimeAnim(const CGdEntityRef& entity, const std::string& animation, uint32_t value) {
    Broadcast([&](CScriptMainListener& listener) { listener.PlayOneTimeAnim(entity, animation, value); });
}

void CScriptMain::StartEffect(const std::string& tag, const std::string& effect, uint32_t flag) {
    Broadcast([&](CScriptMainListener& listener) { listener.StartEffect(tag, effect, flag); });
}

void CScriptMain::StopEffect(const std::string& tag) {
    Broadcast([&](CScriptMainListener& listener) { listener.StopEffect(tag); });
}

void CScriptMain::StartSound(const CScriptSoundParameters& sound) {
    Broadcast([&](CScriptMainListener& listener) { listener.StartSound(sound); });
}

void CScriptMain::StartSound(const std::string& sound, uint32_t value) {
    Broadcast([&](CScriptMainListener& listener) { listener.StartSound(sound, value); });
}

// Sends the name alone, so it cannot single out one of several plays started under the same name.
void CScriptMain::StopSound(const std::string& sound) {
    Broadcast([&](CScriptMainListener& listener) { listener.StopSound(sound); });
}

void CScriptMain::Say(const std::string& textTag, const std::string& tag, const std::string& text,
                      uint32_t colour, uint32_t duration) {
    Broadcast([&](CScriptMainListener& listener) { listener.Say(textTag, tag, text, colour, duration); });
}

void CScriptMain::Choice(const std::string& textTag, const std::string& text, uint32_t answerId,
                         uint32_t colour) {
    Broadcast([&](CScriptMainListener& listener) { listener.Choice(textTag, text, answerId, colour); });
}

void CScriptMain::DialogStarted(const std::string& speakerTag, const std::string& npcTag) {
    Broadcast([&](CScriptMainListener& listener) { listener.DialogStarted(speakerTag, npcTag); });
}

void CScriptMain::DialogRequestEnd(const std::string& speakerTag, const std::string& npcTag) {
    Broadcast([&](CScriptMainListener& listener) { listener.DialogRequestEnd(speakerTag, npcTag); });
}

// The host gathers no answers: a presenter that shows them together has to collect the Choice
// calls itself until this one arrives.
void CScriptMain::ShowChoices() {
    Broadcast([&](CScriptMainListener& listener) { listener.ShowChoices(); });
}

void CScriptMain::AddCameraTake(const std::string& file, const std::string& source,
                                const std::string& target) {
    Broadcast([&](CScriptMainListener& listener) { listener.AddCameraTake(file, source, target); });
}

void CScriptMain::CameraTrackBegin() {
    Broadcast([&](CScriptMainListener& listener) { listener.CameraTrackBegin(); });
}

void CScriptMain::CameraTrackEnd() {
    Broadcast([&](CScriptMainListener& listener) { listener.CameraTrackEnd(); });
}

void CScriptMain::SetCurrentTake(const std::string& take) {
    Broadcast([&](CScriptMainListener& listener) { listener.SetCurrentTake(take); });
}

void CScriptMain::FigureFreeze(const std::string& tag) {
    Broadcast([&](CScriptMainListener& listener) { listener.FigureFreeze(tag); });
}

void CScriptMain::FOWDiscover(int32_t key, const CMatVector2& position, float radius, float eyeHeight,
                              int32_t value) {
    Broadcast([&](CScriptMainListener& listener) {
        listener.FOWDiscover(key, position, radius, eyeHeight, value);
    });
}

// The host keeps no record of the keys given to FOWDiscover, so matching this key to an earlier
// one is up to the listeners.
void CScriptMain::FOWCover(int32_t key) {
    Broadcast([&](CScriptMainListener& listener) { listener.FOWCover(key); });
}

void CScriptMain::MinimapAlert(const CMatVector2& position, uint8_t kind) {
    Broadcast([&](CScriptMainListener& listener) { listener.MinimapAlert(position, kind); });
}

void CScriptMain::SetCamera(const std::string& camera, uint8_t flag) {
    Broadcast([&](CScriptMainListener& listener) { listener.SetCamera(camera, flag); });
}

void CScriptMain::FigureHideWeapons(const std::string& tag, uint32_t hide) {
    Broadcast([&](CScriptMainListener& listener) { listener.FigureHideWeapons(tag, hide); });
}

void CScriptMain::FigureRenderOnly(const std::vector<std::string>& tags, uint32_t flag) {
    Broadcast([&](CScriptMainListener& listener) { listener.FigureRenderOnly(tags, flag); });
}

// Carries no tags: what a presenter hid for FigureRenderOnly it has to remember itself.
void CScriptMain::FigureRenderOnlyUnhide() {
    Broadcast([&](CScriptMainListener& listener) { listener.FigureRenderOnlyUnhide(); });
}

void CScriptMain::ThirdPersonFigureLookAtDirection(const std::string& tag) {
    Broadcast([&](CScriptMainListener& listener) { listener.ThirdPersonFigureLookAtDirection(tag); });
}

void CScriptMain::SwitchMap(const std::string& map, const std::string& a, const std::string& b) {
    Broadcast([&](CScriptMainListener& listener) { listener.SwitchMap(map, a, b); });
}

void CScriptMain::EndGame() {
    Broadcast([&](CScriptMainListener& listener) { listener.EndGame(); });
}

void CScriptMain::PlayBinkVideo(const std::string& video) {
    Broadcast([&](CScriptMainListener& listener) { listener.PlayBinkVideo(video); });
}

void CScriptMain::FigureCopyEquipment(const std::string& sourceTag, const std::string& targetTag) {
    Broadcast([&](CScriptMainListener& listener) { listener.FigureCopyEquipment(sourceTag, targetTag); });
}

void CScriptMain::FadeIn() {
    Broadcast([&](CScriptMainListener& listener) { listener.FadeIn(); });
}

// --- visual timer ---

void CScriptMain::StartVisualTimer(uint32_t seconds) {
    // To run another length, call StopVisualTimer first; otherwise the old end and seconds stay in
    // force.
    if (IsVisualTimerActive()) return;
    const uint32_t step = CGdTriggerManager::GetInstance().GetStep();
    // Ten steps count as one second: 30 seconds started at step 1000 end at step 1300.
    m_VisualTimerEnd = step + seconds * 10;
    m_VisualTimerSeconds = seconds;
    // The stamp is the timer's on/off mark, read by IsVisualTimerActive. It is set before the
    // presenters are told, so one that queries the host from its call finds the new timer.
    m_VisualTimerStamp = CRPGScriptData::SRPGScriptTimeStamp("", step);
    Broadcast([&](CScriptMainListener& listener) { listener.StartVisualTimer(seconds); });
}

void CScriptMain::DisplayVisualText(const std::string& text) {
    // Keeps the text the same for every listener, even if one of them changes the string the
    // caller passed in.
    const std::string copy = text;
    Broadcast([&](CScriptMainListener& listener) { listener.DisplayVisualText(copy); });
}

// Also when the timer runs out by itself: the presenters get the seconds last sent.
void CScriptMain::StopVisualTimer() {
    // There is no check for a running timer: a stop without one still reaches the presenters, with
    // whatever seconds are stored.
    m_VisualTimerStamp.Disable();
    Broadcast([&](CScriptMainListener& listener) { listener.StopVisualTimer(m_VisualTimerSeconds); });
}

void CScriptMain::UpdateVisualTimer() {
    if (!IsVisualTimerActive()) return;
    const uint32_t step = CGdTriggerManager::GetInstance().GetStep();
    // Strictly less, so the end step itself still counts as running: a timer ending at 1300
    // reports 0 seconds at step 1300 and stops at 1301. Returning here also keeps the unsigned
    // subtraction below from wrapping.
    if (m_VisualTimerEnd < step) {
        StopVisualTimer();
        return;
    }
    // Rounds down to whole seconds: with the end at 1300, steps 1001 to 1010 all give 29 and step
    // 1011 gives 28. The presenters are told on every call, also when the number has not changed.
    // The value is stored because StopVisualTimer sends it.
    m_VisualTimerSeconds = (m_VisualTimerEnd - step) / 10;
    Broadcast([&](CScriptMainListener& listener) { listener.VisualTimerUpdate(m_VisualTimerSeconds); });
}

// --- tutorial ---

int32_t CScriptMain::TutorialFigureSelected(const std::string& tag) {
    // The pattern of the queries below: the interface's answer goes back unchanged, and a script
    // cannot tell a 0 from it from the 0 for no interface. The pointer is not owned, so whoever
    // set it must clear it with SetTutorial(nullptr) before the object goes.
    return m_Tutorial ? m_Tutorial->TutorialFigureSelected(tag) : 0;
}

int32_t CScriptMain::TutorialGroupContainsUnits(uint8_t group, int32_t unit, int32_t amount) {
    return m_Tutorial ? m_Tutorial->TutorialGroupContainsUnits(group, unit, amount) : 0;
}

int32_t CScriptMain::TutorialUnitAmountSelected(int32_t amount) {
    return m_Tutorial ? m_Tutorial->TutorialUnitAmountSelected(amount) : 0;
}

int32_t CScriptMain::TutorialEquipmentDialogVisible(uint8_t dialog) {
    return m_Tutorial ? m_Tutorial->TutorialEquipmentDialogVisible(dialog) : 0;
}

int32_t CScriptMain::TutorialQuestbookDialogVisible(uint8_t dialog) {
    return m_Tutorial ? m_Tutorial->TutorialQuestbookDialogVisible(dialog) : 0;
}

int32_t CScriptMain::TutorialAvatarHasMinLevel(const std::string& playerTag, uint16_t level) {
    return m_Tutorial ? m_Tutorial->TutorialAvatarHasMinLevel(playerTag, level) : 0;
}

int32_t CScriptMain::TutorialAvatarHasSkill(const std::string& playerTag, int32_t skill) {
    return m_Tutorial ? m_Tutorial->TutorialAvatarHasSkill(playerTag, skill) : 0;
}

int32_t CScriptMain::TutorialAvatarHasItemEquipped(const std::string& playerTag, int32_t item) {
    return m_Tutorial ? m_Tutorial->TutorialAvatarHasItemEquipped(playerTag, item) : 0;
}

int32_t CScriptMain::TutorialAvatarIsCastingSpell(const std::string& playerTag, int32_t spell) {
    return m_Tutorial ? m_Tutorial->TutorialAvatarIsCastingSpell(playerTag, spell) : 0;
}

int32_t CScriptMain::TutorialFigureIsFollowing(const std::string& followerTag, const std::string& targetTag) {
    return m_Tutorial ? m_Tutorial->TutorialFigureIsFollowing(followerTag, targetTag) : 0;
}

int32_t CScriptMain::TutorialRallyPointInRange(const std::string& playerTag, uint8_t buildingType,
                                               const CMatVector3& position, float range) {
    return m_Tutorial ? m_Tutorial->TutorialRallyPointInRange(playerTag, buildingType, position, range) : 0;
}

int32_t CScriptMain::TutorialIsTextOnScreen(int32_t textId) {
    return m_Tutorial ? m_Tutorial->TutorialIsTextOnScreen(textId) : 0;
}

int32_t CScriptMain::TutorialIsTextFinished(int32_t textId) {
    return m_Tutorial ? m_Tutorial->TutorialIsTextFinished(textId) : 0;
}

int32_t CScriptMain::TutorialIsLootDialogVisible() {
    return m_Tutorial ? m_Tutorial->TutorialIsLootDialogVisible() : 0;
}

int32_t CScriptMain::TutorialIsCameraActive(int32_t cameraId) {
    return m_Tutorial ? m_Tutorial->TutorialIsCameraActive(cameraId) : 0;
}

int32_t CScriptMain::TutorialInventoryPageSelected(uint8_t page) {
    return m_Tutorial ? m_Tutorial->TutorialInventoryPageSelected(page) : 0;
}

int32_t CScriptMain::TutorialSpellMemorized(const std::string& playerTag, uint8_t first, uint8_t second) {
    return m_Tutorial ? m_Tutorial->TutorialSpellMemorized(playerTag, first, second) : 0;
}

int32_t CScriptMain::TutorialGetBuildingTypeSelected(uint16_t buildingType) {
    return m_Tutorial ? m_Tutorial->TutorialGetBuildingTypeSelected(buildingType) : 0;
}

int32_t CScriptMain::TutorialGetBuildHouseMouseToolActive(uint16_t toolValue) {
    return m_Tutorial ? m_Tutorial->TutorialGetBuildHouseMouseToolActive(toolValue) : 0;
}

int32_t CScriptMain::TutorialStateSet(const std::string& stateName) {
    return m_Tutorial ? m_Tutorial->TutorialStateSet(stateName) : 0;
}

void CScriptMain::TutorialSay(int32_t textId, const std::string& first, const std::string& second,
                              uint8_t flag, int32_t value) {
    // Orders return nothing, so the caller does not learn whether a tutorial received them.
    if (m_Tutorial) m_Tutorial->TutorialSay(textId, first, second, flag, value);
}

void CScriptMain::TutorialSetSolved(int32_t value) {
    if (m_Tutorial) m_Tutorial->TutorialSetSolved(value);
}

void CScriptMain::ItemDeleteButtonEnable(int32_t enable) {
    if (m_Tutorial) m_Tutorial->ItemDeleteButtonEnable(enable);
}

void CScriptMain::SetTutorialState(const std::string& state) {
    if (m_Tutorial) m_Tutorial->SetTutorialState(state);
}

void CScriptMain::ResetTutorialState(const std::string& state) {
    if (m_Tutorial) m_Tutorial->ResetTutorialState(state);
}

void CScriptMain::TutorialSetUIMarker(float a, float b, float c, float d, const std::string& text) {
    if (m_Tutorial) m_Tutorial->TutorialSetUIMarker(a, b, c, d, text);
}

void CScriptMain::TutorialResetUIMarker() {
    if (m_Tutorial) m_Tutorial->TutorialResetUIMarker();
}

int32_t CScriptMain::TutorialGetSkillPointsLeft(const std::string& playerTag, uint8_t selector,
                                                uint32_t minimum) {
    // Without a tutorial the answer is 0 even for a `minimum` of 0, which an attached one would
    // always meet.
    if (!m_Tutorial) return 0;
    // Unlike the other queries, the comparison is made here and the interface is not given
    // `minimum`: with 3 points left, a minimum of 3 gives 1 and a minimum of 4 gives 0.
    return m_Tutorial->TutorialGetSkillPointsLeft(playerTag, selector) >= minimum ? 1 : 0;
}
