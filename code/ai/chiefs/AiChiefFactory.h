#pragma once

#include <cstdint>
#include <memory>

#include "AiChiefService.h"

class CAiChiefBase;
class CGdEntityRef;

// Chooses the chief class by the kind the clan asks for and the game mode: kind 0 the construction chief; kind
// 1 the military chief, Coop in game mode 2 and PvP in game mode 3; kind 3 the clockwork chief; no chief for
// other kinds. Made on first use and dropped with the AI data store. The chiefs register their makers at
// start-up (Register, AiChiefsInstallServices); a variant without one makes no chief. Main thread only.
class CAiChiefFactory {
public:
    using FCreate = std::unique_ptr<CAiChiefBase> (*)(const CGdEntityRef& clan);
    using FLoad = std::unique_ptr<CAiChiefBase> (*)(const CGdEntityRef& clan, CBaseStreamInput& in, int mode,
                                                    CGdListenerLoadSaveLoad* links);
    enum EVariant : int32_t {
        VARIANT_CONSTRUCTION = 0,
        VARIANT_MILITARY = 1,
        VARIANT_COOP = 2,
        VARIANT_PVP = 3,
        VARIANT_CLOCKWORK = 4,
        VARIANT_COUNT = 5
    };

    static CAiChiefFactory& Instance();
    static bool HasInstance();
    static void DestroyInstance();

    // The class of a variant; a second registration replaces the first, null removes it. Lives for the
    // process.
    static void Register(int32_t variant, FCreate create, FLoad load);
    // The variant the kind and the current game mode choose; -1 for none.
    static int32_t VariantOf(int32_t kind);

    // Null for a kind that makes no chief.
    std::unique_ptr<CAiChiefBase> Create(int32_t kind, const CGdEntityRef& clan) const;
    // The chief's save-game record. Throws std::runtime_error "CAiChiefFactory::Load: no class is built for
    // chief category (Category: c)\n" for a chief whose class is not built (its record has no length), and
    // the stream's errors; null for a kind that makes no chief.
    std::unique_ptr<CAiChiefBase> Load(int32_t kind, const CGdEntityRef& clan, CBaseStreamInput& in, int mode,
                                       CGdListenerLoadSaveLoad* links) const;
};
