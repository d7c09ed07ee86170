#pragma once

// What the step clock needs of the entity id administration: after each step, the spell entities flagged
// for deletion during it are destroyed. CGdIdAdministration implements it and registers itself with the
// clock (CGdTriggerManager::SetIdAdministration) while it exists.
class IGdIdAdministration {
public:
    virtual ~IGdIdAdministration() = default;
    virtual void DeleteFlaggedEntities() = 0;
};
