/*
 * Drives the auto texturer panel through its named child widgets and checks what reaches the disk,
 * the rule set and the undo stack. Choose points the panel at a temporary folder, OnLoad parses
 * the named file and shows its text, an edit marks it unsaved, OnSave writes it back and OnRun
 * applies the passes to a map. CEdScriptedPrompt answers the message boxes and file dialogs, so an
 * answer has to be queued before the call that asks. The random function and the status mask
 * outlive a test, so the fixture resets both in TearDown.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "EdAutoTexturerMask.h"
#include "EdAutoTexturerRules.h"
#include "EdFindChild.h"
#include "EdFormTestKit.h"
#include "EdScriptedPrompt.h"
#include "EdStatusMask.h"
#include "EdUndoRedoManager.h"
#include "EdUndoRedoModifyTerrain.h"
#include "EdUndoRedoTestKit.h"
#include "FsFileSystem.h"
#include "GdByteGrid.h"
#include "GdWorldGrid.h"
#include "ResRand.h"
#include "TestTempDir.h"

namespace {

// A constant draw of 0 makes a weighted pick land on a rule's first texture, so a run gives the
// same map each time.
int FirstDraw() {
    return 0;
}

class EdAutoTexturerMaskTest : public ::testing::Test {
protected:
    // The application has to exist before a test builds its first widget, because Qt does not
    // allow widgets without one. Taking the warnings here drops those already caught, so a test
    // sees only its own.
    void SetUp() override {
        EdFormApplication();
        warnings.Take();
        ResSetRandFunction(&FirstDraw);
    }
    // Both calls undo process-wide state: the random function set in SetUp and the status mask
    // that a run brings up. Without them the next test would inherit both.
    void TearDown() override {
        ResSetRandFunction(nullptr);
        CEdStatusMask::Release();
    }

    // Points the panel at the test folder and names the file.
    static void Choose(CEdAutoTexturerMask& mask, const TestTempDir& folder, const char* file) {
        // The name goes into the combo's edit field, not its list, so a test can also name a file
        // that does not exist.
        EdChildOrNull<QLineEdit>(mask, "m_pPath")->setText(QString::fromStdString(folder.Path().string()));
        EdChildOrNull<QComboBox>(mask, "m_pCurrentFile")->setEditText(QString::fromLatin1(file));
    }
    static QString Text(const CEdAutoTexturerMask& mask) {
        return EdChildOrNull<QPlainTextEdit>(mask, "m_pScriptText")->toPlainText();
    }
    static QString SaveText(const CEdAutoTexturerMask& mask) {
        return EdChildOrNull<QPushButton>(mask, "m_pBtnSave")->text();
    }
    // Writes go to a working grid and reach the world only with Commit. That commit counts like
    // any other, so a test that counts commits has to zero the counter after calling this.
    static void SetTypes(CGdWorld& world, uint8_t type) {
        CGdWorldGrid grid;
        world.GetGridAccess(grid);
        for (uint32_t y = 0; y < world.GetWorldSizeY(); ++y)
            for (uint32_t x = 0; x < world.GetWorldSizeX(); ++x) grid.SetType(CMatVector2(float(x), float(y)), type);
        world.Commit(grid);
    }

    CEdWarningCatcher warnings;
    TestTempDir dir;
};

TEST_F(EdAutoTexturerMaskTest, TheFormPlacesItsWidgetsAndItsSlotsOnlyWarnInTableOrder) {
    // The generated base form is built directly, since the derived panel would replace the slots
    // whose bare warnings are checked below.
    CEdAutoTexturerMaskBase form;
    EXPECT_EQ(form.objectName(), QStringLiteral("CEdAutoTexturerMaskBase"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Auto Texturer"));
    EXPECT_EQ(form.minimumSize(), QSize(370, 330));
    // The text column is compared for push buttons only; the other widgets carry an empty
    // placeholder there.
    const struct {
        const char* name;
        QRect geometry;
        const char* text;
    } rows[] = {{"m_pPath", {10, 10, 260, 20}, ""},         {"m_pBtnSelectPath", {280, 10, 80, 24}, "Select File"},
                {"m_pCurrentFile", {10, 40, 170, 21}, ""},  {"m_pBtnLoad", {190, 40, 80, 24}, "Load"},
                {"m_pBtnSave", {280, 40, 80, 24}, "Save"},  {"m_pScriptText", {10, 70, 350, 210}, ""},
                {"m_pBtnRun", {280, 290, 80, 24}, "Run"}};
    for (const auto& row : rows) {
        QWidget* widget = EdChildOrNull<QWidget>(form, row.name);
        // The loop stops at a missing widget, because the next line dereferences it.
        ASSERT_NE(widget, nullptr) << row.name;
        EXPECT_EQ(widget->geometry(), row.geometry) << row.name;
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            EXPECT_EQ(button->text(), QString::fromLatin1(row.text));
        }
    }
    EXPECT_TRUE(EdChildOrNull<QLineEdit>(form, "m_pPath")->isReadOnly());
    EXPECT_TRUE(EdChildOrNull<QComboBox>(form, "m_pCurrentFile")->isEditable());
    auto* text = EdChildOrNull<QPlainTextEdit>(form, "m_pScriptText");
    EXPECT_EQ(text->font().family(), QStringLiteral("Courier New"));
    EXPECT_EQ(text->lineWrapMode(), QPlainTextEdit::NoWrap);

    QStringList slotNames;
    // Starting at methodOffset leaves out what the form inherits from its Qt bases. The meta
    // object lists slots in the order they are declared, so this comparison fixes that order as
    // well as the names.
    const QMetaObject* meta = form.metaObject();
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
        if (meta->method(i).methodType() == QMetaMethod::Slot) slotNames << QString::fromLatin1(meta->method(i).name());
    EXPECT_EQ(slotNames, EdTexts({"languageChange", "OnRun", "OnSelectPath", "OnLoad", "OnSave", "OnTextChanged"}));

    // Clears anything logged while the form was built, so that the list below holds exactly one
    // message for each action, in the order of the clicks.
    warnings.Take();
    QTest::mouseClick(EdChildOrNull<QPushButton>(form, "m_pBtnRun"), Qt::LeftButton);
    QTest::mouseClick(EdChildOrNull<QPushButton>(form, "m_pBtnSelectPath"), Qt::LeftButton);
    QTest::mouseClick(EdChildOrNull<QPushButton>(form, "m_pBtnLoad"), Qt::LeftButton);
    QTest::mouseClick(EdChildOrNull<QPushButton>(form, "m_pBtnSave"), Qt::LeftButton);
    // Replacing the text emits textChanged, which is how the fifth slot is reached without a
    // button.
    text->setPlainText(QStringLiteral("x"));
    EXPECT_EQ(warnings.Take(), EdTexts({"CEdAutoTexturerMaskBase::OnRun(): Not implemented yet",
                                        "CEdAutoTexturerMaskBase::OnSelectPath(): Not implemented yet",
                                        "CEdAutoTexturerMaskBase::OnLoad(): Not implemented yet",
                                        "CEdAutoTexturerMaskBase::OnSave(): Not implemented yet",
                                        "CEdAutoTexturerMaskBase::OnTextChanged(): Not implemented yet"}));
}

TEST_F(EdAutoTexturerMaskTest, StartsInTheProductMapFolderAndListsRuleFilesKeepingTheCurrentName) {
    CEdAutoTexturerMask mask(nullptr);
    EXPECT_EQ(EdChildOrNull<QLineEdit>(mask, "m_pPath")->text(), QStringLiteral("addon1/map/"));
    EXPECT_TRUE(mask.IsSaved());
    EXPECT_EQ(mask.GetRules(), nullptr);

    dir.WriteFile("b.at", "<pass/>");
    dir.WriteFile("a.at", "<pass/>");
    dir.WriteFile("c.txt", "");
    // No mine.at exists in the folder. The refresh may therefore list only a.at and b.at, yet it
    // must leave the typed name in the edit field.
    Choose(mask, dir, "mine.at");
    mask.RefreshFileList();
    auto* combo = EdChildOrNull<QComboBox>(mask, "m_pCurrentFile");
    QStringList names;
    for (int i = 0; i < combo->count(); ++i) names << combo->itemText(i);
    // A folder listing comes in no promised order, so the names are sorted before they are
    // compared.
    names.sort();
    EXPECT_EQ(names, EdTexts({"a.at", "b.at"}));
    EXPECT_EQ(combo->currentText(), QStringLiteral("mine.at"));
    EXPECT_EQ(mask.GetFilePath(), dir.Path().string() + "/mine.at");
    // The separator is added only where the folder lacks one: with or without the trailing slash
    // the result is the same path, never a double slash.
    EdChildOrNull<QLineEdit>(mask, "m_pPath")->setText(QString::fromStdString(dir.Path().string() + "/"));
    EXPECT_EQ(mask.GetFilePath(), dir.Path().string() + "/mine.at");
}

TEST_F(EdAutoTexturerMaskTest, LoadingShowsTheLinesAndReportsMissingAndBrokenFiles) {
    CEdScriptedPrompt prompt;
    CEdAutoTexturerMask mask(nullptr);
    // Windows line ends and a final line break are used on purpose: the editor must show three
    // lines joined by a plain newline, with no empty fourth line.
    dir.WriteFile("good.at", "<pass name=\"p\">\r\n  <rule/>\r\n</pass>\r\n");
    dir.WriteFile("bad.at", "<pass>\n<rule>\n");

    Choose(mask, dir, "missing.at");
    mask.OnLoad();
    EXPECT_EQ(prompt.Last().caption, QStringLiteral("Error"));
    EXPECT_EQ(prompt.Last().text, QStringLiteral("File Not Found!"));
    EXPECT_EQ(mask.GetRules(), nullptr);

    Choose(mask, dir, "good.at");
    QTest::mouseClick(EdChildOrNull<QPushButton>(mask, "m_pBtnLoad"), Qt::LeftButton);
    // The count is still the one box from the missing file, so a good load shows no message.
    EXPECT_EQ(prompt.Records().size(), 1u);
    ASSERT_NE(mask.GetRules(), nullptr);
    EXPECT_EQ(mask.GetRules()->GetPassCount(), 1u);
    EXPECT_EQ(Text(mask), QStringLiteral("<pass name=\"p\">\n  <rule/>\n</pass>"));
    // Filling the editor from the file changes its text too, but it must not leave the panel
    // marked as edited.
    EXPECT_TRUE(mask.IsSaved());
    EXPECT_EQ(SaveText(mask), QStringLiteral("Save"));

    Choose(mask, dir, "bad.at");
    mask.OnLoad();
    EXPECT_EQ(prompt.Last().caption, QStringLiteral("Warning"));
    EXPECT_EQ(prompt.Last().text, QStringLiteral("Error parsing AT File"));
    // A file that cannot be parsed still replaces the old rule set, with one that reports itself
    // as not loaded. Its text is shown as well, so a non-null GetRules does not mean that there
    // are usable rules.
    ASSERT_NE(mask.GetRules(), nullptr);
    EXPECT_FALSE(mask.GetRules()->IsLoaded());
    EXPECT_EQ(Text(mask), QStringLiteral("<pass>\n<rule>"));
    EXPECT_TRUE(mask.IsSaved());

    // A missing file keeps the rule set and the text of the last load.
    const CEdAutoTexturerRules* kept = mask.GetRules();
    Choose(mask, dir, "gone.at");
    mask.OnLoad();
    // The addresses are compared, which shows that the old object itself was kept and not an equal
    // one built again.
    EXPECT_EQ(mask.GetRules(), kept);
    EXPECT_EQ(Text(mask), QStringLiteral("<pass>\n<rule>"));
}

TEST_F(EdAutoTexturerMaskTest, UnsavedEditsAskFirstNoLosesThemYesWritesThem) {
    CEdScriptedPrompt prompt;
    CEdAutoTexturerMask mask(nullptr);
    dir.WriteFile("r.at", "<pass/>\n");
    Choose(mask, dir, "r.at");
    mask.OnLoad();
    auto* text = EdChildOrNull<QPlainTextEdit>(mask, "m_pScriptText");

    text->setPlainText(QStringLiteral("<pass name=\"edited\"/>"));
    EXPECT_FALSE(mask.IsSaved());
    EXPECT_EQ(SaveText(mask), QStringLiteral("Save*"));
    // Queues the answer for the next box. Index 1 is "No" in the button list checked below, and it
    // is also the button that Escape chooses.
    prompt.PushButton(1);
    mask.OnLoad();
    const CEdScriptedPrompt::SRecord& question = prompt.Records().front();
    EXPECT_EQ(question.boxKind, CEdPrompt::EBoxKind::Question);
    EXPECT_EQ(question.caption, QStringLiteral("File changed"));
    EXPECT_EQ(question.text, QStringLiteral("Do you want to save the file?"));
    EXPECT_EQ(question.buttons, EdTexts({"Yes", "No"}));
    EXPECT_EQ(question.defaultButton, 0);
    EXPECT_EQ(question.escapeButton, 1);
    // After "No" the load goes ahead: the editor returns to the text on disk and the file keeps
    // its old content, final newline included.
    EXPECT_EQ(Text(mask), QStringLiteral("<pass/>"));
    EXPECT_EQ(dir.ReadFile("r.at"), "<pass/>\n");
    EXPECT_TRUE(mask.IsSaved());

    text->setPlainText(QStringLiteral("<pass name=\"kept\"/>"));
    // The default is button 0, "Yes". The save has to come before the load here, or the old file
    // would be read back over the edit.
    prompt.PushDefault();
    mask.OnLoad();
    // The text is written as it stands in the editor, with no line break added at the end.
    EXPECT_EQ(dir.ReadFile("r.at"), "<pass name=\"kept\"/>");
    EXPECT_EQ(Text(mask), QStringLiteral("<pass name=\"kept\"/>"));
    EXPECT_EQ(mask.GetRules()->GetPass(0).GetName(), "kept");
    EXPECT_TRUE(mask.IsSaved());
}

TEST_F(EdAutoTexturerMaskTest, SavingOverAReadOnlyFileIsRefusedAndANewFileIsCreatedAndListed) {
    CEdScriptedPrompt prompt;
    CEdAutoTexturerMask mask(nullptr);
    dir.WriteFile("locked.at", "<pass/>");
    const std::string locked = (dir / "locked.at").string();
    // The attribute has to take effect, because on a writable file the save below would succeed
    // and the refusal would go untested.
    ASSERT_TRUE(CFsFileSystem::GetInstance().SetFileAttributes(locked, 1));
    Choose(mask, dir, "locked.at");
    mask.OnLoad();
    EdChildOrNull<QPlainTextEdit>(mask, "m_pScriptText")->setPlainText(QStringLiteral("<pass name=\"x\"/>"));
    mask.OnSave();
    EXPECT_EQ(prompt.Last().caption, QStringLiteral("Error"));
    EXPECT_EQ(prompt.Last().text, QStringLiteral("File is read only."));
    EXPECT_EQ(dir.ReadFile("locked.at"), "<pass/>");
    // A refused save leaves the edit pending, which is why the same text can be saved under
    // another name next.
    EXPECT_EQ(SaveText(mask), QStringLiteral("Save*"));
    CFsFileSystem::GetInstance().SetFileAttributes(locked, 7);

    EdChildOrNull<QComboBox>(mask, "m_pCurrentFile")->setEditText(QStringLiteral("new.at"));
    mask.OnSave();
    EXPECT_EQ(dir.ReadFile("new.at"), "<pass name=\"x\"/>");
    EXPECT_TRUE(mask.IsSaved());
    auto* combo = EdChildOrNull<QComboBox>(mask, "m_pCurrentFile");
    // findText returns -1 for a name that is not listed, so 0 or more means the save also
    // refreshed the list.
    EXPECT_GE(combo->findText(QStringLiteral("new.at")), 0);
    EXPECT_EQ(combo->currentText(), QStringLiteral("new.at"));
    // Saving rebuilds the rule set too. The pass loaded from locked.at had no name, so "x" can
    // only come from the text just saved.
    EXPECT_EQ(mask.GetRules()->GetPass(0).GetName(), "x");
}

// Rule files are named by the file system: a name outside the game's code page is the file written, listed as
// typed and loaded again (two names the code page would both spell "??" are two files); one an earlier
// version wrote under code-page bytes is listed and loaded by its own bytes.
TEST_F(EdAutoTexturerMaskTest, RuleFilesNamedOutsideTheCodePageAreWrittenListedAndLoadedAsTyped) {
    CEdScriptedPrompt prompt;
    CEdAutoTexturerMask mask(nullptr);
    // This name holds the single byte E4, which is not valid UTF-8 on its own. The list is
    // expected to show it as ä.
    dir.WriteFile("alt\xE4.at", "<pass name=\"alt\"/>");
    const std::vector<std::string> names = {"Höhen.at", "Горы.at", "山地.at", "山坡.at"};
    // An empty name sets only the folder; the loop types the real names.
    Choose(mask, dir, "");
    auto* combo = EdChildOrNull<QComboBox>(mask, "m_pCurrentFile");
    for (const std::string& name : names) {
        combo->setEditText(QString::fromUtf8(name.c_str()));
        // Each file's pass is named after the length of its file name in UTF-8 bytes. Four
        // Cyrillic letters take 8 bytes and ".at" takes 3, so the second file gets "11".
        EdChildOrNull<QPlainTextEdit>(mask, "m_pScriptText")
            ->setPlainText(QString::fromStdString("<pass name=\"" + std::to_string(name.size()) + "\"/>"));
        mask.OnSave();
        EXPECT_EQ(dir.ReadFile(name), "<pass name=\"" + std::to_string(name.size()) + "\"/>");
    }
    EXPECT_TRUE(prompt.Records().empty());
    mask.RefreshFileList();
    QStringList listed;
    for (int i = 0; i < combo->count(); ++i) listed << combo->itemText(i);
    listed.sort();
    QStringList typed{QStringLiteral("alt\u00E4.at")};
    for (const std::string& name : names) typed << QString::fromUtf8(name.c_str());
    typed.sort();
    // Five separate entries are expected. Had two of the typed names been folded into one file,
    // the list would be shorter.
    EXPECT_EQ(listed, typed);
    for (int i = 0; i < combo->count(); ++i) {
        combo->setCurrentIndex(i);
        mask.OnLoad();
        ASSERT_NE(mask.GetRules(), nullptr);
        EXPECT_TRUE(mask.GetRules()->IsLoaded()) << combo->itemText(i).toStdString();
    }
    // Still no box after five loads: each listed name led back to its file, and no load found
    // unsaved text to ask about.
    EXPECT_TRUE(prompt.Records().empty());
}

TEST_F(EdAutoTexturerMaskTest, SelectingAFileSplitsItsPathAndLoadsIt) {
    CEdScriptedPrompt prompt;
    CEdAutoTexturerMask mask(nullptr);
    dir.WriteFile("sub/pick.at", "<pass name=\"picked\"/>");
    // The file dialog takes its answer from this queue, which holds one file. The second
    // OnSelectPath below finds nothing left in it.
    prompt.PushFile(QString::fromStdString((dir / "sub/pick.at").string()));
    mask.OnSelectPath();
    const CEdScriptedPrompt::SRecord& request = prompt.Records().front();
    EXPECT_EQ(request.kind, CEdScriptedPrompt::EKind::File);
    EXPECT_EQ(request.startFolder, QStringLiteral("addon1/map/"));
    EXPECT_EQ(request.filter, QStringLiteral("*.at"));
    EXPECT_FALSE(CFsFileSystem::GetInstance().HasFallbackDirectory());
    // The folder part arrives without a trailing slash, and the rest of the path becomes the file
    // name.
    EXPECT_EQ(EdChildOrNull<QLineEdit>(mask, "m_pPath")->text().toStdString(), (dir / "sub").string());
    EXPECT_EQ(EdChildOrNull<QComboBox>(mask, "m_pCurrentFile")->currentText(), QStringLiteral("pick.at"));
    ASSERT_NE(mask.GetRules(), nullptr);
    EXPECT_EQ(mask.GetRules()->GetPass(0).GetName(), "picked");

    // Cancelled: nothing changes.
    mask.OnSelectPath();
    EXPECT_EQ(EdChildOrNull<QComboBox>(mask, "m_pCurrentFile")->currentText(), QStringLiteral("pick.at"));
}

TEST_F(EdAutoTexturerMaskTest, ARunIsOneUndoStepHoldingEveryCell) {
    EdUndoRedoMapFixture map(64, 64);
    CGdWorld& world = map.World();
    SetTypes(world, 9);
    {
        // The corner cell gets a slot of its own, so the undo entry and the undo itself can be
        // checked for old values cell by cell, not just for one uniform fill.
        CGdWorldGrid grid;
        world.GetGridAccess(grid);
        grid.SetType(CMatVector2(0, 0), 3);
        world.Commit(grid);
    }
    CEdUndoRedoManager& undo = CEdUndoRedoManager::GetInstance();
    CEdAutoTexturerMask mask(nullptr);
    mask.OnRun();  // no rule set: nothing happens
    EXPECT_EQ(undo.GetCount(), 0u);

    dir.WriteFile("two.at", "<pass><rule><texture id=\"4\"/></rule></pass><pass><rule><texture id=\"5\"/></rule></pass>");
    Choose(mask, dir, "two.at");
    mask.OnLoad();
    // The setup above has committed as well, so the counter starts again here. The run then
    // commits once for each of its two passes.
    map.grid.commits = 0;
    QTest::mouseClick(EdChildOrNull<QPushButton>(mask, "m_pBtnRun"), Qt::LeftButton);
    EXPECT_EQ(map.grid.commits, 2);
    EXPECT_FALSE(CEdStatusMask::GetInstance().IsRunning());
    ASSERT_EQ(undo.GetCount(), 1u);
    auto* entry = dynamic_cast<CEdUndoRedoModifyTerrain*>(undo.GetUndoEntry());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetLabel(), "Undo autotexturer");
    // The step holds 64 × 64 = 4096 cells, including the border that a pass does not paint. Entry
    // 0 is the corner with its old slot 3.
    ASSERT_EQ(entry->GetTextureCells().size(), 64u * 64u);
    EXPECT_EQ(entry->GetTextureCells()[0].value, 3);
    // The second pass paints over the first, so an inner cell ends at 5 and not at 4. The corner
    // lies on the border and keeps 3.
    EXPECT_EQ(world.GetTypes().Get(5, 5), 5);
    EXPECT_EQ(world.GetTypes().Get(0, 0), 3);

    undo.Undo();
    // One undo has to take back both passes together: 9 everywhere but in the corner.
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) ASSERT_EQ(world.GetTypes().Get(x, y), x == 0 && y == 0 ? 3 : 9);

    // A rule set without passes still records and pushes its step.
    dir.WriteFile("none.at", "<settings/>");
    Choose(mask, dir, "none.at");
    mask.OnLoad();
    mask.OnRun();
    EXPECT_EQ(undo.GetCount(), 1u);  // the undone step was replaced
    EXPECT_EQ(undo.GetUndoEntry()->GetLabel(), "Undo autotexturer");
    EXPECT_EQ(static_cast<CEdUndoRedoModifyTerrain*>(undo.GetUndoEntry())->GetTextureCells().size(), 64u * 64u);
}

}  // namespace
