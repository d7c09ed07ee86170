// Reading and writing effect description files.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BaseStreamException.h"
#include "BaseTimer.h"
#include "DbgLogger.h"
#include "FsFileSystem.h"
#include "FsPath.h"
#include "FxElementFrame.h"
#include "FxNodeBillboard.h"
#include "FxNodeDecal.h"
#include "FxNodeLight.h"
#include "FxNodeLink.h"
#include "FxNodeMaster.h"
#include "FxNodeMasterHelper.h"
#include "FxNodeMesh.h"
#include "FxNodeParticles.h"
#include "FxTrack.h"
#include "XmlDomDocument.h"
#include "XmlDomElement.h"
#include "XmlFile.h"

namespace {
// The position of a text is the dimension number a track stores: FxFileTextIndex turns text into
// position and FxFileTextOf turns it back, so the order here must stay.
const char* const kFxFileDimensions[7] = {"TimeElapsed", "TimeScaled", "TimeRemaining", "TimeAbsolute",
                                          "Size",        "Power",      "Random"};
// The same holds here: the position is the stored mode number.
const char* const kFxFileModes[3] = {"Loop", "Bounce", "Clamp"};

// These ids select tracks by parameter id, and the particles id also fetches the default from the
// string tables, so they must agree with the parameter table.
constexpr int32_t kFxFileParticlesId = 36;
constexpr int32_t kFxFileBlendModeId = 8;
constexpr int32_t kFxFileTextureDisplayId = 55;
// Applies when an emitter or satellite has no "particles" attribute, and in preview mode whatever
// the attribute says.
constexpr int32_t kFxFileDefaultParticles = 2000;
// A file that names itself, or a ring of files naming each other, would otherwise nest without end.
constexpr int kFxFileMaxNestedFiles = 32;
// Shared by all masters and not synchronised, which relies on effects being read on one thread.
int g_FxFileNestedFiles = 0;

// Child nodes may also be text or comments; the readers below pass over those.
bool FxFileIsElement(const CXmlNodeHandle& handle) { return handle.GetNode() && handle.GetNode()->ToElement(); }

std::string FxFileString(const CXmlNodeHandle& handle, const char* name) {
    std::string value;
    handle.GetAttributeString(name, value);
    return value;
}

// The fallback parameter doubles as the output: an absent attribute leaves it unchanged, so it
// comes back as passed in.
int FxFileInt(const CXmlNodeHandle& handle, const char* name, int fallback) {
    handle.GetAttributeInt(name, fallback);
    return fallback;
}

float FxFileFloat(const CXmlNodeHandle& handle, const char* name, float fallback) {
    handle.GetAttributeFloat(name, fallback);
    return fallback;
}

// As written when the file system finds it so, else beside the effect file.
std::string FxFileResolve(const std::string& name, const std::string& directory) {
    // Plain concatenation, so the directory must end in its separator: "fire.dds" and "fx/" give
    // "fx/fire.dds".
    return CFsFileSystem::GetInstance().FileExists(name) ? name : directory + name;
}

template <size_t N>
int32_t FxFileTextIndex(const std::string& text, const char* const (&texts)[N], int32_t fallback) {
    // The match is exact, including case: "Size" gives 4 among the dimensions, "size" gives the
    // fallback.
    for (size_t i = 0; i < N; ++i)
        if (text == texts[i]) return int32_t(i);
    return fallback;
}

// A stored dimension or mode may be any number; the texts repeat.
const char* FxFileTextOf(int32_t value, const char* const* texts, int32_t count) {
    // The second step brings negative remainders into range: with 7 texts, -1 gives (-1 + 7) % 7 =
    // 6, "Random", and 9 gives 2, "TimeRemaining".
    return texts[((value % count) + count) % count];
}

// "Test": the node becomes the effect's source or destination object, with its own skeleton when it has one.
void FxFileReadTest(CFxNodeMaster& master, CFxNode& node, const CXmlNodeHandle& handle) {
    // The context is the one the master's links and elements read. A link resolves its joints when
    // made, so an element whose slot names a joint of this object has to come later in the file.
    SFxContext* context = master.GetContext();
    if (!context) return;
    CDrwNode* drawNode = dynamic_cast<CDrwNode*>(&node);
    const auto* animated = dynamic_cast<const CFxNodeAnimatedMesh*>(&node);
    // A node that is no animated mesh gives null, which also replaces a skeleton set earlier.
    CSkSkeletonInstance* skeleton = animated ? animated->GetSkeletonInstance() : nullptr;
    if (FxFileInt(handle, "source", 0)) {
        context->sourceNode = drawNode;
        context->sourceSkeleton = skeleton;
    }
    if (FxFileInt(handle, "destination", 0)) {
        context->destinationNode = drawNode;
        context->destinationSkeleton = skeleton;
    }
}

void FxFileReadStatic(CFxNode& node, SFxDescription& description, const CXmlNodeHandle& handle) {
    // Finds the entry by name in the node's description; the entry brings the id and value kind,
    // and a type the description lacks is ignored.
    const std::string type = FxFileString(handle, "type");
    for (SFxStaticParameter& entry : description.staticParameters) {
        if (entry.name != type) continue;
        switch (entry.valueKind) {
            case SFxStaticParameter::ValueFloat:
                // An absent attribute keeps what the entry held, here and for the vector
                // components.
                handle.GetAttributeFloat("value", entry.value.x);
                break;
            case SFxStaticParameter::ValueVector:
                handle.GetAttributeFloat("value1", entry.value.x);
                handle.GetAttributeFloat("value2", entry.value.y);
                handle.GetAttributeFloat("value3", entry.value.z);
                break;
            case SFxStaticParameter::ValueString:
                handle.GetAttributeString("value", entry.stringValue);
                break;
            default:
                break;
        }
        node.SetParameter(entry);
        return;
    }
}

void FxFileReadTrack(CFxNode& node, const SFxDescription& description, const CXmlNodeHandle& handle) {
    const std::string type = FxFileString(handle, "type");
    // The description decides the kind of track, not the file: a vector parameter reads value1 to
    // value3 from its entries, any other reads value. Unknown types add no track.
    const auto entry = std::find_if(description.trackParameters.begin(), description.trackParameters.end(),
                                    [&type](const SFxParameter& p) { return p.name == type; });
    if (entry == description.trackParameters.end()) return;
    std::unique_ptr<CFxTrack> track;
    if (entry->valueKind == SFxParameter::ValueVector) {
        auto vector = std::make_unique<CFxTrackVector3>(entry->id);
        CFxNodeMaster::ReadVectorEntries(*vector, handle);
        track = std::move(vector);
    } else {
        auto scalar = std::make_unique<CFxTrackFloat>(entry->id);
        CFxNodeMaster::ReadFloatEntries(*scalar, handle);
        track = std::move(scalar);
    }
    // Missing or unknown texts give TimeAbsolute here and Loop for the mode.
    track->SetDimension(FxFileTextIndex(FxFileString(handle, "dim"), kFxFileDimensions, CFxTrack::TimeAbsolute));
    track->SetMode(FxFileTextIndex(FxFileString(handle, "mode"), kFxFileModes, CFxTrack::Loop));
    track->SetLength(FxFileFloat(handle, "length", 1.0f));
    // Handed over last, once entries, dimension, mode and length are set; the node owns the track
    // from here on.
    node.AddTrack(std::move(track));
}

// Old files wrote blend modes below 768 and kept texture display inside two of them; the k-th "BlendMode"
// track pairs with the k-th "Texture Display" track. Only the tables change; nothing is applied again.
void FxFileConvertBlendModes(CFxNode& billboard) {
    const std::vector<CFxTrack*> modes = billboard.GetTracks(kFxFileBlendModeId, true);
    const std::vector<CFxTrack*> displays = billboard.GetTracks(kFxFileTextureDisplayId, true);
    for (size_t k = 0; k < modes.size(); ++k) {
        // The cast below holds for scalar tracks only, so vector tracks are passed over but keep
        // their place in the pairing.
        if (modes[k]->IsVector()) continue;
        auto* mode = static_cast<CFxTrackFloat*>(modes[k]);
        // Null when there are fewer display tracks than mode tracks or the partner is a vector
        // track; the mode is then converted alone.
        CFxTrackFloat* display = k < displays.size() && !displays[k]->IsVector()
                                     ? static_cast<CFxTrackFloat*>(displays[k])
                                     : nullptr;
        // A copy, because SetValueNear changes the track's table during the loop.
        const std::map<float, float> entries = mode->GetEntries();
        for (auto [key, v] : entries) {
            // Old value 2 becomes 771 and stays. Old value 3 becomes 772, then 771 with the
            // display set to 1 at the same key; 6 becomes 775, then 774 in the same way. A value
            // such as 770 is left alone.
            if (v < 768.0f) v += 769.0f;
            if (v == 772.0f || v == 775.0f) {
                v -= 1.0f;
                if (display) display->SetValueNear(key, 1.0f);
            }
            mode->SetValueNear(key, v);
        }
    }
}

// Counts the nested effect files being read, so a ring of them ends.
class CFxFileNestingGuard {
public:
    // Counting in constructor and destructor lowers the count also when the read throws.
    CFxFileNestingGuard() { ++g_FxFileNestedFiles; }
    ~CFxFileNestingGuard() { --g_FxFileNestedFiles; }
    // A copy would count down twice for one count up.
    CFxFileNestingGuard(const CFxFileNestingGuard&) = delete;
    CFxFileNestingGuard& operator=(const CFxFileNestingGuard&) = delete;
};

void FxFileLoadNested(CFxNodeMaster& nested, const std::string& file) {
    // The outermost file is not counted, as it is loaded directly. Below it 32 files may be open
    // at once; the next is logged and not read, while the enclosing file goes on.
    if (g_FxFileNestedFiles >= kFxFileMaxNestedFiles) {
        CDbgLogger::GetInstance().LogFormat(CDbgLogger::LEVEL_ERROR, "FX", "Effect files nest too deeply. %s",
                                            file.c_str());
        return;
    }
    CFxFileNestingGuard guard;
    // A nested file that cannot be read leaves its master empty; the enclosing file goes on.
    try {
        // With the XML reader this leads through ReadEffectFile and ReadChildren back to
        // FxFileReadElement, which is how the nesting grows.
        nested.LoadFromFile(file);
    } catch (const CFsException& e) {
        CFxNodeMaster::LogFileError(e, file);
    }
}

// An "Element" of any type: its link, the element the type makes, its children, its name.
void FxFileReadElement(CFxNodeMaster& master, const CXmlNodeHandle& handle, const std::string& directory) {
    const std::string type = FxFileString(handle, "type");
    const std::string name = FxFileString(handle, "name");
    CXmlNodeHandle link(handle);
    // "Link" has to be the first child node, or the element is skipped. The handle stays on it and
    // later serves as the start for ReadChildren, which passes over the name "Link".
    if (!link.ToFirstChild() || !FxFileIsElement(link) || link.GetName() != "Link") return;

    const std::string slot = FxFileString(link, "slot");
    const std::string destinationSlot = FxFileString(link, "destinationslot");
    // Both forms go into the link: the translated slot finds the joint, the one as written is what
    // saving and cloning with another helper start from. Without a translator they are equal.
    std::string slotToResolve = slot, destinationToResolve = destinationSlot;
    if (const CFxNodeMasterHelper* translator = master.GetTranslator()) {
        translator->Translate(slotToResolve, slot, CFxNodeMasterHelper::SideSource);
        translator->Translate(destinationToResolve, destinationSlot, CFxNodeMasterHelper::SideDestination);
    }
    // "Effect", other texts and an absent attribute set neither parent flag.
    std::string parent = "Effect";
    link.GetAttributeString("parent", parent);
    int32_t flags = 0;
    if (parent == "Source") flags |= CFxNodeLink::FlagSource;
    if (parent == "Destination") flags |= CFxNodeLink::FlagDestination;
    const std::pair<const char*, int32_t> switches[] = {{"world", CFxNodeLink::FlagWorld},
                                                        {"floor", CFxNodeLink::FlagFloor},
                                                        {"node", CFxNodeLink::FlagNode},
                                                        {"aim", CFxNodeLink::FlagAim},
                                                        {"span", CFxNodeLink::FlagSpan}};
    // Any number but 0 switches the flag on.
    for (const auto& [attribute, flag] : switches)
        if (FxFileInt(link, attribute, 0)) flags |= flag;

    static const std::string kNone;
    std::unique_ptr<CDrwNodeLink> nodeLink;
    // Chooses what the slot names. Under the source, or when the effect has no skeleton, it is a
    // joint of the source object; otherwise it is passed as the node name and the source slot
    // stays empty. This test needs SetSkeleton to have run before the children are read.
    if ((flags & CFxNodeLink::FlagSource) || !master.GetOwnContext().ownSkeleton)
        nodeLink = std::make_unique<CFxNodeLink>(&master, slotToResolve, flags, destinationToResolve, kNone, slot,
                                                 destinationSlot);
    else  // a joint of the effect's own skeleton
        nodeLink = std::make_unique<CFxNodeLink>(&master, kNone, flags, destinationToResolve, slot, kNone,
                                                 destinationSlot);

    SFxContext* context = master.GetContext();
    IDrwScene* scene = master.GetScene();
    const auto resource = [&handle, &directory] { return FxFileResolve(FxFileString(handle, "resource"), directory); };
    const auto particles = [&handle, &master] {
        return master.GetPreviewMode() ? kFxFileDefaultParticles
                                       : FxFileInt(handle, "particles", kFxFileDefaultParticles);
    };
    // A raw pointer suffices, since the node belongs to its parent through the link handed to its
    // constructor.
    CFxNode* element = nullptr;
    if (type == "Emitter") {
        std::string texture = FxFileString(handle, "resource");
        // Swapped before the path is resolved, so the replacement is also looked for beside the
        // effect file.
        if (texture == "EmitterEmpty.fxe") texture = "std_particles.dds";
        element = new CFxNodeEmitter(context, particles(), FxFileResolve(texture, directory), scene,
                                     std::move(nodeLink));
    } else if (type == "Satellite") {
        element = new CFxNodeSatellite(context, particles(), resource(), scene, std::move(nodeLink));
    } else if (type == "Billboard") {
        element = new CFxNodeBillboard(context, resource(), scene, std::move(nodeLink));
    } else if (type == "Decal") {
        element = new CFxNodeDecal(context, resource(), scene, std::move(nodeLink));
    } else if (type == "WaterDecal") {
        element = new CFxNodeWaterDecal(context, resource(), scene, std::move(nodeLink));
    } else if (type == "Mesh") {
        element = new CFxNodeMesh(context, resource(), scene, std::move(nodeLink));
    } else if (type == "AnimatedMesh") {
        element = new CFxNodeAnimatedMesh(context, resource(), FxFileResolve(FxFileString(handle, "anim"), directory),
                                          scene, std::move(nodeLink));
    } else if (type == "Light") {
        CFxNodeLight::SParameters light;
        // The attributes give range and radiance; the other values start fixed, with the colour at
        // (1, 0, 0).
        light.color[0] = 1.0f;
        light.color[1] = 0.0f;
        light.color[2] = 0.0f;
        light.word = 2;
        light.radius = FxFileFloat(handle, "range", 0.0f);
        light.intensity = FxFileFloat(handle, "radiance", 1.0f);
        element = new CFxNodeLight(context, light, scene, std::move(nodeLink));
    } else if (type == "Effect") {
        const std::string file = FxFileResolve(FxFileString(handle, "file"), directory);
        auto* nested =
            new CFxNodeMaster(context, scene, std::move(nodeLink), master.GetTranslator(), master.GetPreviewMode());
        // The helper is shared with the enclosing master; a new master counts as its owner until
        // told otherwise.
        nested->SetOwnsHelper(false);
        if (FxFileInt(handle, "embedded", 0)) {
            nested->SetEmbedded(1);
            // The nested master is passed as both master and node, so the elements inside become
            // its own children.
            CFxNodeMaster::ReadChildren(*nested, *nested, link, directory);
        } else {
            FxFileLoadNested(*nested, file);
            // Runs after the nested file: ReadChildren first deletes the tracks that file gave its
            // root, so the tracks written here replace them, while statics override just those
            // named. Elements found here go under the enclosing master.
            CFxNodeMaster::ReadChildren(master, *nested, link, directory);
        }
        nested->SetFileName(file);
        // Set last because reading the nested file may have set a name of its own; the one in the
        // enclosing file wins.
        nested->SetName(name);
        return;
    } else {
        return;  // the link goes with it
    }
    CFxNodeMaster::ReadChildren(master, *element, link, directory);
    // Needs the tracks that ReadChildren has just added.
    if (type == "Billboard") FxFileConvertBlendModes(*element);
    element->SetName(name);
}

// ---- writing ----

// The largest whole "Particles" value of the last track; the table's default without a track.
int32_t FxFileParticles(CFxNode& node) {
    const std::vector<CFxTrack*> tracks = node.GetTracks(kFxFileParticlesId, false);
    // Floors the table's default and holds it at 0 or above.
    if (tracks.empty())
        return std::max(0, FxElement::Floored(
                               CFxXmlStrings::GetInstance().GetTrackParameter(kFxFileParticlesId).defaultValue.x));
    if (tracks.back()->IsVector()) return kFxFileDefaultParticles;
    // Starting at 0 keeps negative entries out; 10.5 and 40.9 give 40.
    int32_t particles = 0;
    for (const auto& [key, value] : static_cast<const CFxTrackFloat*>(tracks.back())->GetEntries())
        particles = std::max(particles, FxElement::Floored(value));
    return particles;
}

void FxFileWriteLength(CXmlDomElement& element, const SFxContext& context) {
    const float length = context.endTime - context.startTime;
    // The reader treats an absent length as no window, so an empty or reversed one is left out.
    if (length > 0.0f) element.SetAttributeFloat("length", length);
}

void FxFileWriteLink(CXmlDomElement& element, const CDrwNode* drawNode) {
    // A node without such a link still gets a "Link" element, because the reader skips elements
    // that lack one.
    const auto* link = drawNode ? dynamic_cast<const CFxNodeLink*>(drawNode->GetLink()) : nullptr;
    const int32_t flags = link ? link->GetFlags() : 0;
    CXmlDomElement out("Link");
    // With both flags set, which happens when both slots were resolved, the source wins.
    out.SetAttributeString("parent", (flags & CFxNodeLink::FlagSource)        ? "Source"
                                     : (flags & CFxNodeLink::FlagDestination) ? "Destination"
                                                                               : "");
    std::string slot, destinationSlot;
    if (link) {
        // A slot the source skeleton did not resolve has neither the source flag nor a node name: its name
        // as written is kept all the same.
        const bool ownJoint = !(flags & CFxNodeLink::FlagSource) && !link->GetNodeName().empty();
        slot = ownJoint ? link->GetNodeName() : link->GetSlotAsWritten();
        destinationSlot = link->GetDestinationSlotAsWritten();
    }
    out.SetAttributeString("slot", slot);
    out.SetAttributeString("destinationslot", destinationSlot);
    out.SetAttributeInt("world", (flags & CFxNodeLink::FlagWorld) ? 1 : 0);
    out.SetAttributeInt("floor", (flags & CFxNodeLink::FlagFloor) ? 1 : 0);
    out.SetAttributeInt("node", (flags & CFxNodeLink::FlagNode) ? 1 : 0);
    out.SetAttributeInt("aim", (flags & CFxNodeLink::FlagAim) ? 1 : 0);
    out.SetAttributeInt("span", (flags & CFxNodeLink::FlagSpan) ? 1 : 0);
    element.AppendChild(out);
}

void FxFileWriteStatics(CXmlDomElement& element, const SFxDescription& description) {
    for (const SFxStaticParameter& entry : description.staticParameters) {
        const bool isDefault = entry.valueKind == SFxStaticParameter::ValueString
                                   ? entry.stringValue == entry.stringDefault
                                   : entry.value.x == entry.defaultValue.x && entry.value.y == entry.defaultValue.y &&
                                         entry.value.z == entry.defaultValue.z;
        const bool known = entry.valueKind == SFxStaticParameter::ValueFloat ||
                           entry.valueKind == SFxStaticParameter::ValueVector ||
                           entry.valueKind == SFxStaticParameter::ValueString;
        // An entry of another kind is written with its type alone, even when skipping is allowed.
        if (entry.skipDefault && known && isDefault) continue;
        CXmlDomElement out("Static");
        out.SetAttributeString("type", entry.name);
        if (entry.valueKind == SFxStaticParameter::ValueFloat) {
            out.SetAttributeFloat("value", entry.value.x);
        } else if (entry.valueKind == SFxStaticParameter::ValueVector) {
            out.SetAttributeFloat("value1", entry.value.x);
            out.SetAttributeFloat("value2", entry.value.y);
            out.SetAttributeFloat("value3", entry.value.z);
        } else if (entry.valueKind == SFxStaticParameter::ValueString) {
            out.SetAttributeString("value", entry.stringValue);
        }
        element.AppendChild(out);
    }
}

// F: an absolute name (with a drive, or from the root here) is written as its file name only, which the
// reader finds beside the effect file again.
std::string FxFileWrittenName(const std::string& stored) {
    const CFsPath path(stored);
    // "/data/fx/fire.dds" becomes "fire.dds", while "fx/fire.dds" stays whole.
    const bool absolute = !path.GetDrive().empty() || (!stored.empty() && stored[0] == '/');
    return absolute ? path.GetFileTitle() + path.GetExtension() : stored;
}
}  // namespace

