// The trees: a pine, a broadleaf and a bush in the tree kit's text format, each naming its bark and its
// composite leaf texture (SampleTextures.cpp draws them).
#include <string>

#include "FmtTreeKitFile.h"
#include "SampleData.h"

namespace {
// Both names are bare file names without a folder. SampleTextures() lists the images under
// kTreeFolder with the same stems and the suffixes _bark.dds and _leaves.dds, so a suffix changed
// here must change there too.
FmtTreeKitTree SampleTree(const std::string& name) {
    FmtTreeKitTree tree;
    tree.branchTexture = name + "_bark.dds";
    tree.compositeTexture = name + "_leaves.dds";
    return tree;
}
}  // namespace

// The index into kTreeNames ties each tree to its pictures: TreeLeavesPixel draws needles for 0,
// one broad leaf for 1 and three round leaves for 2, so reordering the names would give a tree the
// wrong leaves.
void SampleWriteTrees(CSampleRoot& root) {
    const std::string folder = sample::kTreeFolder;

    FmtTreeKitTree pine = SampleTree(sample::kTreeNames[0]);
    pine.trunkHeight = 7.0f;
    pine.trunkRadius = 0.25f;
    // With the vertical radius of 4 below, the crown spans heights 2 to 10, so the trunk of 7 ends
    // inside it.
    pine.crownCentre[1] = 6.0f;
    pine.crownRadius[0] = pine.crownRadius[2] = 1.8f;
    pine.crownRadius[1] = 4.0f;
    pine.branchSides = {10, 7, 5, 4};
    pine.leaves = {900, 450, 220, 110};
    pine.leafSize = 0.9f;
    pine.clusters = 8;
    root.Write(folder + sample::kTreeNames[0] + ".spt", FmtWriteTreeKitFile(pine));

    FmtTreeKitTree broadleaf = SampleTree(sample::kTreeNames[1]);
    broadleaf.trunkHeight = 4.5f;
    broadleaf.trunkRadius = 0.35f;
    broadleaf.crownCentre[1] = 6.5f;
    broadleaf.crownRadius[0] = broadleaf.crownRadius[2] = 3.5f;
    broadleaf.crownRadius[1] = 3.0f;
    broadleaf.branchSides = {12, 8, 5};
    broadleaf.fronds = 6;  // low boughs
    // Four entries against three in branchSides: the two lists differ in length here, unlike the
    // pine's and the bush's.
    broadleaf.leaves = {1200, 600, 300, 150};
    broadleaf.leafSize = 1.0f;
    broadleaf.clusters = 12;
    root.Write(folder + sample::kTreeNames[1] + ".spt", FmtWriteTreeKitFile(broadleaf));

    FmtTreeKitTree bush = SampleTree(sample::kTreeNames[2]);
    bush.trunkHeight = 0.8f;
    bush.trunkRadius = 0.12f;
    // The crown spans 0.1 to 1.9, almost down to the ground.
    bush.crownCentre[1] = 1.0f;
    bush.crownRadius[0] = bush.crownRadius[2] = 1.4f;
    bush.crownRadius[1] = 0.9f;
    bush.branchSides = {6, 4, 3};
    bush.leaves = {400, 200, 100};
    bush.leafSize = 0.5f;
    bush.clusters = 6;
    root.Write(folder + sample::kTreeNames[2] + ".spt", FmtWriteTreeKitFile(bush));
}
