#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "GdFactoryServices.h"

class CBaseStreamInput;
class CGdAbilityBase;
class CGdEntity;
class CGdListenerLoadSaveLoad;

// Turns an ability type into a live ability of the right class, attached to its owner: new ones for an
// entity, saved ones while an entity is read from a save game (maps keep no abilities). Which class a type
// yields is the system's own rule (fixed types first, then the first section of the ability parameters
// that holds the type); the classes register their constructors by class name when their library starts.
// Single-threaded; one instance for the process.
class CGdAbilityFactory : public IGdAbilityFactory {
public:
    // Constructors of a class, run with `new`; the ability attaches itself to `owner`. Classes that always
    // carry one type get that type.
    using FCreate = CGdAbilityBase* (*)(CGdEntity& owner, uint32_t type);
    using FCreateFromStream = CGdAbilityBase* (*)(CGdEntity& owner, CBaseStreamInput& in, int mode,
                                                  uint32_t type, CGdListenerLoadSaveLoad* links);

    static CGdAbilityFactory& GetInstance();

    // `className` is one of the system's ability classes ("CGdAbilityWalkSpeed", ...); another name, or a
    // null constructor, throws std::invalid_argument. A second registration replaces the first.
    void Register(const std::string& className, FCreate create, FCreateFromStream createFromStream);
    void Unregister(const std::string& className);
    bool HasClass(const std::string& className) const { return m_Classes.count(className) != 0; }

    // The class the type yields, asking the ability parameters for types outside the fixed cases; null
    // when it yields none.
    static const char* ChooseClass(uint32_t type);

    // Null for a null owner and for a type without a class, without a message. A class that has not
    // registered yet creates nothing either: the owner goes without the ability (maps keep none).
    // Exceptions of the constructor pass through.
    CGdAbilityBase* Create(CGdEntity* owner, uint32_t type);
    // Outside mode 2 null, reading nothing. Else reads the u16 type and runs the class's stream
    // constructor, which reads the rest of the saved ability. Throws std::runtime_error, with the rest of
    // the record left unread, "CGdAbilityFactory::CreateFromStream: unhandled ability type (Type: t)\n"
    // for a type without a class and "CGdAbilityFactory::CreateFromStream: no class is built for <class>
    // (Type: t)\n" for a class that has not registered. Exceptions of the constructor pass through.
    CGdAbilityBase* CreateFromStream(CGdEntity& owner, CBaseStreamInput& in, int mode,
                                     CGdListenerLoadSaveLoad* links) override;

private:
    struct SEntry {
        FCreate create = nullptr;
        FCreateFromStream createFromStream = nullptr;
    };
    std::map<std::string, SEntry, std::less<>> m_Classes;
};