void CFxNodeMaster::ReadEffectFile(const std::string& path) {
    CXmlFile file(path);
    if (!file.IsLoaded()) return;
    CXmlNodeHandle root(file);
    if (!root.GetNode()) return;
    const std::string directory = CFsPath(path).GetDirectory();

    const std::string skeleton = FxFileString(root, "skeleton");
    const std::string animation = FxFileString(root, "anim");
    // Both names are needed. This comes before the children so that their links find ownSkeleton
    // set and can resolve joints in it.
    if (!skeleton.empty() && !animation.empty()) SetSkeleton(directory + skeleton, directory + animation);
    const float length = FxFileFloat(root, "length", -1.0f);
    // A length of 2.5 read at time 100 gives the window 100 to 102.5. Without a positive length
    // the window stays as it was.
    if (length > 0.0f) {
        SFxContext& context = m_OwnContext;
        context.startTime = CBaseTimer::GetInstance().GetTotalTime();
        context.endTime = context.startTime + length;
        context.currentTime = context.startTime;
    }
    root.GetAttributeString("setupfilename", m_SetupFileName);
    // -1 stands for not set; the writer leaves out negative ids.
    m_SetupSourceId = FxFileInt(root, "setupsourceid", -1);
    m_SetupTargetId = FxFileInt(root, "setuptargetid", -1);
    // Starts from the present name, so a file without one keeps it.
    std::string name = GetName();
    root.GetAttributeString("name", name);
    SetName(name);

    CXmlNodeHandle children(root);
    children.ToFirstChild();
    ReadChildren(*this, *this, children, directory);
}

