/*
 * Loads a model's display data from one file and keeps the parts as owned objects. The constructor
 * settles the detail level, reads the first four bytes and hands the stream to the tagged or the
 * chunk-tree reader. The tagged reader walks the chunks in file order and confines a failing part
 * to its own chunk, while the chunk-tree reader looks parts up by name and lets exceptions out.
 * Both add geometry through AddGeometry, which advances the shared m_GeometryCount. In the chunk
 * tree the mesh file has to be read before the locators, because the locator offset is measured
 * from its box.
 */
#include "DrwResource.h"

#include <vector>

#include "BaseAssert.h"
#include "BaseMemoryStream.h"
#include "BaseStream.h"
#include "BaseStreamException.h"
#include "CnkTreeFile.h"
#include "DspBaseMain.h"
#include "DspBaseTextures.h"
#include "DspJointMap.h"
#include "DspMeshFile.h"
#include "FsFileInput.h"
#include "FsPath.h"
#include "GdLocatorList.h"
#include "GeoMesh.h"
#include "GeoOBBTree.h"
#include "SkSkeleton.h"
#include "SkSkinInfo.h"

namespace {
constexpr const char* kDrwResourceSource = ".\\DrwResource.cpp";

// The part of the entry under the iterator, read from a sub-stream over its data.
template <typename T>
std::unique_ptr<T> ReadEntry(const CCnkTreeIterator& it) {
    // The stream lives only until this function returns, so T must read what it needs in its
    // constructor.
    std::unique_ptr<CBaseStreamInputSeekable> stream(it.OpenStream());
    return std::make_unique<T>(*stream);
}

// The first entry of this name that the detail rule lets through, or an invalid iterator.
CCnkTreeIterator FindLevel(const CCnkTreeFile& file, const std::string& name, uint32_t wanted) {
    // Takes the first match in walking order, not the closest level: when 2 is wanted, entries of
    // level 3 and then 1 give the one of level 1.
    CCnkTreeIterator it(file, name, CCnkTreeIterator::WALK_SAME_NAME);
    while (it.IsValid() && !(it.HasName(name) && CDrwResource::PassesDetail(wanted, it.GetEntry().flags))) it.Next();
    return it;
}
}  // namespace

bool CDrwResource::PassesDetail(uint32_t wanted, uint32_t entryFlags) {
    // Only the low three bits count, and 0 on either side matches everything. Wanting 2 lets 1 and
    // 2 through and keeps 3 out.
    const uint32_t w = wanted & 7, c = entryFlags & 7;
    return w == 0 || c == 0 || c <= w;
}

CDrwResource::CDrwResource(const std::string& fileName, uint32_t flags) : m_Flags(flags) {
    if (CDspBaseTextures* textures = DspGetTextures()) {
        const CFsPath path(fileName);
        textures->SetSearchPath(path.GetDrive() + path.GetDirectory(), 1);
    }
    // Shader levels other than 1 and 2 leave the level at 0, which lets entries of every level
    // through.
    if ((m_Flags & 7) == 0) {
        if (const CDspBaseMain* display = DspGetDisplay()) {
            const uint32_t level = display->GetShaderLevel();
            if (level == 1 || level == 2) m_Flags |= level;
        }
    }

    CFsFileInput in(fileName);
    uint32_t marker = 0;
    // An unknown length counts as enough. A file known to be shorter than four bytes keeps marker
    // 0 and ends in the error branch.
    if (in.BytesLeft().value_or(4) >= 4) in >> marker;
    if (marker == kTaggedSignature) {
        ReadTagged(in);
    } else if (marker == kChunkTreeMagic) {
        // Goes back over the marker so that ReadDirectory starts at the file's first byte.
        in.Seek(in.Tell() - 4);
        CCnkTreeFile file;
        file.ReadDirectory(in);
        ReadChunkTree(file);
    } else {
        AssertFailedMsg(kDrwResourceSource, 164, "CDrwResource::CDrwResource",
                        "File marker not verified. Is this a display resource file?");
    }
}

CDrwResource::~CDrwResource() = default;

// The caller must make sure a slot is free, as the index is not checked here. The count rises only
// once the slot is filled, so an exception that is passed on leaves it unchanged.
void CDrwResource::AddGeometry(CBaseStreamInput& in) {
    try {
        m_Geometry[m_GeometryCount] = std::make_unique<CGeoMesh>(in);
    } catch (const CBaseStreamException& e) {
        if (e.GetCode() != 3) throw;
        AssertFailedMsg(".\\GeoMesh.cpp", 52, "CGeoMesh::Read", "%s", e.GetMessage().c_str());
        m_Geometry[m_GeometryCount] = std::make_unique<CGeoMesh>();
    }
    ++m_GeometryCount;
}

// ---- tagged form ----

