#pragma once

#include <string>

// Translates a slot name written in an effect file into the joint name to look up in a skeleton. The base
// returns the name unchanged; the visualisation maps locator kinds to its visuals' joints.
class CFxNodeMasterHelper {
public:
    enum ESide : int { SideSource = 0, SideDestination = 1 };

    virtual ~CFxNodeMasterHelper() = default;
    virtual void Translate(std::string& out, const std::string& name, int side) const {
        (void)side;
        out = name;
    }
};