void CFxNodeMaster::ReadChildren(CFxNodeMaster& master, CFxNode& node, const CXmlNodeHandle& first,
                                 const std::string& directory) {
    SFxDescription description;
    // Lists the statics and tracks the node knows; names outside this list are ignored below.
    node.Describe(description);
    // Comes before the test for a first child, so a node without children loses its earlier tracks
    // too.
    node.DeleteTracks();
    if (!first.GetNode()) return;
    CXmlNodeHandle handle(first);
    do {
        // In a do loop, continue goes on to the condition, so the next sibling is still reached.
        if (!FxFileIsElement(handle)) continue;
        const std::string name = handle.GetName();
        if (name == "Test")
            FxFileReadTest(master, node, handle);
        else if (name == "Element")
            FxFileReadElement(master, handle, directory);
        else if (name == "Static")
            FxFileReadStatic(node, description, handle);
        else if (name == "Track")
            FxFileReadTrack(node, description, handle);
    } while (handle.ToNextSibling());
}

namespace {
// The "Entry" children of a track element: (index, value of its kind), 0 for what is absent.
template <typename TTrack, typename TRead>
void FxFileReadEntries(TTrack& track, const CXmlNodeHandle& trackElement, TRead read) {
    CXmlNodeHandle entry(trackElement);
    if (!entry.ToFirstChild()) return;
    do {
        if (!FxFileIsElement(entry) || entry.GetName() != "Entry") continue;
        const float index = FxFileFloat(entry, "index", 0.0f);
        if (std::isnan(index)) continue;  // a NaN key would break the table's order
        track.SetValue(index, read(entry));
    } while (entry.ToNextSibling());
}
}  // namespace

