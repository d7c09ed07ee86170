#include <cstdlib>
#include <vector>

#include <lua.hpp>
#include <tinyxml.h>

#include "AiDataStore.h"
#include "BaseStreamException.h"
#include "DbgLogger.h"
#include "FsFileInput.h"
#include "LuaException.h"
#include "ScriptLuaState.h"
#include "XmlFile.h"

namespace {
// An attribute as an integer: atoi, 0 when missing or empty.
int32_t AiXmlAttributeInt(const TiXmlElement& element, const char* name) {
    const char* value = element.Attribute(name);
    return value ? int32_t(std::atoi(value)) : 0;
}

std::string AiXmlAttributeString(const TiXmlElement& element, const char* name) {
    const char* value = element.Attribute(name);
    return value ? std::string(value) : std::string();
}
}  // namespace

int32_t CAiDataStore::LoadGroups() {
    try {
        CXmlFile file(kGroupsFile);
        if (!file.IsLoaded()) return 0;
        const TiXmlElement* root = file.GetDocument().RootElement();
        if (!root) return 1;
        for (const TiXmlElement* group = root->FirstChildElement(); group; group = group->NextSiblingElement()) {
            const std::string name = AiXmlAttributeString(*group, "Name");
            if (name.empty() || !group->FirstChildElement()) continue;
            CategoryMap categories;
            for (const TiXmlElement* entry = group->FirstChildElement(); entry; entry = entry->NextSiblingElement()) {
                const std::string category = AiXmlAttributeString(*entry, "Category");
                categories.emplace(category, AiXmlAttributeInt(*entry, "Percent"));
                // "Random" and "Stop" steer the group's make-up; no unit plays them.
                if (category != "Random" && category != "Stop") m_Roles.try_emplace(category);
            }
            if (!categories.empty()) m_Groups.emplace(name, std::move(categories));
        }
    } catch (const CFsException&) {
        // A missing or unreadable file leaves what was read.
        return 0;
    }
    return 1;
}

int32_t CAiDataStore::LoadBuildingBlackList() {
    try {
        CXmlFile file(kBlackListFile);
        if (!file.IsLoaded()) return 0;
        const TiXmlElement* root = file.GetDocument().RootElement();
        if (!root) return 1;
        for (const TiXmlElement* entry = root->FirstChildElement(); entry; entry = entry->NextSiblingElement())
            m_BuildingBlackList.push_back(AiXmlAttributeInt(*entry, "Id"));
    } catch (const CFsException&) {
        return 0;
    }
    return 1;
}

void CAiDataStore::LoadRanking() {
    // The script is only compiled, never run: a file that is missing or does not compile must not keep maps
    // from being made, opened or saved.
    try {
        std::vector<char> bytes;
        {
            CFsFileInput in(kRankingFile);
            bytes.resize(in.GetSize());
            if (!bytes.empty() && in.Read(bytes.data(), uint32_t(bytes.size())) != bytes.size())
                throw CFsException(1, kRankingFile, "Could not read the whole file");
        }
        auto state = std::make_unique<CScriptLuaState>();
        lua_State* lua = state->GetLuaState();
        // Text only: a precompiled chunk is not checked by Lua and can crash the interpreter.
        const int status = luaL_loadbufferx(lua, bytes.data(), bytes.size(), kRankingFile, "t");
        if (status != LUA_OK) {
            const char* text = lua_tostring(lua, -1);
            throw CLuaException(ScriptLuaStatusCode(status), text ? text : "");
        }
        m_Ranking = std::move(state);
    } catch (const CLuaException& error) {
        CDbgLogger::GetInstance().LogFormat(CDbgLogger::LEVEL_WARN, "AI", "%s does not compile (code %d): %s",
                                            kRankingFile, int(error.GetErrorCode()), error.GetMessageData().c_str());
    } catch (const CBaseStreamException& error) {
        CDbgLogger::GetInstance().LogFormat(CDbgLogger::LEVEL_WARN, "AI", "%s could not be read: %s", kRankingFile,
                                            error.GetMessage().c_str());
    }
}
