/*
 * Turns a type id read from a stream into a condition or action object, using tables of load
 * functions indexed by that id. Both CreateFromStream functions read the id, settle first whether
 * the record is a bare base-class one, and only then look up a loader. Composite conditions are
 * handed CreateFromStream itself, so nested conditions can come back through the same path. The
 * tables are function-local statics shared by lookup and registration, so a loader registered
 * later affects every load after it.
 */
#include "ScriptFactory.h"

#include <array>
#include <optional>
#include <stdexcept>

#include "BaseStream.h"
#include "ScriptAction.h"
#include "ScriptActionLoaders.h"
#include "ScriptCondition.h"
#include "ScriptConditionLoaders.h"
#include "ScriptConditionsDialog.h"
#include "ScriptStoredForms.h"

namespace {

// One more than the highest accepted id: 66 is the last condition slot and 67 is refused. Ids from
// a stream are compared with these counts before they index a table.
constexpr std::uint32_t kScriptConditionIdCount = 67;
constexpr std::uint32_t kScriptActionIdCount = 164;

template <class T>
std::unique_ptr<CScriptCondition> ScriptFactoryLoadComposite(std::uint32_t /*typeId*/, CBaseStreamInput& in,
                                                              CGdListenerLoadSaveLoad* links) {
    return std::make_unique<T>(in, links, &CScriptCondition::CreateFromStream);
}

// The dialog conditions announce their listener parts to the load context.
template <class T>
std::unique_ptr<CScriptCondition> ScriptFactoryLoadListening(std::uint32_t /*typeId*/, CBaseStreamInput& in,
                                                             CGdListenerLoadSaveLoad* links) {
    return std::make_unique<T>(in, links);
}

using FScriptConditionLoadPlain = std::unique_ptr<CScriptCondition> (*)(CBaseStreamInput& in);

// The condition families' tables, whose load constructors read the record alone. A loader registered for an id
// (ScriptConditionRegisterLoader) comes first.
std::array<FScriptConditionLoadPlain, kScriptConditionIdCount>& ScriptFactoryConditionFamilies() {
    static std::array<FScriptConditionLoadPlain, kScriptConditionIdCount> loaders = [] {
        // The braces null every slot, and a null slot is how an id without a loader is recognised.
        std::array<FScriptConditionLoadPlain, kScriptConditionIdCount> made{};
        for (const auto families : {ScriptConditionRangeLoaders(), ScriptConditionStateLoaders(),
                                    ScriptConditionValueLoaders(), ScriptConditionTutorialLoaders()}) {
            // The id indexes the array unchecked, so the families must keep their ids below the
            // count. If two families list the same id, the later one in the list wins.
            for (const SScriptConditionLoader& loader : families) made[loader.typeId] = loader.load;
        }
        return made;
    }();
    return loaders;
}

// Holds the loaders that also need the links, and the registered ones. It is built on the first
// call, so registering works even during static initialisation of another source file.
std::array<FScriptConditionLoad, kScriptConditionIdCount>& ScriptFactoryConditionTable() {
    static std::array<FScriptConditionLoad, kScriptConditionIdCount> loaders = [] {
        std::array<FScriptConditionLoad, kScriptConditionIdCount> made{};
        made[CScriptConditionNOT::kTypeId] = &ScriptFactoryLoadComposite<CScriptConditionNOT>;
        made[CScriptConditionAND::kTypeId] = &ScriptFactoryLoadComposite<CScriptConditionAND>;
        made[CScriptConditionOR::kTypeId] = &ScriptFactoryLoadComposite<CScriptConditionOR>;
        made[CScriptConditionDialogSelected::kTypeId] = &ScriptFactoryLoadListening<CScriptConditionDialogSelected>;
        made[CScriptConditionDialogStarted::kTypeId] = &ScriptFactoryLoadListening<CScriptConditionDialogStarted>;
        made[CScriptConditionDialogStopped::kTypeId] = &ScriptFactoryLoadListening<CScriptConditionDialogStopped>;
        return made;
    }();
    return loaders;
}

// Actions have one table for families and registrations alike, so registering replaces a family's
// loader instead of shadowing it.
std::array<FScriptActionLoad, kScriptActionIdCount>& ScriptFactoryActionTable() {
    static std::array<FScriptActionLoad, kScriptActionIdCount> loaders = [] {
        std::array<FScriptActionLoad, kScriptActionIdCount> made{};
        for (const auto families : {ScriptActionCameraDialogLoaders(), ScriptActionPresentationLoaders(),
                                    ScriptActionSpawnLoaders(), ScriptActionValueLoaders(),
                                    ScriptActionAiPlayerLoaders(),
                                    ScriptActionFigureCommandLoaders(),
                                    ScriptActionWorldLoaders()}) {
            for (const SScriptActionLoader& loader : families) made[loader.typeId] = loader.load;
        }
        return made;
    }();
    return loaders;
}

// The form of the item whose type id starts at `offset` (set when a reading of old save games is in force over
// the stream).
CScriptStoredForms::EForm ScriptFactoryFormAt(std::optional<std::uint32_t> offset, std::uint8_t forms) {
    CScriptStoredForms* reading = CScriptStoredForms::Active();
    if (!reading || !offset) return CScriptStoredForms::FORM_CLASS;
    return reading->FormAt(*offset, forms);
}

// Where the next item starts, when a reading of old save games is in force over `in`.
std::optional<std::uint32_t> ScriptFactoryOffset(const CBaseStreamInput& in) {
    CScriptStoredForms* reading = CScriptStoredForms::Active();
    // Streams are compared by address: an item read from any other stream gets no offset and is
    // therefore loaded as its class.
    if (!reading || &reading->Stream() != &in) return std::nullopt;
    return reading->Stream().Tell();
}

}  // namespace