void CFxNodeMaster::ReadFloatEntries(CFxTrackFloat& track, const CXmlNodeHandle& trackElement) {
    FxFileReadEntries(track, trackElement, [](const CXmlNodeHandle& e) { return FxFileFloat(e, "value", 0.0f); });
}

void CFxNodeMaster::ReadVectorEntries(CFxTrackVector3& track, const CXmlNodeHandle& trackElement) {
    FxFileReadEntries(track, trackElement, [](const CXmlNodeHandle& e) {
        return CMatVector3(FxFileFloat(e, "value1", 0.0f), FxFileFloat(e, "value2", 0.0f),
                           FxFileFloat(e, "value3", 0.0f));
    });
}

std::unique_ptr<CXmlDomElement> CFxNodeMaster::WriteNode(CFxNodeMaster& saving, CFxNode& node, bool root,
                                                         const std::string& directory) {
    SFxDescription description;
    node.Describe(description);
    // Describe lists the parameters, this puts in the node's present values; FxFileWriteStatics
    // needs both.
    node.GetParameters(description);
    auto* master = dynamic_cast<CFxNodeMaster*>(&node);
    CDrwNode* drawNode = dynamic_cast<CDrwNode*>(&node);
    std::unique_ptr<CXmlDomElement> element;
    bool savedApart = false;
    if (master && root) {
        element = std::make_unique<CXmlDomElement>("Effect");
        FxFileWriteLength(*element, master->m_OwnContext);
        if (!master->m_SetupFileName.empty()) element->SetAttributeString("setupfilename", master->m_SetupFileName);
        if (master->m_SetupSourceId >= 0) element->SetAttributeInt("setupsourceid", master->m_SetupSourceId);
        if (master->m_SetupTargetId >= 0) element->SetAttributeInt("setuptargetid", master->m_SetupTargetId);
        // Written as a pair, since the reader ignores one without the other. The directory is
        // dropped because the reader puts the effect file's own in front.
        if (master->m_SkeletonInstance && !master->m_SkeletonPath.empty() && !master->m_AnimationPath.empty()) {
            const CFsPath skeleton(master->m_SkeletonPath), animation(master->m_AnimationPath);
            element->SetAttributeString("skeleton", skeleton.GetFileTitle() + skeleton.GetExtension());
            element->SetAttributeString("anim", animation.GetFileTitle() + animation.GetExtension());
        }
    } else {
        element = std::make_unique<CXmlDomElement>("Element");
        const std::string file = FxFileWrittenName(node.GetFileName());
        const CFsPath filePath(file);
        if (master) {
            element->SetAttributeString("type", "Effect");
            element->SetAttributeString("file", file);
            element->SetAttributeInt("embedded", master->m_Embedded);
            FxFileWriteLength(*element, master->m_OwnContext);
            if (!master->m_Embedded) {
                // Writes the nested effect as the root of its own file, passing on the setup
                // values of the effect being saved. Its children are in that file then, so
                // savedApart keeps them out of this one.
                master->SaveToFile(directory, file, saving.m_SetupFileName, saving.m_SetupSourceId,
                                   saving.m_SetupTargetId);
                savedApart = true;
            }
        } else if (dynamic_cast<CFxNodeEmitter*>(&node) || dynamic_cast<CFxNodeSatellite*>(&node)) {
            element->SetAttributeString("type", dynamic_cast<CFxNodeEmitter*>(&node) ? "Emitter" : "Satellite");
            element->SetAttributeString("resource", file);
            // Taken from the "Particles" track, not from the number the node was made with.
            element->SetAttributeInt("particles", FxFileParticles(node));
        } else if (dynamic_cast<CFxNodeBillboard*>(&node)) {
            element->SetAttributeString("type", "Billboard");
            element->SetAttributeString("resource", file);
        } else if (dynamic_cast<CFxNodeDecal*>(&node)) {
            element->SetAttributeString("type", "Decal");
            element->SetAttributeString("resource", file);
        } else if (dynamic_cast<CFxNodeWaterDecal*>(&node)) {
            element->SetAttributeString("type", "WaterDecal");
            element->SetAttributeString("resource", file);
        } else if (dynamic_cast<CFxNodeMesh*>(&node)) {
            element->SetAttributeString("type", "Mesh");
            element->SetAttributeString("resource", file);
        } else if (dynamic_cast<CFxNodeAnimatedMesh*>(&node)) {
            element->SetAttributeString("type", "AnimatedMesh");
            element->SetAttributeString("resource", file);
            // The animation is named after the mesh: "tree.skm" gives "tree.ska".
            element->SetAttributeString("anim", filePath.GetDirectory() + filePath.GetFileTitle() + ".ska");
        } else if (const auto* light = dynamic_cast<CFxNodeLight*>(&node)) {
            element->SetAttributeString("type", "Light");
            element->SetAttributeFloat("range", light->GetParameters().radius);
            element->SetAttributeFloat("radiance", light->GetParameters().intensity);
        }
        // Goes in before statics, tracks and children, as the reader wants it first.
        FxFileWriteLink(*element, drawNode);
    }
    element->SetAttributeString("name", node.GetName());
    FxFileWriteStatics(*element, description);
    // Both groups are written alike; the file does not mark which one a track came from.
    WriteTracks(description, node.GetConstantTracks(), *element);
    WriteTracks(description, node.GetAnimatedTracks(), *element);
    if (!savedApart && drawNode) {
        // Children that are no effect elements are left out. The others recurse with the same
        // saving master and without the root flag.
        for (CDrwNode* child : drawNode->GetChildren())
            if (auto* childElement = dynamic_cast<CFxNode*>(child))
                element->AppendChild(*WriteNode(saving, *childElement, false, directory));
    }
    return element;
}

