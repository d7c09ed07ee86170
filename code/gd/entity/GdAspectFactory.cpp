#include "GdAspectFactory.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "BaseStream.h"
#include "GdAspect.h"
#include "GdEntity.h"
#include "GdFactoryRegistration.h"

namespace {
constexpr int32_t kNoType = 12;
constexpr int32_t kLastType = CGdAspect::TYPE_UNIT_UPGRADE;

std::string Error(int mode, const char* what, uint32_t type) {
    return std::string("CGdAspectFactory::CreateFromStream: ") + (mode == 1 ? "Map" : "SaveGame") + ", " +
           what + "! (Type: " + std::to_string(type) + ")\n";
}

// The save-game base part of an aspect (version byte, then the trigger record: version byte, u16 count,
// count times u32 step and u8 key); the events are handed back.
std::vector<std::pair<uint32_t, uint8_t>> SkipSaveGameBasePart(CBaseStreamInput& in) {
    uint8_t version = 0;
    uint8_t triggerVersion = 0;
    uint16_t count = 0;
    in >> version >> triggerVersion >> count;
    BaseRequireBytes(in, count, 5);
    std::vector<std::pair<uint32_t, uint8_t>> events(count);
    for (auto& [step, key] : events) in >> step >> key;
    return events;
}
}  // namespace

CGdAspectFactory& CGdAspectFactory::GetInstance() {
    static CGdAspectFactory factory;
    static const bool registered = (GdRegisterAspectClasses(factory), true);
    (void)registered;
    return factory;
}

bool CGdAspectFactory::IsMapType(int32_t type) {
    switch (type) {
        case CGdAspect::TYPE_NPC_TAG:
        case CGdAspect::TYPE_LEVER:
        case CGdAspect::TYPE_LOOT:
        case CGdAspect::TYPE_PLAYER_KIT:
        case CGdAspect::TYPE_INITIAL_WORKER_SPAWN:
        case CGdAspect::TYPE_PORTAL:
        case CGdAspect::TYPE_TRAVEL_STONE:
        case CGdAspect::TYPE_MERCHANT:
        case CGdAspect::TYPE_ROAM:
            return true;
        default:
            return false;
    }
}

void CGdAspectFactory::Register(int32_t type, FCreate create) {
    if (type < 0 || type > kLastType || type == kNoType || type == CGdAspect::TYPE_COLLISION || !create) {
        throw std::invalid_argument("CGdAspectFactory::Register: no aspect class is read for type " +
                                    std::to_string(type));
    }
    m_Classes[type] = create;
}

void CGdAspectFactory::Unregister(int32_t type) {
    m_Classes.erase(type);
}

CGdAspect* CGdAspectFactory::CreateFromStream(CGdEntity& owner, CBaseStreamInput& in, int mode,
                                              CGdListenerLoadSaveLoad* links) {
    uint16_t read = 0;
    in >> read;
    const int32_t type = read;
    if (type == kNoType || type > kLastType) throw std::runtime_error(Error(mode, "unhandled type", read));
    if (mode == 1) {
        // Aspects that only exist while a game runs are a bare type in maps.
        if (!IsMapType(type)) {
            owner.NoteMapOwnAspectType(type);
            return nullptr;
        }
    } else if (type == CGdAspect::TYPE_COLLISION) {
        // The owner makes its collision aspect anew, in the place and with the events of the record.
        owner.KeepLoadedCollision(SkipSaveGameBasePart(in));
        return nullptr;
    }
    auto it = m_Classes.find(type);
    // The record carries no length: without its class it cannot be passed over.
    if (it == m_Classes.end()) throw std::runtime_error(Error(mode, "no class is built for type", read));
    return it->second(owner, in, mode, links);
}
