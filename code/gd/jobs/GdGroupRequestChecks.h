#pragma once

#include <cstdint>
#include <vector>

// What a group ordered to switch a lever or to loot a target should do. The group commands ask before they
// act; neither check validates the target beyond its rules, the job chains handle the rest.
enum EGdGroupRequest : uint32_t {
    GROUP_REQUEST_REFUSE = 1,
    GROUP_REQUEST_ACT_NOW = 2,  // a figure of the player already stands at the target
    GROUP_REQUEST_SEND = 3,     // send the group's figures to the target
};

// `player`: entity id of the commanding player; `group`: its member figure ids (missing ones are ignored);
// `lever`: entity id of an object with a lever aspect. Asks the threat and command checks of IGdJobs and the
// path lengths of IGdPathManager.
uint32_t CheckCmdGroupSwitchLeverRequest(uint32_t player, const std::vector<uint32_t>& group, uint32_t lever);
// `target`: an object or a dead figure with a loot aspect. A member with a live invisibility spell lets the
// group pass a threatened target.
uint32_t CheckCmdGroupLootRequest(uint32_t player, const std::vector<uint32_t>& group, uint32_t target);