// Guards registration only; CScriptAction::CreateFromStream checks just the upper bound. For
// example, 163 passes, while 52 and 164 do not.
bool ScriptActionIdCanHoldClass(std::uint32_t typeId) {
    switch (typeId) {
        case 52:
        case 92:
        case 93:
        case 94:
        case 147:
        case 148:
        case 149:
        case 155:
            return false;
        default:
            return typeId < kScriptActionIdCount;
    }
}

// Returns the loader displaced from this table, so a caller can put it back later. For an id
// served only by a family the result is null, and registering null again uncovers the family's
// loader.
FScriptConditionLoad ScriptConditionRegisterLoader(std::uint32_t typeId, FScriptConditionLoad load) {
    if (typeId >= kScriptConditionIdCount)
        throw std::logic_error("ScriptConditionRegisterLoader: no condition class has type id " +
                               std::to_string(typeId));
    FScriptConditionLoad& slot = ScriptFactoryConditionTable()[typeId];
    const FScriptConditionLoad previous = slot;
    slot = load;
    return previous;
}

FScriptActionLoad ScriptActionRegisterLoader(std::uint32_t typeId, FScriptActionLoad load) {
    if (!ScriptActionIdCanHoldClass(typeId))
        throw std::logic_error("ScriptActionRegisterLoader: no action class has type id " + std::to_string(typeId));
    FScriptActionLoad& slot = ScriptFactoryActionTable()[typeId];
    const FScriptActionLoad previous = slot;
    slot = load;
    return previous;
}

// Never returns. The CreateFromStream functions report an unknown id by returning null instead,
// with the id left in typeId for the caller's message.
void ScriptConditionThrowUnhandled(std::uint32_t typeId) {
    throw std::runtime_error("CScriptCondition::CreateFromStream: unhandled type id (Type: " +
                             std::to_string(typeId) + ")\n");
}

void ScriptActionThrowUnhandled(std::uint32_t typeId) {
    throw std::runtime_error("CScriptAction::CreateFromStream: unhandled type id (Type: " + std::to_string(typeId) +
                             ")\n");
}

std::unique_ptr<CScriptCondition> CScriptCondition::CreateFromStream(CBaseStreamInput& in,
                                                                     CGdListenerLoadSaveLoad* links,
                                                                     std::uint32_t& typeId) {
    // Must be taken before the id is read, because stored forms are looked up by the position
    // where the type id starts.
    const std::optional<std::uint32_t> offset = ScriptFactoryOffset(in);
    in >> typeId;
    // A marker stands in front of the real id. The second read overwrites it, so the caller also
    // receives the real id.
    if (typeId == kScriptStoredBare) {
        in >> typeId;
        return std::make_unique<CScriptCondition>(typeId, in);
    }
    if (typeId == kScriptStoredBareDelayed) {
        in >> typeId;
        return std::make_unique<CScriptDelayedCondition>(typeId, in);
    }
    switch (ScriptFactoryFormAt(offset, 3)) {
        case CScriptStoredForms::FORM_BARE: return std::make_unique<CScriptCondition>(typeId, in);
        case CScriptStoredForms::FORM_BARE_DELAYED: return std::make_unique<CScriptDelayedCondition>(typeId, in);
        case CScriptStoredForms::FORM_CLASS: break;
    }
    // On a null result only the id has been consumed; the record behind it is still in the stream.
    if (typeId >= kScriptConditionIdCount) return nullptr;
    if (const FScriptConditionLoad load = ScriptFactoryConditionTable()[typeId]) return load(typeId, in, links);
    const FScriptConditionLoadPlain plain = ScriptFactoryConditionFamilies()[typeId];
    return plain ? plain(in) : nullptr;
}

std::unique_ptr<CScriptAction> CScriptAction::CreateFromStream(CBaseStreamInput& in, std::uint32_t& typeId) {
    const std::optional<std::uint32_t> offset = ScriptFactoryOffset(in);
    in >> typeId;
    // The marker test comes first, so a marked record never asks for its stored form. Without a
    // marker typeId is already the real id, hence the second read is conditional.
    if (typeId == kScriptStoredBare || ScriptFactoryFormAt(offset, 2) == CScriptStoredForms::FORM_BARE) {
        if (typeId == kScriptStoredBare) in >> typeId;
        return std::make_unique<CScriptAction>(typeId, in);
    }
    if (typeId >= kScriptActionIdCount) return nullptr;
    const FScriptActionLoad load = ScriptFactoryActionTable()[typeId];
    return load ? load(in) : nullptr;
}
