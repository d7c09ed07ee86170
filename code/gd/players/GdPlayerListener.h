#pragma once

#include <cstdint>
#include <string>

#include "GdEntityListener.h"

class CGdEntity;
class CGdPlayer;

// What a human player tells the listeners of its user interface: dialogs, looting and travel stones.
// Every event does nothing by default; told in list order over a copy of the list.
class CGdPlayerListener : public CGdEntityListener {
public:
    using ListenerInterface = CGdPlayerListener;
    using ListenerExtends = CGdEntityListener;

    // First thing in the player's destructor.
    virtual void OnPlayerDestroy(CGdPlayer* /*player*/) {}
    virtual void OnDialogSelected(CGdPlayer* /*player*/, const std::string& /*text*/, uint32_t /*value*/) {}
    virtual void OnDialogStarted(CGdPlayer* /*player*/, const std::string& /*text1*/,
                                 const std::string& /*text2*/) {}
    virtual void OnDialogStopped(CGdPlayer* /*player*/, const std::string& /*text1*/,
                                 const std::string& /*text2*/) {}
    // `target`: the entity id of the loot target.
    virtual void OnLootOpened(CGdPlayer* /*player*/, uint32_t /*target*/) {}
    virtual void OnLootTaken(CGdPlayer* /*player*/, uint32_t /*target*/, uint32_t /*value*/) {}
    virtual void OnLootClosed(CGdPlayer* /*player*/, uint32_t /*target*/) {}
    virtual void OnTravelStoneClaimed(CGdPlayer* /*player*/, CGdEntity* /*stoneOwner*/) {}
};
