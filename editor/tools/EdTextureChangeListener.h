#pragma once

// Told of every terrain texture slot that the texture-set selection reads from or writes to the world.
class CEdTextureChangeListener {
public:
    virtual ~CEdTextureChangeListener() = default;
    // `slot` is 0 to 31.
    virtual void OnTextureChanged(int /*slot*/) {}
};
