#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "BaseMemoryStream.h"
#include "CnkFileOutput.h"
#include "GdIdAdministration.h"
#include "GdTriggerManager.h"
#include "ScriptLuaState.h"
#include "ScriptMain.h"
#include "ScriptStateMachine.h"

// The script host over the step clock and the id administration alone; scripts hand what they build to one
// transition ("t", of machine "census") that the test then reads.
class ScriptTestHostTest : public ::testing::Test {
protected:
    ScriptTestHostTest() {
        CGdTriggerManager::GetInstance();
        CGdIdAdministration::GetInstance();
        CScriptMain::Create();
        Run("m = ScriptMain:CreateStateMachine('census', 0)\n"
            "s = m:AddState('A')\n"
            "t = s:AddTransition('T', s)\n");
    }
    ~ScriptTestHostTest() override {
        CScriptMain::Destroy();
        CGdIdAdministration::GetInstance().Clear();
        CGdIdAdministration::DestroyTheInstance();
        CGdTriggerManager::DestroyTheInstance();
    }
    static CScriptMain& Host() { return *CScriptMain::Get(); }
    static void Run(const std::string& code) { Host().GetLuaState().RunString(code); }
    static CScriptTransition& Transition() {
        const CScriptState& state = *Host().GetStateMachines().at("census")->GetStates().begin()->second;
        return *state.GetTransitions()[0];
    }
    // Chunk 4000 of the host as a save game writes it.
    static std::string SaveGame() {
        CBaseMemoryStreamOutput file;
        {
            CCnkFileOutput writer(&file, 1, 1, false);
            Host().Save(writer, 2, nullptr);
        }
        return std::string(reinterpret_cast<const char*>(file.GetData()), file.GetSize());
    }
};
