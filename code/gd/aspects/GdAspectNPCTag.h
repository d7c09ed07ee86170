#pragma once

#include <string>

#include "GdAspectTagString.h"

// The entity's tag (aspect type 1): the name under which scripts, the editor's masks and the entity list
// find it. For its whole life the aspect keeps the tag registered with the id administration
// (CGdIdAdministration::AddTag with the owner's id) and takes it back in its destructor; renaming a tag
// (CGdIdAdministration::RenameTag) replaces the aspect. Owned by its entity, like every aspect.
class CGdAspectNPCTag : public CGdAspectTagString {
public:
    static constexpr const char* kDeadSuffix = "_DEAD";

    CGdAspectNPCTag(CGdEntity& owner, const std::string& tag);
    // Reads the record (see CGdAspectTagString), then registers the tag. Throws std::runtime_error
    // "CGdAspectNPCTag: map-file wrong version!" or "CGdAspectNPCTag: save-file wrong version!" on another
    // version byte.
    CGdAspectNPCTag(CGdEntity& owner, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
    ~CGdAspectNPCTag() override;

    void DebugDump(CBaseStreamTextOutput& out) const override;

    // For a dying figure. When an entity is already registered under the tag with "_DEAD" appended, changes
    // nothing and returns false: the caller then deletes this aspect. Otherwise the tag gets the suffix and
    // is registered anew (unless an entity holds it by then), and the result is true.
    bool TagAsDead();
};