void CDrwResource::ReadTagged(CBaseStreamInputSeekable& in) {
    const auto left = [&in](uint32_t need) { return in.BytesLeft().value_or(need) >= need; };
    uint32_t version = 0;
    if (left(4)) in >> version;
    if (version != 1) {
        AssertFailedMsg(kDrwResourceSource, 61, "CDrwResource::ReadTagged", "Unknown file version");
        return;
    }
    for (;;) {
        // Data that ends without the end tag, or a chunk longer than the data left, ends the resource there.
        if (!left(4)) return;
        uint32_t tag = 0;
        in >> tag;
        if (tag == kTagEnd) return;
        if (!left(8)) return;
        uint32_t size = 0, flags = 0;
        in >> size >> flags;
        if (!left(size)) return;
        if (!PassesDetail(m_Flags, flags)) {
            in.Seek(in.Tell() + size);
            continue;
        }
        // The chunk is copied out whole, so a part that reads too little or fails midway cannot
        // shift where the next chunk begins.
        std::vector<char> data(size);
        if (size != 0 && in.Read(data.data(), size) != size) return;
        CBaseMemoryStreamInput part(data.data(), size, false);
        try {
            ReadTaggedPart(tag, part);
        } catch (const std::exception&) {
            // The part stays absent; the chunks after it are independent.
        }
    }
}

void CDrwResource::ReadTaggedPart(uint32_t tag, CBaseStreamInput& part) {
    switch (tag) {
    case kTagGeoMesh:
        if (m_GeometryCount < kMaxGeometry) AddGeometry(part);
        return;
    case kTagJointMap:
        // For the single parts the first chunk that loads wins. If its reading throws, the pointer
        // stays null and a later chunk with the same tag gets its turn.
        if (!m_JointMap) m_JointMap = std::make_unique<CDspJointMap>(part);
        return;
    case kTagLocators:
        if (!m_Locators) m_Locators = std::make_unique<CGdLocatorList>(part);
        return;
    case kTagMeshFile:
        if (!m_MeshFile) m_MeshFile = std::make_unique<CDspMeshFile>(part);
        return;
    case kTagSkeleton:
        if (!m_Skeleton) m_Skeleton = std::make_unique<CSkSkeleton>(part);
        return;
    case kTagSkinInfo:
        if (!m_SkinInfo) m_SkinInfo = std::make_unique<CSkSkinInfo>(part);
        return;
    default:
        AssertFailedMsg(kDrwResourceSource, 112, "CDrwResource::ReadTagged", "Unknown chunk in resource");
    }
}

// ---- chunk-tree form ----

void CDrwResource::ReadChunkTree(const CCnkTreeFile& file) {
    if (CCnkTreeIterator it = FindLevel(file, "CDspMeshFile", m_Flags); it.IsValid())
        m_MeshFile = ReadEntry<CDspMeshFile>(it);
    if (CCnkTreeIterator it = FindLevel(file, "CDspJointMap", m_Flags); it.IsValid())
        m_JointMap = ReadEntry<CDspJointMap>(it);
    // From here on the first entry of a name is taken; the detail rule covers only the mesh file
    // and the joint map.
    if (CCnkTreeIterator it(file, "CSkSkeleton", CCnkTreeIterator::WALK_SAME_NAME); it.IsValid())
        m_Skeleton = ReadEntry<CSkSkeleton>(it);
    if (CCnkTreeIterator it(file, "CSkSkinInfo", CCnkTreeIterator::WALK_SAME_NAME); it.IsValid())
        m_SkinInfo = ReadEntry<CSkSkinInfo>(it);
    ReadChunkTreeGeometry(file);
    ReadChunkTreeTrees(file);
    if (CCnkTreeIterator it(file, "CGdLocatorList", CCnkTreeIterator::WALK_SAME_NAME); it.IsValid()) {
        m_Locators = ReadEntry<CGdLocatorList>(it);
        const CGdLocatorList::SLocator* anchor = m_Locators->FindType(CGdLocatorList::kAnchorType);
        // Without a mesh file there is no box to measure from: the offset stays zero.
        if (anchor && m_MeshFile) m_LocatorOffset = anchor->transform.t - m_MeshFile->GetBoundingBox().GetCenter();
    }
}

void CDrwResource::ReadChunkTreeGeometry(const CCnkTreeFile& file) {
    CCnkTreeIterator it(file, "CGeoMesh", CCnkTreeIterator::WALK_CHILDREN);
    if (!it.IsValid()) return;
    std::unique_ptr<CBaseStreamInputSeekable> stream(it.OpenStream());
    AddGeometry(*stream);
    while (m_GeometryCount < kMaxGeometry && it.Next()) {
        // Taken before AddGeometry raises the count. The first entry is read without a name check,
        // so a named shape has index 1 or higher.
        const int32_t index = int32_t(m_GeometryCount);
        if (it.HasName("collisionShape"))
            m_CollisionShape = index;
        else if (it.HasName("occlusionShape"))
            m_OcclusionShape = index;
        stream.reset(it.OpenStream());
        AddGeometry(*stream);
    }
}

void CDrwResource::ReadChunkTreeTrees(const CCnkTreeFile& file) {
    CCnkTreeIterator it(file, "CGeoOBBTree", CCnkTreeIterator::WALK_CHILDREN);
    // An entry without data ends the list instead of leaving a gap, so the filled tree slots run
    // on from 0.
    if (!it.IsValid() || it.GetEntry().dataSize == 0) return;
    uint32_t count = 0;
    m_Trees[count++] = ReadEntry<CGeoOBBTree>(it);
    while (count < kMaxGeometry && it.Next() && it.GetEntry().dataSize != 0) m_Trees[count++] = ReadEntry<CGeoOBBTree>(it);
}
