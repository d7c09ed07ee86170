#pragma once

// Told of every finished step of a long operation. The default ignores it.
class CGtLoadProgressListener {
public:
    virtual ~CGtLoadProgressListener() = default;
    virtual void OnProgress() {}
};
