#pragma once

#include <memory>
#include <string>

// The ability parameter tables of the game database, read from each data root's "AbilityParameters.xml".
// The database owns one and hands it every root's file in root order; a missing file is skipped.
//
// Seam: the tables and their reader come with the ability-parameter work; until then the null object
// below stands in and reads nothing.
class IResAbilityParameterTables {
public:
    virtual ~IResAbilityParameterTables() = default;
    // Reads one root's file (`path` is prefix + root + "AbilityParameters.xml") into the tables; a later
    // root adds ids and replaces those already given. Throws std::runtime_error on unreadable data.
    virtual void LoadAbilityParameters(const std::string& path) = 0;
};

class CResAbilityParameterTablesNull : public IResAbilityParameterTables {
public:
    void LoadAbilityParameters(const std::string&) override {}
};

// The tables the database creates for itself.
std::unique_ptr<IResAbilityParameterTables> ResCreateAbilityParameterTables();