void CFxNodeMaster::WriteTracks(const SFxDescription& description, const TrackList& tracks,
                                CXmlDomElement& element) {
    for (const auto& track : tracks) {
        CXmlDomElement out("Track");
        // The file names a track by text, so its id is looked up in the description, the reverse
        // of FxFileReadTrack.
        const auto entry = std::find_if(description.trackParameters.begin(), description.trackParameters.end(),
                                        [&track](const SFxParameter& p) { return p.id == track->GetParameterId(); });
        out.SetAttributeString("type", entry == description.trackParameters.end() ? std::string() : entry->name);
        out.SetAttributeFloat("length", track->GetLength());
        out.SetAttributeString("dim", FxFileTextOf(track->GetDimension(), kFxFileDimensions, 7));
        out.SetAttributeString("mode", FxFileTextOf(track->GetMode(), kFxFileModes, 3));
        // The kind must be tested first: the casts below are unchecked.
        if (track->IsVector()) {
            for (const auto& [key, value] : static_cast<const CFxTrackVector3&>(*track).GetEntries()) {
                CXmlDomElement row("Entry");
                row.SetAttributeFloat("index", key);
                row.SetAttributeFloat("value1", value.x);
                row.SetAttributeFloat("value2", value.y);
                row.SetAttributeFloat("value3", value.z);
                out.AppendChild(row);
            }
        } else {
            for (const auto& [key, value] : static_cast<const CFxTrackFloat&>(*track).GetEntries()) {
                CXmlDomElement row("Entry");
                row.SetAttributeFloat("index", key);
                row.SetAttributeFloat("value", value);
                out.AppendChild(row);
            }
        }
        element.AppendChild(out);
    }
}

void CFxNodeMaster::SaveToFile(const std::string& directory, const std::string& fileName,
                               const std::string& setupFileName, int32_t setupSourceId, int32_t setupTargetId) {
    // WriteNode reads the setup values from this master, so they are stored first.
    SetSetup(setupFileName, setupSourceId, setupTargetId);
    // Nested effects that are not embedded are saved during this call, so an exception from one of
    // them leaves this file unwritten.
    const std::unique_ptr<CXmlDomElement> root = WriteNode(*this, *this, true, directory);
    CXmlDomDocument document;
    document.AppendChild(*root);
    document.Save(directory + fileName);
}

void CFxNodeMaster::SaveAs(const std::string& path, const std::string& setupFileName, int32_t setupSourceId,
                           int32_t setupTargetId) {
    // "fx/fire.xml" is split into "fx/" and "fire.xml", which SaveToFile joins again.
    const CFsPath file(path);
    SaveToFile(file.GetDirectory(), file.GetFileTitle() + file.GetExtension(), setupFileName, setupSourceId,
               setupTargetId);
}
