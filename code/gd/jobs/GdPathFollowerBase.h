#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class CBaseStreamInput;
class CBaseStreamOutput;
class CBaseStreamTextOutput;
class CGdFigure;
class CGdTarget;

// What a job chain needs of the path follower that moves its figure. The follower classes register their
// makers and loaders here by kind when they are built.
class CGdPathFollowerBase {
public:
    enum EFollowerType : uint8_t {
        GOTO = 0,
        GOTO_SIMPLE = 1,
        GOTO_RANGE_RESOURCE = 2,
        GOTO_RANGE_MELEE = 3,
        GOTO_RANGE_RANGE = 4,
        GOTO_RANGE_OTHER = 5,
        FLYTO = 6,
        FLYTO_SIMPLE = 7,
        FLYTO_RANGE_MELEE = 8,
        FLYTO_RANGE_RANGE = 9,
        FLYTO_RANGE_OTHER = 10,
        SWAP = 11,
        STEP_ASIDE = 12,
        FOLLOWER_TYPE_COUNT = 13,
    };

    virtual ~CGdPathFollowerBase() = default;
    // Set on construction when the owner already stands at the goal.
    virtual bool IsFinished() const = 0;
    // The save-game record, beginning with the kind byte.
    virtual void Save(CBaseStreamOutput& out) const = 0;
    virtual void Crc(CBaseStreamOutput& checksum) const = 0;
    virtual void DebugDump(CBaseStreamTextOutput& out) const = 0;

    // `range` is null for the kinds without a range, else the minimum and maximum distance.
    using Maker = std::function<std::unique_ptr<CGdPathFollowerBase>(CGdFigure& owner, const CGdTarget& target,
                                                                     const float* range)>;
    using Loader = std::function<std::unique_ptr<CGdPathFollowerBase>(CGdFigure& owner, CBaseStreamInput& in)>;
    // Registering again replaces; an empty function unregisters.
    static void Register(uint8_t kind, Maker maker, Loader loader);
    // The class name of a kind; null past the table.
    static const char* GetClassName(uint8_t kind);
    static bool HasRange(uint8_t kind);

    // Builds a follower of `kind`. Throws std::runtime_error for a kind outside the table and for a kind whose
    // class is not built into this program.
    static std::unique_ptr<CGdPathFollowerBase> Create(uint8_t kind, CGdFigure& owner, const CGdTarget& target,
                                                       const float* range);
    // Nothing read and null for a file kind other than 2. Reads the kind byte, then the class's record; throws
    // std::runtime_error for an unlisted or unbuilt kind (the stream could not be realigned).
    static std::unique_ptr<CGdPathFollowerBase> CreateFromStream(CGdFigure& owner, CBaseStreamInput& in,
                                                                 int fileKind);
};
