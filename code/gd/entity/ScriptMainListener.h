#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ScriptSoundParameters.h"

class CGdEntityRef;
struct CMatVector2;
struct CMatVector3;

// The presentation events of the script host: cut scenes, camera, sound, dialogue, effects, fog of war and
// what scripts ask of the figures' visuals. The host passes each event on unchanged to every registered
// listener; every event does nothing by default, a presenter overrides those it shows.
class CScriptMainListener {
public:
    virtual ~CScriptMainListener() = default;

    virtual void SetQuestState() {}
    virtual void SetStillCamera(const CMatVector3& /*position*/, const CMatVector3& /*target*/) {}
    virtual void StopStillCamera() {}
    virtual void CutSceneBegin(const std::string& /*name*/) {}
    virtual void CutSceneEnd() {}
    virtual void CutSceneSay(const std::string& /*textTag*/, const std::string& /*tag*/, const std::string& /*text*/,
                             uint32_t /*colour*/, int32_t /*sayMode*/) {}
    virtual void CutSceneOutCry(const std::string& /*textTag*/, const std::string& /*tag*/,
                                const std::string& /*text*/, uint32_t /*colour*/, uint8_t /*flag*/,
                                const std::string& /*sound*/) {}
    virtual void PlayOneTimeAnim(const CGdEntityRef& /*entity*/, const std::string& /*animation*/,
                                 uint32_t /*value*/) {}
    // A set flag places the effect at the tagged entity's position instead of on its visual.
    virtual void StartEffect(const std::string& /*tag*/, const std::string& /*effect*/, uint32_t /*flag*/) {}
    virtual void StopEffect(const std::string& /*tag*/) {}
    virtual void StartSound(const CScriptSoundParameters& /*sound*/) {}
    virtual void StartSound(const std::string& /*sound*/, uint32_t /*value*/) {}
    virtual void StopSound(const std::string& /*sound*/) {}
    virtual void StartVisualTimer(uint32_t /*seconds*/) {}
    virtual void DisplayVisualText(std::string /*text*/) {}
    virtual void StopVisualTimer(uint32_t /*seconds*/) {}
    virtual void VisualTimerUpdate(uint32_t /*remaining*/) {}
    virtual void Say(const std::string& /*tag*/, const std::string& /*textTag*/, const std::string& /*text*/,
                     uint32_t /*answerId*/, uint32_t /*colour*/) {}
    virtual void Choice(const std::string& /*textTag*/, const std::string& /*text*/, uint32_t /*answerId*/,
                        uint32_t /*colour*/) {}
    virtual void DialogStarted(const std::string& /*speakerTag*/, const std::string& /*npcTag*/) {}
    virtual void DialogRequestEnd(const std::string& /*speakerTag*/, const std::string& /*npcTag*/) {}
    virtual void ShowChoices() {}
    virtual void AddCameraTake(const std::string& /*file*/, const std::string& /*source*/,
                               const std::string& /*target*/) {}
    virtual void CameraTrackBegin() {}
    virtual void CameraTrackEnd() {}
    virtual void SetCurrentTake(const std::string& /*take*/) {}
    virtual void FigureFreeze(const std::string& /*tag*/) {}
    // Radius in grid cells, eye height in world units; the key names the area for FOWCover.
    virtual void FOWDiscover(int32_t /*key*/, const CMatVector2& /*position*/, float /*radius*/,
                             float /*eyeHeight*/, int32_t /*value*/) {}
    virtual void FOWCover(int32_t /*key*/) {}
    virtual void MinimapAlert(const CMatVector2& /*position*/, uint8_t /*kind*/) {}
    virtual void SetCamera(const std::string& /*camera*/, uint8_t /*flag*/) {}
    virtual void FigureHideWeapons(const std::string& /*tag*/, uint32_t /*hide*/) {}
    // Shows the figures whose NPC tag is listed (and, with the flag, the avatars and heroes); hides the rest.
    virtual void FigureRenderOnly(const std::vector<std::string>& /*tags*/, uint32_t /*flag*/) {}
    virtual void FigureRenderOnlyUnhide() {}
    virtual void ThirdPersonFigureLookAtDirection(const std::string& /*tag*/) {}
    virtual void SwitchMap(const std::string& /*map*/, const std::string& /*a*/, const std::string& /*b*/) {}
    virtual void EndGame() {}
    virtual void PlayBinkVideo(const std::string& /*video*/) {}
    virtual void FigureCopyEquipment(const std::string& /*sourceTag*/, const std::string& /*targetTag*/) {}
    virtual void FadeIn() {}
};
