#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "BaseSingleton.h"
#include "MatVector3.h"

// One track parameter: what a "Track" element's "type" names and how an authoring front end shows it. Only
// name, id, value kind and default take part in behaviour; the rest is carried for such a front end.
struct SFxParameter {
    enum EValueKind : int32_t { ValueFloat = 0, ValueVector = 1 };
    enum EEditorKind : int32_t { EditNumber = 0, EditVector = 1, EditColour = 2, EditWhole = 3, EditChoice = 4 };

    std::string name;  // exact, trailing blanks included ("Start Alpha ")
    int32_t id = 0;
    int32_t valueKind = ValueFloat;
    int32_t editorKind = EditNumber;
    CMatVector3 defaultValue;  // a one-float parameter uses x
    CMatVector3 minimum;
    CMatVector3 maximum;  // a choice: (option count, 1, 1)
    int32_t flagA = 0;
    int32_t flagB = 0;
    std::vector<std::string> optionNames;
    std::vector<int32_t> optionValues;
    std::string help;
    std::string group;
};

// One static parameter ("Static" element): set once through CFxNode::SetParameter. value and stringValue
// carry the current value between a node and its description.
struct SFxStaticParameter {
    enum EValueKind : int32_t { ValueFloat = 0, ValueVector = 1, ValueString = 2 };
    enum EEditorKind : int32_t { EditNumber = 0, EditWhole = 3, EditChoice = 4, EditFile = 6 };

    std::string name;
    int32_t id = 0;
    int32_t valueKind = ValueFloat;
    int32_t editorKind = EditNumber;
    CMatVector3 value;
    CMatVector3 defaultValue;
    CMatVector3 minimum;
    CMatVector3 maximum;
    std::string stringValue;
    std::string stringDefault;
    std::string fileFilter;
    int32_t flag = 0;
    std::vector<std::string> optionNames;
    std::vector<int32_t> optionValues;
    std::string group;
    int32_t skipDefault = 0;  // the writer leaves out a value equal to the default
};

// The two parameter tables of the effects: 64 track parameters (position n holds id n) and 6 static
// parameters (positions 3 and 4 hold ids 4 and 3). Built on first use, never changed; GUI thread only.
class CFxXmlStrings : public TBaseSingleton<CFxXmlStrings> {
public:
    static constexpr int32_t kTrackParameterCount = 64;
    static constexpr int32_t kStaticParameterCount = 6;

    const std::vector<SFxParameter>& GetTrackParameters() const { return m_TrackParameters; }
    const std::vector<SFxStaticParameter>& GetStaticParameters() const { return m_StaticParameters; }
    // By table position; precondition: 0 <= position < the table's count.
    const SFxParameter& GetTrackParameter(int32_t position) const { return m_TrackParameters[size_t(position)]; }
    const SFxStaticParameter& GetStaticParameter(int32_t position) const {
        return m_StaticParameters[size_t(position)];
    }

private:
    friend class TBaseSingleton<CFxXmlStrings>;
    CFxXmlStrings();

    std::vector<SFxParameter> m_TrackParameters;
    std::vector<SFxStaticParameter> m_StaticParameters;
};
