#pragma once

// What the step clock needs of the entity id administration, until that administration is built: after
// each step, the spell entities flagged for deletion during it are destroyed.
class IGdIdAdministration {
public:
    virtual ~IGdIdAdministration() = default;
    virtual void DeleteFlaggedEntities() = 0;
};

// Stands in while no id administration exists: there are no flagged entities to delete.
class CGdIdAdministrationNull : public IGdIdAdministration {
public:
    void DeleteFlaggedEntities() override {}
    static CGdIdAdministrationNull& Instance();
};
