/*
 * Saves a take's two camera tracks as an XML tree, reads them back, and swaps a track for one of
 * another type while carrying its keys over. Loading hands each track element to a reader that
 * creates the track from its type code, adds the keys with their stored times and assigns the
 * script tag last. Keys go in before the tag because adding a key to a tagged track can convert
 * its position. The reader throws on the first required value it cannot get, before either of the
 * take's tracks is touched.
 */
#include "VisCameraTake.h"

#include <stdexcept>

#include "XmlDomDocument.h"
#include "XmlDomElement.h"

namespace {
// The file keeps the roll in degrees.
constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kRadiansPerDegree = 0.017453292f;
// The state record counts keys in one byte; the dense spline solve grows with the cube of the keys.
constexpr int kMaxKeyFrames = 255;
// Far above the 10 the editor writes; keeps a corrupt file from asking for billions of samples.
constexpr int kMaxResolution = 1000;

// The parent takes ownership of the new element, so the returned pointer is valid only as long as
// the tree.
CXmlDomElement* AddChild(TiXmlNode& parent, const char* name) {
    return static_cast<CXmlDomElement*>(parent.LinkEndChild(new CXmlDomElement(name)));
}

// The order of the children is part of the format: ReadTrack walks them by position, so Position,
// Time, FoV and UpVector must be written in this sequence.
void WriteTrack(CXmlDomElement& take, const char* elementName, CVisCameraTrack& track) {
    CXmlDomElement* element = AddChild(take, elementName);
    const int type = track.GetType();
    element->SetAttributeInt("Type", type);
    if (type == CVisCameraTrack::TYPE_INTERPOLATED) {
        element->SetAttributeInt("Resolution", 10);
        element->SetAttributeInt("Acceleration", static_cast<CVisCameraTrackInterpolated&>(track).GetAcceleration());
    }
    if (!track.GetScriptTag().empty()) element->SetAttributeString("ScriptTag", track.GetScriptTag());
    element->SetAttributeInt("RelRotation", track.GetRelativeRotation());
    // Positions go out as stored, without ToWorld; with a tag they are offsets, and loading must
    // not convert them either.
    for (const CVisCameraTrack::SKeyFrame& key : track.GetKeyFrames()) {
        CXmlDomElement* frame = AddChild(*element, "KeyFrame");
        CXmlDomElement* position = AddChild(*frame, "Position");
        position->SetAttributeFloat("x", key.position.x);
        position->SetAttributeFloat("y", key.position.y);
        position->SetAttributeFloat("z", key.position.z);
        AddChild(*frame, "Time")->SetAttributeFloat("Value", key.time);
        AddChild(*frame, "FoV")->SetAttributeFloat("Value", key.fieldOfView);
        AddChild(*frame, "UpVector")->SetAttributeFloat("Value", key.roll * kDegreesPerRadian);
    }
}

// Turns missing or invalid parts of the document into exceptions, so the reading code needs no
// error returns. The path serves only for the messages.
class CTakeReader {
public:
    explicit CTakeReader(const std::string& path) : m_Path(path) {}

    [[noreturn]] void Fail(const std::string& what) const {
        throw std::runtime_error("Takes file \"" + m_Path + "\": " + what);
    }

    CXmlDomElement* Element(TiXmlNode* node, const std::string& what) const {
        CXmlDomElement* element = CXmlDomElement::Cast(node);
        if (!element) Fail(what);
        return element;
    }

    // For a third key frame without y, where is: source track key frame 2 "Position", and the
    // message ends in: has no "y" value.
    float Float(const CXmlDomElement& element, const char* attribute, const std::string& where) const {
        float value = 0.0f;
        if (!element.GetAttributeFloat(attribute, value))
            Fail(where + " has no \"" + std::string(attribute) + "\" value");
        return value;
    }

    int Int(const CXmlDomElement& element, const char* attribute, const std::string& where) const {
        int value = 0;
        if (!element.GetAttributeInt(attribute, value)) Fail(where + " has no \"" + std::string(attribute) + "\"");
        return value;
    }

    // The element actually found at a position, for the message.
    static std::string Named(const std::string& frame, const CXmlDomElement& element) {
        return frame + " \"" + element.GetValue() + "\"";
    }

