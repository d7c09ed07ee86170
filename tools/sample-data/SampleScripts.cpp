// The AI's data files and the Lua scripts: the files the AI data store reads whenever a map is made or opened
// ("Ranking.lua", the group definitions, the building blacklist) and the sample race's unit list; the script
// library the script host runs first, and the sample map's scripts in the folder named after the map.
#include <initializer_list>
#include <string>
#include <utility>

#include "SampleXml.h"

namespace {
using namespace sample_xml;

// The store only compiles it: a table of how much the computer player values each sample unit and building,
// with the function that reads it.
const char* const kRankingLua = R"(-- Ranking of the sample units and buildings for the computer player.
tRanking = {
    tUnits = {
        [1] = { iRank = 1, sRole = "Worker" },
        [2] = { iRank = 3, sRole = "Ranged" },
    },
    tBuildings = {
        [60] = { iRank = 5 },
    },
}

function GetRank(sKind, iId)
    local tEntry = tRanking[sKind] and tRanking[sKind][iId]
    if tEntry == nil then
        return 0
    end
    return tEntry.iRank
end
)";

// What the host runs before the map's scripts. DoScript runs one script file, handing it the table the host
// describes the script and its entity with; PostScriptLoad comes after the last one.
const char* const kScriptLibraryLua = R"(-- The sample root's script library.
function DoScript(tScript)
    local fChunk, sError = loadfile(tScript.sScriptFile)
    if fChunk == nil then
        error(sError, 0)
    end
    fChunk(tScript)
end

function PostScriptLoad()
end
)";

// The platform script: the lever opens and closes the portal, and the map counts the openings.
const char* const kPlatformLua = R"(-- The sample map's platform script.
local tScript = ...
local machine = ScriptMain:CreateStateMachine(tScript.sScriptTag, 0)
ScriptMain:AddIntVariable("PortalOpenings", 0)

local closed = machine:AddState("PortalClosed")
local open = machine:AddState("PortalOpen")

local opening = closed:AddTransition("LeverOn", open)
opening:AddCondition(CScriptConditionLeverState("sample_lever", 1))
opening:AddAction(CScriptActionPortalEnable("sample_portal"))
opening:AddAction(CScriptActionValueModify("", "PortalOpenings", 1, CScriptActionValueModify.Add))

local closing = open:AddTransition("LeverOff", closed)
closing:AddCondition(CScriptConditionLeverState("sample_lever", 0))
closing:AddAction(CScriptActionPortalDisable("sample_portal"))
)";

// The wolf's script (its machine is named by the upper-case tag): while the wolf lives and prowls inside the
// script zone, the computer clan counts it an enemy.
const char* const kWolfLua = R"(-- The script of the entity tagged sample_wolf.
local tScript = ...
local machine = ScriptMain:CreateStateMachine(tScript.sScriptTag, 0)

local roaming = machine:AddState("Roaming")
local spotted = machine:AddState("Spotted")

local seen = roaming:AddTransition("AtTheZone", spotted)
seen:AddCondition(CScriptConditionAND(CScriptConditionScriptTagAlive("sample_wolf"),
                                      CScriptConditionScriptTagInCircleRange("sample_wolf", "sample_zone")))
seen:AddAction(CScriptActionAiAddEnemy("player two", "sample_wolf"))
seen:AddAction(CScriptActionStartSound("base/sound/ack/sample_ack_help.wav", 0))
seen:AddAction(CScriptActionTimeStampSet("WolfSpotted"))

local calmed = spotted:AddTransition("Calmed", roaming)
calmed:AddCondition(CScriptConditionTimeElapsed("WolfSpotted", 30))
calmed:AddAction(CScriptActionAiRemoveEnemy("player two", "sample_wolf"))
)";

void WriteAiFiles(CSampleRoot& root) {
    root.Write(sample::kRankingScript, kRankingLua);

    // The groups the military chiefs fill by name; "Random" and "Stop" steer the make-up and are no roles.
    CXmlDomDocument groups = NewDocument();
    CXmlDomElement& groupList = Add(groups, CXmlDomElement("AiGroups"));
    const struct {
        const char* name;
        std::initializer_list<std::pair<const char*, int>> categories;
    } definitions[] = {{"Standard", {{"Ranged", 40}, {"Mage", 20}, {"Random", 40}}},
                       {"Defend", {{"Ranged", 60}, {"Healer", 20}, {"Random", 20}}},
                       {"LongRange", {{"Ranged", 80}, {"Catapult", 20}}},
                       {"RiderOnly", {{"Rider", 100}, {"Stop", 0}}},
                       {"FlyerOnly", {{"Airborn", 100}, {"Stop", 0}}}};
    for (const auto& definition : definitions) {
        CXmlDomElement& group = Add(groupList, Element("Group", {{"Name", definition.name}}));
        for (const auto& [category, percent] : definition.categories)
            Add(group, Element("Entry", {{"Category", category}, {"Percent", Num(percent)}}));
    }
    Save(root, groups, sample::kAiGroups);

    // The ruin is an NPC building no clan could raise anyway: the list shows its form without forbidding
    // the sample house.
    CXmlDomDocument blackList = NewDocument();
    Add(Add(blackList, CXmlDomElement("AiBuildingBlackList")), Element("Building", {{"Id", "50"}}));
    Save(root, blackList, sample::kAiBlackList);

    // The units the sample race's clans raise, by weight (workers are ordered apart).
    CXmlDomDocument units = NewDocument();
    CXmlDomElement& list = Add(Add(units, CXmlDomElement("RealmUnits")), CXmlDomElement("List"));
    Add(list, Element("Unit", {{"Id", Num(sample::kReplacedUnit)}, {"Weight", "100"}}));
    Save(root, units, sample::kAiRaceUnits);
}
}  // namespace

void SampleWriteScripts(CSampleRoot& root) {
    WriteAiFiles(root);
    root.Write(sample::kScriptLibrary, kScriptLibraryLua);
    root.Write(sample::kPlatformScript, kPlatformLua);
    root.Write(sample::kWolfScript, kWolfLua);
}
