/*
 * Loads a rule file twice over, as a parsed rule set and as text to edit, writes the text back and
 * runs the parsed set over the map. The two copies meet in OnLoad, so edits reach OnRun after
 * OnSave has written the file and loaded it again. m_Saved ties the handlers together: a text
 * change clears it, a finished load or save sets it, and OnLoad asks a question while it is false.
 * The path is put together from the folder line and the combo box at each use, so both must be set
 * before OnLoad runs.
 */
#include "EdAutoTexturerMask.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>

#include "BaseStreamException.h"
#include "EdAutoTexturerRules.h"
#include "EdFileName.h"
#include "EdGameWidget.h"
#include "EdProductHub.h"
#include "EdPrompt.h"
#include "EdStatusMask.h"
#include "EdText.h"
#include "EdUndoRedoManager.h"
#include "EdUndoRedoModifyTerrain.h"
#include "FsDirectoryListing.h"
#include "FsFileInput.h"
#include "FsFileOutput.h"
#include "FsFileSystem.h"
#include "GdByteGrid.h"
#include "GdIdAdministration.h"
#include "GdWorld.h"

namespace {

// The bit of GetFileAccess that OnSave requires before it overwrites an existing file.
constexpr int kAccessWritable = 4;

QString MapFolder() {
    return EdPathText(CEdProductHub::GetInstance().GetString(CEdProductHub::eAddon1)) +
           QStringLiteral("/map/");
}

QString WithSeparator(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

}  // namespace

CEdAutoTexturerMask::CEdAutoTexturerMask(QWidget* parent) : CEdAutoTexturerMaskBase(parent) {
    SetSaved(true);
    // The folder must be in place first, since RefreshFileList reads it from m_pPath.
    m_pPath->setText(MapFolder());
    RefreshFileList();
}

// Defined here because the unique_ptr needs the full CEdAutoTexturerRules type to delete it, and
// the header only declares that class.
CEdAutoTexturerMask::~CEdAutoTexturerMask() = default;

void CEdAutoTexturerMask::SetSaved(bool saved) {
    m_Saved = saved;
    m_pBtnSave->setText(saved ? QStringLiteral("Save") : QStringLiteral("Save*"));
}

std::string CEdAutoTexturerMask::GetFilePath() const {
    return EdPathBytes(WithSeparator(m_pPath->text())) + EdCurrentPathBytes(*m_pCurrentFile);
}

void CEdAutoTexturerMask::RefreshFileList() {
    CBaseStringList names;
    try {
        names = CFsDirectoryListing(EdPathBytes(WithSeparator(m_pPath->text()) + QStringLiteral("*.at")))
                    .GetEntryNames();
    } catch (const CBaseStreamException&) {
        // A folder that does not exist lists nothing.
    }
    // Taken before clear(), which wipes the edit text too; a typed name that is not in the folder
    // yet would otherwise be lost.
    const QString current = m_pCurrentFile->currentText();
    m_pCurrentFile->clear();
    for (const std::string& name : names.Items()) EdAddPathItem(*m_pCurrentFile, name);
    if (!current.isEmpty()) m_pCurrentFile->setEditText(current);
}

void CEdAutoTexturerMask::RecordTextures(CEdUndoRedoModifyTerrain& entry) {
    CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld();
    if (!world) return;
    const CGdByteGrid& types = world->GetTypes();
    CEdStatusMask& status = CEdStatusMask::GetInstance();
    for (uint32_t y = 0; y < types.GetHeight(); ++y) {
        // Reads the slots as they are now, so this has to run before a pass paints.
        for (uint32_t x = 0; x < types.GetWidth(); ++x) entry.AddTextureIndex(uint16_t(x), uint16_t(y), types.Get(x, y), 0);
        status.OnProgress();
    }
}

void CEdAutoTexturerMask::OnRun() {
    CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld();
    if (!m_Rules || !world) return;
    CEdStatusMask& status = CEdStatusMask::GetInstance();
    // One step for each row that RecordTextures reads plus one for each pass: 256 rows and 3
    // passes make 259.
    status.Start("Applying autotexturer...", int(world->GetTypes().GetHeight() + m_Rules->GetPassCount()));
    auto entry = std::make_unique<CEdUndoRedoModifyTerrain>("Undo autotexturer");
    RecordTextures(*entry);
    CEdGameWidget* view = CEdGameWidget::GetInstance();
    for (uint32_t i = 0; i < m_Rules->GetPassCount(); ++i) {
        const CEdAutoTexturerPass& pass = m_Rules->GetPass(i);
        // Without a game widget, or with an empty selection, the pass covers the whole map. The
        // choice is made afresh for each pass.
        if (view && !view->GetAreaSelection().IsEmpty())
            pass.ApplyToSelection(*world, view->GetAreaSelection().GetCells());
        else
            pass.ApplyToMap(*world);
        status.OnProgress();
    }
    CEdUndoRedoManager::GetInstance().Push(std::move(entry));
}

void CEdAutoTexturerMask::OnLoad() {
    if (!m_Saved) {
        const int answer = CEdPrompt::Question(this, QStringLiteral("File changed"),
                                               QStringLiteral("Do you want to save the file?"),
                                               {QStringLiteral("Yes"), QStringLiteral("No")}, 0, 1);
        if (answer == 0) OnSave();
    }
    // With no file named there is nothing to load; the rule set and the text stay as they were, as
    // they do for a missing file.
    if (m_pCurrentFile->currentText().isEmpty()) return;
    const std::string path = GetFilePath();
    if (!CFsFileSystem::GetInstance().FileExists(path)) {
        CEdPrompt::Information(this, QStringLiteral("Error"), QStringLiteral("File Not Found!"));
        return;
    }
    // Replaces the old rule set even when parsing fails. The text is still shown afterwards, so a
    // malformed file can be corrected in the panel.
    m_Rules = std::make_unique<CEdAutoTexturerRules>(path);
    if (!m_Rules->IsLoaded())
        CEdPrompt::Information(this, QStringLiteral("Warning"), QStringLiteral("Error parsing AT File"));
    ReadText(path);
    // Must follow ReadText: filling the text view fires textChanged, and OnTextChanged marks the
    // file as unsaved.
    SetSaved(true);
}

void CEdAutoTexturerMask::ReadText(const std::string& path) {
    std::string bytes;
    try {
        CFsFileInput in(path);
        const uint32_t size = in.GetSize();
        bytes.resize(size);
        uint32_t done = 0;
        try {
            while (done < size) {
                // Reads in blocks of at most 65536 bytes: 150000 bytes arrive as 65536, 65536 and
                // 18928.
                const uint32_t chunk = std::min<uint32_t>(size - done, 65536);
                in.Read(bytes.data() + done, chunk);
                done += chunk;
            }
        } catch (const CBaseStreamException&) {
            // The failed block still counts with the bytes it delivered, so the resize below keeps
            // them and cuts off the unread rest.
            done += in.GetLastReadCount();
        }
        bytes.resize(std::min(done, size));
    } catch (const CBaseStreamException&) {
        // Nothing opens: the text view stays empty.
    }
    // "a\r\nb\r\n" splits into "a\r", "b\r" and an empty piece; the empty piece is dropped and the
    // carriage returns are cut, leaving "a\nb".
    QStringList lines = EdText(bytes).split(QLatin1Char('\n'));
    // A last line break ends the last line; it starts no empty one.
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    m_pScriptText->setPlainText(lines.join(QLatin1Char('\n')));
}

void CEdAutoTexturerMask::OnSave() {
    const std::string path = GetFilePath();
    CFsFileSystem& files = CFsFileSystem::GetInstance();
    // This refusal concerns only files about to be created; an existing path goes straight to the
    // access check.
    if (!files.FileExists(path) &&
        EdRefusePath(this, QStringLiteral("Error"),
                     WithSeparator(m_pPath->text()) + m_pCurrentFile->currentText()))
        return;
    if (files.FileExists(path) && !(files.GetFileAccess(path) & kAccessWritable)) {
        CEdPrompt::Information(this, QStringLiteral("Error"), QStringLiteral("File is read only."));
        return;
    }
    try {
        const std::string bytes = EdBytes(m_pScriptText->toPlainText());
        // The output object lives only inside the try block, so it is gone before OnLoad opens the
        // same path for reading.
        CFsFileOutput out(path);
        out.Write(bytes.data(), uint32_t(bytes.size()));
    } catch (const CBaseStreamException& e) {
        // A folder that is gone must not end the editor with the text unsaved.
        CEdPrompt::Information(this, QStringLiteral("Error"), EdText(e.GetMessage()));
        return;
    }
    // Set before OnLoad, which would otherwise ask whether to save and call back into this method.
    SetSaved(true);
    RefreshFileList();
    OnLoad();
}

void CEdAutoTexturerMask::OnTextChanged() {
    SetSaved(false);
}

void CEdAutoTexturerMask::OnSelectPath() {
    CFsFileSystem& files = CFsFileSystem::GetInstance();
    files.SetFallbackDirectory();
    const QString chosen =
        CEdPrompt::GetOpenFileName(this, QStringLiteral("Select File"), MapFolder(), QStringLiteral("*.at"));
    files.ClearFallbackDirectory();
    // Either kind of slash may separate the folder, and a missing one gives -1. "C:/maps/a.at" has
    // its last slash at 7, which yields the folder "C:/maps" and the name "a.at".
    const qsizetype separator = std::max(chosen.lastIndexOf(QLatin1Char('/')), chosen.lastIndexOf(QLatin1Char('\\')));
    if (chosen.isEmpty() || separator < 0) return;
    m_pPath->setText(chosen.left(separator));
    RefreshFileList();
    // Comes after RefreshFileList, which puts the previously shown name back into the combo box.
    m_pCurrentFile->setEditText(chosen.mid(separator + 1));
    OnLoad();
}
