#pragma once

#include <cstdint>
#include <string>

#include "GdJobVisuals.h"

class CVisMain;

// The visualisation's answer to what the jobs and spells ask of it: an effect linking the visual nodes of two
// entities (none when either node is missing), the avatar's free-steering switch, and the local player of the
// root. The root installs it for its lifetime and puts back what was installed before. GUI thread only.
class CVisJobVisuals : public IGdJobVisuals {
public:
    explicit CVisJobVisuals(const CVisMain& root);
    ~CVisJobVisuals() override;
    CVisJobVisuals(const CVisJobVisuals&) = delete;
    CVisJobVisuals& operator=(const CVisJobVisuals&) = delete;

    void PlayEffect(const CGdEntityRef& from, const CGdEntityRef& to, const std::string& file) override;
    std::uint32_t GetFreeSteering() const override;
    CGdPlayerBase* GetLocalPlayer() override;

private:
    const CVisMain& m_Root;
    IGdJobVisuals* m_Previous;
};
