/*
 * Connects the game world to the one script host through the IGdScriptMain interface. The service
 * stores no host itself: calls look up the current one when they arrive, and those that need a
 * host do nothing without it. Swapping worlds moves the host in and out of an opaque holder, so at
 * most one is current at a time.
 */
#include "ScriptServices.h"

#include <string>

#include "GdGameDataServices.h"
#include "ScriptActionsValue.h"
#include "ScriptMain.h"

namespace {
// The game world's view of the one script host.
class CScriptMainService : public IGdScriptMain {
public:
    void CreateNew() override { CScriptMain::Create(); }
    void CreateFromFile(CCnkFileInput& file, CGdListenerLoadSaveLoad* links) override {
        CScriptMain::CreateOrLoad(file, 2, links);
    }
    void Save(CCnkFileOutput& writer, int mode, CGdListenerLoadSaveSave* links) override {
        if (CScriptMain* host = CScriptMain::Get()) host->Save(writer, mode, links);
    }
    void PostScriptLoad(const std::string& path) override {
        if (CScriptMain* host = CScriptMain::Get()) host->PostScriptLoad(path);
    }
    void Destroy() override { CScriptMain::Destroy(); }
    // Takes the current host out, installs the one held in `aside`, if any, and hands the first
    // back in `aside`. Swapping again with the same holder restores the earlier host. A null
    // `aside` leaves the world without a host.
    void SwapWorldData(std::unique_ptr<IGdWorldData>& aside) override {
        auto mine = std::make_unique<SKept>();
        mine->host = CScriptMain::Exchange(nullptr);
        if (auto* kept = dynamic_cast<SKept*>(aside.get())) CScriptMain::Exchange(std::move(kept->host));
        aside = std::move(mine);
    }
    bool Exists() const override { return CScriptMain::Get() != nullptr; }
    void AddListener(CScriptMainListener* listener, const char* description) override {
        if (CScriptMain* host = CScriptMain::Get()) host->AddListener(listener, description);
    }
    void RemoveListener(CScriptMainListener* listener) override {
        if (CScriptMain* host = CScriptMain::Get()) host->RemoveListener(listener);
    }
    void Broadcast(const std::function<void(CScriptMainListener&)>& event) override {
        if (CScriptMain* host = CScriptMain::Get()) host->BroadcastEvent(event);
    }
    void ModifyValue(const std::string& firstText, const std::string& variable, uint32_t value,
                     uint32_t operation) override {
        // Values arrive unsigned but are used as signed: 4294967295 becomes -1.
        CScriptActionValueModify(firstText, variable, int32_t(value), uint8_t(operation)).Execute();
    }
    void RunFunction(const std::string& text1, const std::string& text2, const std::string& tag) override {
        if (CScriptMain* host = CScriptMain::Get()) host->RunFunction(text1, text2, tag);
    }
    // The number is stored as signed decimal text, so 4294967295 becomes "-1". An empty tag
    // addresses the host's own variables.
    void SetValue(const std::string& tag, const std::string& text1, uint32_t value) override {
        if (CScriptMain* host = CScriptMain::Get())
            host->SetVariable(text1, std::to_string(int32_t(value)), tag);
    }
    void ReloadScripts() override {
        if (CScriptMain::Get()) CScriptMain::Reload();
    }

private:
    // Owns the host while it is set aside: destroying the holder destroys the host with it.
    struct SKept : IGdWorldData {
        std::unique_ptr<CScriptMain> host;
    };
};
}  // namespace

void ScriptInstallServices() {
    // Static because only its address is handed over; it has to outlive the worlds that use it.
    static CScriptMainService host;
    IGdScriptMain::SetDefault(&host);
}