    // Children are taken by position, whatever their names.
    std::unique_ptr<CVisCameraTrack> ReadTrack(CXmlDomElement& element, const std::string& where) const {
        const int type = Int(element, "Type", where);
        std::unique_ptr<CVisCameraTrack> track = CVisCameraTake::CreateTrack(type);
        if (!track) Fail(where + " has the type " + std::to_string(type) + " outside 0-3");
        // Both attributes are required for this type only; the other types keep the resolution
        // their constructor sets.
        if (type == CVisCameraTrack::TYPE_INTERPOLATED) {
            const int resolution = Int(element, "Resolution", where);
            if (resolution < 0 || resolution > kMaxResolution)
                Fail(where + " has the resolution " + std::to_string(resolution) + " outside 0-" +
                     std::to_string(kMaxResolution));
            track->GetPathSpline().SetResolution(resolution);
            static_cast<CVisCameraTrackInterpolated&>(*track).SetAcceleration(Int(element, "Acceleration", where));
        }
        std::string tag;
        element.GetAttributeString("ScriptTag", tag);
        int relativeRotation = 0;
        element.GetAttributeInt("RelRotation", relativeRotation);
        track->SetRelativeRotation(relativeRotation);

        int index = 0;
        for (TiXmlElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement(), ++index) {
            // Checked before the frame is parsed: indices 0 to 254 pass, and a 256th child element
            // fails the load.
            if (index == kMaxKeyFrames) Fail(where + " has more than " + std::to_string(kMaxKeyFrames) + " key frames");
            const std::string frameName = where + " key frame " + std::to_string(index);
            TiXmlElement* part = child->FirstChildElement();
            const CXmlDomElement* position = Element(part, frameName + " has no \"Position\"");
            CMatVector3 p;
            p.x = Float(*position, "x", Named(frameName, *position));
            p.y = Float(*position, "y", Named(frameName, *position));
            p.z = Float(*position, "z", Named(frameName, *position));
            // Element throws on a null result, so part can be advanced here and after the other
            // required parts.
            part = part->NextSiblingElement();
            const CXmlDomElement* timeElement = Element(part, frameName + " has no \"Time\"");
            const float time = Float(*timeElement, "Value", Named(frameName, *timeElement));
            part = part->NextSiblingElement();
            const CXmlDomElement* fovElement = Element(part, frameName + " has no \"FoV\"");
            const float fieldOfView = Float(*fovElement, "Value", Named(frameName, *fovElement));
            part = part->NextSiblingElement();
            float roll = 0.0f;
            // The roll is the one optional part of a key: without the element or a readable Value
            // it is 0. Degrees become radians here, so 90 is kept as about 1.5708.
            if (const CXmlDomElement* up = CXmlDomElement::Cast(part); up && up->GetAttributeFloat("Value", roll))
                roll *= kRadiansPerDegree;
            else
                roll = 0.0f;
            track->AddKeyFrame(p, fieldOfView, roll);
            // AddKeyFrame may derive a time from the distance between keys, so the stored time has
            // to be set after it. On a script-tag track both calls do nothing: its key frames are
            // checked but not kept.
            track->SetKeyTime(index, time);
        }
        // After the keys, so they stay as stored.
        track->AssignScriptTag(tag);
        return track;
    }

private:
    std::string m_Path;
};
}  // namespace

// Both pointers are non-null from here on: ReplaceTrack ignores a null track, and LoadFromFile
// moves in only tracks that ReadTrack created.
CVisCameraTake::CVisCameraTake()
    : m_SourceTrack(std::make_unique<CVisCameraTrackFixedPosition>()),
      m_TargetTrack(std::make_unique<CVisCameraTrackFixedPosition>()) {}

CVisCameraTake::~CVisCameraTake() = default;

