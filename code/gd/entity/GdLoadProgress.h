#pragma once

// The load-progress callback the id administration calls at fixed points while it reads the entity chunks
// (21 times per load). The editor passes none.
class CGdLoadProgress {
public:
    virtual ~CGdLoadProgress() = default;
    virtual void OnProgress() = 0;
};
