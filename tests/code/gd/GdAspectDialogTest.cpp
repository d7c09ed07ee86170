/*
 * Checks the dialog and clan member aspects of figures: whom they notify, what they write and how
 * they read it back. Each is attached to a figure from the shared test fixture, changed through
 * its setters, and saved in mode 2 (full record) and mode 1 (type number only). The factory then
 * rebuilds it on a second figure from the full record. Checksums and dumps are compared with the
 * base class's own output plus the fields the aspect adds.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BaseChecksum32.h"
#include "BaseStreamTextOutput.h"
#include "FmtBlobWriter.h"
#include "GdAspectClanMember.h"
#include "GdAspectDialog.h"
#include "GdAspectFactory.h"
#include "GdEntityPositionedListener.h"
#include "GdFigureTestKit.h"
#include "GdListenerLoadSaveLoad.h"
#include "GdListenerLoadSaveSave.h"

namespace {
CBaseMemoryStreamInput In(const std::string& bytes) {
    return CBaseMemoryStreamInput(bytes.data(), uint32_t(bytes.size()), true);
}

// Counts notifications only, so a test sees how often the figure announced a dialog change but not
// which change it was.
class DialogCounter : public CGdEntityPositionedListener {
public:
    void OnDialogChanged(CGdEntityPositioned*) override { ++changes; }
    int changes = 0;
};

class GroupListener : public CGdAspectClanMemberListener {
public:
    void OnGroupChanged(CGdAspectClanMember* aspect) override {
        ++calls;
        // Adding a listener from inside the callback changes the list while it is being walked.
        // The pointer is cleared afterwards so that it happens only once.
        if (late) aspect->AddListener(late, "late");
        late = nullptr;
    }
    int calls = 0;
    GroupListener* late = nullptr;
};
}  // namespace

TEST_F(FigureTest, DialogAnnouncesChangesAndSavesItsTypeAsAByte) {
    CGdFigure* figure = NewFigure(kWorkerUnit);
    static DialogCounter counter;  // outlives the figure, which tells it of its end
    counter.changes = 0;
    // Registered before the dialog exists, because creating the dialog is itself the first of the
    // four expected changes. Disabling, enabling and the new type are the others.
    figure->AddListener(&counter, "counter");
    auto* dialog = new CGdAspectDialog(*figure, 300);
    EXPECT_EQ(counter.changes, 1);
    dialog->Disable();
    dialog->Enable();
    dialog->SetType(301);
    EXPECT_EQ(counter.changes, 4);
    EXPECT_EQ(dialog->GetType(), 301u);
    dialog->AddPartner(9);
    dialog->AddPartner(8);
    dialog->AddPartner(9);
    dialog->RemovePartner(9);
    dialog->RemovePartner(77);
    // Partners are kept sorted and duplicates are allowed: the list grows to 8, 9, 9, and removing
    // 9 takes out a single entry. Removing the unknown 77 does nothing.
    EXPECT_EQ(dialog->GetPartners(), (std::vector<uint32_t>{8, 9}));

    CBaseMemoryStreamOutput save;
    dialog->Save(save, 2, nullptr);
    EXPECT_EQ(BytesOf(save),
              FmtBlobWriter().U16(2).U8(1).U8(1).U16(0).U8(1).U8(45).U32(1).U16(2).U32(8).U32(9).Data());
    CGdFigure* other = NewFigure(kWorkerUnit);
    auto in = In(BytesOf(save));
    auto* loaded = static_cast<CGdAspectDialog*>(IGdAspectFactory::Get().CreateFromStream(*other, in, 2, nullptr));
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(in.IsEof());
    EXPECT_EQ(loaded->GetType(), 45u);
    EXPECT_EQ(loaded->GetEnabled(), 1);
    EXPECT_EQ(loaded->GetPartners(), dialog->GetPartners());

    // A map holds the bare type.
    CBaseMemoryStreamOutput map;
    dialog->Save(map, 1, nullptr);
    EXPECT_EQ(BytesOf(map), FmtBlobWriter().U16(2).Data());
    // Starts without the type number, because the factory reads that before it calls the
    // constructor used here.
    auto wrong = In(FmtBlobWriter().U8(1).U8(1).U16(0).U8(2).Data());
    EXPECT_EQ(ErrorOf([&] { CGdAspectDialog(*other, wrong, 2, nullptr); }),
              "CGdAspectDialog::CGdAspectDialog: unhandled version! (Version: 2 / Current: 1)");

    CBaseChecksum32 crc, expected;
    dialog->Crc(crc);
    dialog->CGdAspect::Crc(expected);
    // The checksum takes the type as the same cut byte, so 301 and a reloaded 45 add the same
    // value. Partners are not part of it.
    expected << uint8_t(45) << int32_t(1);
    EXPECT_EQ(crc.GetRegister(), expected.GetRegister());
    CBaseStringTextOutput base, dump;
    dialog->CGdAspect::DebugDump(base);
    dialog->DebugDump(dump);
    EXPECT_EQ(dump.GetText(), "# AspectDialog #\nCrc: " + std::to_string(crc.GetRegister()) + "\n" +
                                  base.GetText() + "Type: 301\nEnabled: 1\n# \\AspectDialog #\n");
}

TEST_F(FigureTest, EndDialogIdlesLivingPartnersAndTheOwner) {
    CGdFigure* owner = NewFigure(kWorkerUnit);
    CGdFigure* living = NewFigure(kWorkerUnit);
    CGdFigure* dead = NewFigure(kWorkerUnit);
    dead->AddFlags(CGdFigure::FLAG_DEAD);
    CGdAspectDialog dialog(*owner, 1);
    // Covers three kinds of partner: a living figure, a dead one and an ID that belongs to nobody.
    for (uint32_t id : {living->GetID(), dead->GetID(), 9999u}) dialog.AddPartner(id);
    jobs.log.clear();
    dialog.EndDialog();
    // Two idle jobs: one for the living partner and one for the owner. The dead and the missing
    // partner are skipped without an error, and ending the dialog leaves the partner list as it
    // was.
    EXPECT_EQ(jobs.log, (FigureLog{"add idle", "add idle"}));
    EXPECT_EQ(dialog.GetPartners().size(), 3u);
    owner->AddFlags(CGdFigure::FLAG_DEAD);
    jobs.log.clear();
    dialog.EndDialog();
    // With the owner dead as well, only the living partner gets a job.
    EXPECT_EQ(jobs.log, (FigureLog{"add idle"}));
}

TEST_F(FigureTest, ClanMemberTellsRealGroupChangesAndKeepsItsLinks) {
    CGdFigure* figure = NewFigure(kWorkerUnit);
    auto* member = new CGdAspectClanMember(*figure);
    GroupListener first, late;
    first.late = &late;
    member->AddListener(&first, "first");
    member->SetGroupID(40);
    // Setting the same group again is no change, so the count stays at one.
    member->SetGroupID(40);
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(late.calls, 0);  // added during the call
    member->SetActivity('A');
    EXPECT_EQ(first.calls, 1);
    // Leaving the group counts as a change too. The late listener is now on the list from the
    // start and gets its first call.
    member->SetGroupID(0);
    EXPECT_EQ(first.calls, 2);
    EXPECT_EQ(late.calls, 1);
    member->SetGroupID(41);

    CGdListenerLoadSaveSave links;
    CBaseMemoryStreamOutput save;
    member->Save(save, 2, &links);
    // Passing a link saver adds nothing to the record itself: the group and the activity letter
    // are all that follows the version byte.
    EXPECT_EQ(BytesOf(save), FmtBlobWriter().U16(0).U8(1).U8(1).U16(0).U8(1).U32(41).U8('A').Data());
    CGdFigure* other = NewFigure(kWorkerUnit);
    auto in = In(BytesOf(save));
    auto* loaded = static_cast<CGdAspectClanMember*>(IGdAspectFactory::Get().CreateFromStream(*other, in, 2, nullptr));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetGroupID(), 41u);
    EXPECT_EQ(loaded->GetActivity(), 'A');
    auto wrong = In(FmtBlobWriter().U8(1).U8(1).U16(0).U8(3).Data());
    EXPECT_EQ(ErrorOf([&] { CGdAspectClanMember(*other, wrong, 2, nullptr); }),
              "CGdAspectClanMember::CGdAspectClanMember: save, unhandled version! (Version: 3 / Current: 1\n");

    CBaseMemoryStreamOutput map;
    member->Save(map, 1, nullptr);
    EXPECT_EQ(BytesOf(map), FmtBlobWriter().U16(0).Data());

    CBaseChecksum32 crc, expected;
    member->Crc(crc);
    member->CGdAspect::Crc(expected);
    // Both fields enter at the width they have in the save, the group as four bytes and the
    // activity as one.
    expected << uint32_t(41) << uint8_t('A');
    EXPECT_EQ(crc.GetRegister(), expected.GetRegister());
    CBaseStringTextOutput base, dump;
    member->CGdAspect::DebugDump(base);
    member->DebugDump(dump);
    EXPECT_EQ(dump.GetText(), "# AspectClanMember #\n" + base.GetText() + "GroupID : 41\nActivity : A\n# \\AspectClanMember #\n");
}