std::unique_ptr<CVisCameraTrack> CVisCameraTake::CreateTrack(int type) {
    switch (type) {
    case CVisCameraTrack::TYPE_FIXED_POSITION: return std::make_unique<CVisCameraTrackFixedPosition>();
    case CVisCameraTrack::TYPE_INTERPOLATED: return std::make_unique<CVisCameraTrackInterpolated>();
    case CVisCameraTrack::TYPE_JUMP_CUT: return std::make_unique<CVisCameraTrackJumpCut>();
    case CVisCameraTrack::TYPE_SCRIPT_TAG: return std::make_unique<CVisCameraTrackScriptTag>();
    default: return nullptr;
    }
}

// The keys pass through the new type's AddKeyFrame, which may not keep everything: a
// fixed-position track given keys at x = 0 and x = 5 stores x = 0 for both, and a script-tag track
// keeps none.
void CVisCameraTake::ReplaceTrack(std::unique_ptr<CVisCameraTrack>& slot, std::unique_ptr<CVisCameraTrack> track) {
    if (!track) return;
    if (slot) {
        // Keys first, while the new track has no tag: a tagged track's stored offsets must not run through
        // ToWorld again.
        for (const CVisCameraTrack::SKeyFrame& key : std::vector<CVisCameraTrack::SKeyFrame>(slot->GetKeyFrames())) {
            track->AddKeyFrame(key.position, key.fieldOfView, key.roll);
            // AddKeyFrame appends, so the last index is the key just added. A script-tag track
            // still counts 0 keys, and its SetKeyTime ignores the resulting -1.
            track->SetKeyTime(track->GetKeyFrameCount() - 1, key.time);
        }
        track->AssignScriptTag(slot->GetScriptTag());
        track->SetRelativeRotation(slot->GetRelativeRotation());
    }
    // Destroys the old track, so pointers obtained earlier from the getters dangle after this.
    slot = std::move(track);
}

void CVisCameraTake::SetSourceTrack(std::unique_ptr<CVisCameraTrack> track) { ReplaceTrack(m_SourceTrack, std::move(track)); }

void CVisCameraTake::SetTargetTrack(std::unique_ptr<CVisCameraTrack> track) { ReplaceTrack(m_TargetTrack, std::move(track)); }

CVisCameraTrack* CVisCameraTake::SetSourceTrackType(int type) {
    SetSourceTrack(CreateTrack(type));
    return m_SourceTrack.get();
}

CVisCameraTrack* CVisCameraTake::SetTargetTrackType(int type) {
    SetTargetTrack(CreateTrack(type));
    return m_TargetTrack.get();
}

// The name passed in gives both the Name attribute and the file name, and m_Name is not consulted:
// "takes/" and "intro" give "takes/intro.tak".
void CVisCameraTake::SaveToFile(const std::string& folder, const std::string& name) {
    if (!m_SourceTrack || !m_TargetTrack) return;
    CXmlDomDocument document;
    auto* takes = static_cast<CXmlDomElement*>(document.LinkEndChild(new CXmlDomElement("Takes")));
    CXmlDomElement* take = AddChild(*takes, "Take");
    take->SetAttributeString("Name", name);
    WriteTrack(*take, "SourceTrack", *m_SourceTrack);
    WriteTrack(*take, "TargetTrack", *m_TargetTrack);
    document.Save(folder + name + ".tak");
}

void CVisCameraTake::LoadFromFile(const std::string& path) {
    CXmlDomDocument document;
    document.Load(path);
    const CTakeReader reader(path);
    CXmlDomElement* root = reader.Element(document.GetRootElement(), "no root element");
    // Only the root's first child element is read, whatever its name; further takes in the file
    // are ignored.
    CXmlDomElement* take = reader.Element(root->FirstChildElement(), "no \"Take\" element");
    CXmlDomElement* source = reader.Element(take->FirstChildElement(), "no source track");
    CXmlDomElement* target = reader.Element(source->NextSiblingElement(), "no target track");
    // Both tracks are read before either is replaced: a file that fails half way leaves the take as it was.
    std::unique_ptr<CVisCameraTrack> loadedSource = reader.ReadTrack(*source, "source track");
    std::unique_ptr<CVisCameraTrack> loadedTarget = reader.ReadTrack(*target, "target track");
    // Moving a unique_ptr cannot throw, so the two tracks change together.
    m_SourceTrack = std::move(loadedSource);
    m_TargetTrack = std::move(loadedTarget);
}
