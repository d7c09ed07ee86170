/*
 * Keeps three things in step: the rows of the list, the weather schedule and the pending undo
 * entry. A button handler first checks that the change is possible, then commits the pending undo
 * entry, and only then changes the rows and the schedule. The hidden index column links a row to
 * its entry, so each change has to leave those numbers matching the schedule. Showing the panel, a
 * map change and an undo or redo rebuild the rows from the schedule instead.
 */
#include "EdWeatherMixer.h"

#include <QGridLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTreeWidget>
#include <algorithm>

#include "EdGameWidget.h"
#include "EdPrompt.h"
#include "EdText.h"
#include "EdUndoRedoManager.h"
#include "EdUndoRedoWeather.h"
#include "EdWeatherDialog.h"
#include "GdWeatherManager.h"
#include "SignalHandler.h"
#include "VisMain.h"

namespace {

const QString kErrorCaption = QStringLiteral("Error");

// toUInt gives 0 for a text that is no number; 300 is cut to 255 so that the cast to one byte
// cannot wrap it to 44.
CGdWeatherManager::SWeatherEntry EntryOf(const CEdWeatherDialog& dialog) {
    // The validator keeps typed values within 0 to 100; a preset taken from a map may be larger.
    const unsigned probability = std::min(dialog.GetProbability().toUInt(), 255u);
    return {EdBytes(dialog.GetFileName()), static_cast<uint8_t>(probability)};
}

}  // namespace

void CEdWeatherPreviewView::LoadLitEnvironment(const std::string& weatherFile) {
    CEdGameWidget* view = CEdGameWidget::GetInstance();
    CVisMain* visualisation = view ? view->GetVisMain() : nullptr;
    if (visualisation) visualisation->LoadLitEnvironment(weatherFile);
}

CEdWeatherMixer::CEdWeatherMixer(QWidget* parent, IEdWeatherPreview* preview)
    : CEdWeatherMixerBase(parent), m_pPreview(preview ? preview : &m_ViewPreview) {
    m_pWidgetLayout->setFixedWidth(270);
    m_pSchedule = CGdWeatherManager::GetInstance();
    // The rows stay in insertion order, newest on top; sorting would move them.
    m_pWeatherList->setSortingEnabled(false);
    connect(&CSignalHandler::GetInstance(), &CSignalHandler::SigUndoRedoWeatherChanged, this,
            [this] { OnUndoRedoWeatherChanged(); });
}

CEdWeatherMixer::~CEdWeatherMixer() = default;

// The position is kept as text in the hidden column and has to be parsed back before it is used as
// an index.
unsigned CEdWeatherMixer::RowIndex(const QTreeWidgetItem& row) {
    return row.text(kColumnIndex).toUInt();
}

// Inserting each entry at the top reverses the order: entries 0, 1, 2 appear as 2, 1, 0. clear()
// deletes the old items, so no row pointer may be kept across a call.
void CEdWeatherMixer::FillList() {
    m_pWeatherList->clear();
    if (!m_pSchedule) return;
    const std::vector<CGdWeatherManager::SWeatherEntry>& schedule = m_pSchedule->GetSchedule();
    for (size_t i = 0; i < schedule.size(); ++i) {
        auto* row = new QTreeWidgetItem;
        row->setText(kColumnFile, EdText(schedule[i].FileName));
        row->setText(kColumnProbability, QString::number(schedule[i].Probability));
        row->setText(kColumnIndex, QString::number(i));
        m_pWeatherList->insertTopLevelItem(0, row);
    }
}

// Must run before the schedule is changed, since the entry stores the state to return to.
// release() leaves the pointer null, so further changes push nothing until RenewPendingUndo.
void CEdWeatherMixer::CommitPendingUndo() {
    if (!m_PendingUndo) return;
    m_PendingUndo->StoreState();
    CEdUndoRedoManager::GetInstance().Push(m_PendingUndo.release());
}

void CEdWeatherMixer::RenewPendingUndo() {
    // A pending entry that was not pushed is destroyed here, so a showing without changes leaves
    // nothing in the undo history.
    m_PendingUndo = std::make_unique<CEdUndoRedoWeather>("Undo modifying weather");
}

void CEdWeatherMixer::OnAddWeather() {
    if (!m_pSchedule) return;
    CEdWeatherDialog dialog;
    if (CEdPrompt::Exec(dialog) != QDialog::Accepted) return;
    const QString fileName = dialog.GetFileName();
    for (int i = 0; i < m_pWeatherList->topLevelItemCount(); ++i) {
        if (m_pWeatherList->topLevelItem(i)->text(kColumnFile) == fileName) {
            CEdPrompt::Information(nullptr, kErrorCaption,
                                   QStringLiteral("A weather file with the given name already exists"));
            return;
        }
    }
    // A 257th entry could not be edited or removed: its position would wrap onto the first.
    if (m_pSchedule->GetSchedule().size() >= kMaxEntries) {
        CEdPrompt::Information(nullptr, kErrorCaption, QStringLiteral("The weather schedule is full"));
        return;
    }
    // Comes after the last refusal, so a cancelled or rejected add does not use up the pending
    // entry.
    CommitPendingUndo();
    auto* row = new QTreeWidgetItem;
    row->setText(kColumnFile, fileName);
    row->setText(kColumnProbability, dialog.GetProbability());
    m_pWeatherList->insertTopLevelItem(0, row);
    // The count already includes the new row: with three entries before, it is 4 and the new
    // position is 3.
    row->setText(kColumnIndex, QString::number(m_pWeatherList->topLevelItemCount() - 1));
    m_pSchedule->AddWeather(EntryOf(dialog));
}

void CEdWeatherMixer::OnEditWeather() {
    QTreeWidgetItem* row = m_pWeatherList->currentItem();
    if (!row || !m_pSchedule) return;
    CEdWeatherDialog dialog;
    dialog.SetFields(row->text(kColumnFile), row->text(kColumnProbability));
    if (CEdPrompt::Exec(dialog) != QDialog::Accepted) return;
    const unsigned index = RowIndex(*row);
    // Checked before the cast to one byte below, which would turn a position of 256 into 0.
    if (index >= m_pSchedule->GetSchedule().size()) return;
    CommitPendingUndo();
    row->setText(kColumnFile, dialog.GetFileName());
    row->setText(kColumnProbability, dialog.GetProbability());
    m_pSchedule->SetWeatherEntry(static_cast<uint8_t>(index), EntryOf(dialog));
}

void CEdWeatherMixer::OnRemoveWeather() {
    QTreeWidgetItem* row = m_pWeatherList->currentItem();
    if (!row || !m_pSchedule) return;
    const unsigned index = RowIndex(*row);
    if (index >= m_pSchedule->GetSchedule().size()) return;
    CommitPendingUndo();
    m_pSchedule->RemoveWeather(static_cast<uint8_t>(index));
    // Entries behind the removed one move up by one. Removing position 1 of 0 to 3 turns 2 into 1
    // and 3 into 2, while 0 stays.
    for (int i = 0; i < m_pWeatherList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* other = m_pWeatherList->topLevelItem(i);
        const unsigned otherIndex = RowIndex(*other);
        if (otherIndex > index) other->setText(kColumnIndex, QString::number(otherIndex - 1));
    }
    // Deleting the item also takes it out of the list; its index is needed until here.
    delete row;
}

void CEdWeatherMixer::OnPreviewWeather() {
    const QTreeWidgetItem* row = m_pWeatherList->currentItem();
    m_pPreview->LoadLitEnvironment(row ? EdBytes(row->text(kColumnFile)) : std::string());
}

void CEdWeatherMixer::OnMapChanged() {
    m_pSchedule = CGdWeatherManager::GetInstance();
    // The rows must describe the schedule the buttons act on; stale rows would edit or remove the wrong entry.
    RenewPendingUndo();
    FillList();
}

void CEdWeatherMixer::OnUndoRedoWeatherChanged() {
    RenewPendingUndo();
    FillList();
}

void CEdWeatherMixer::showEvent(QShowEvent* event) {
    // A spontaneous event comes from the window system, such as restoring a minimised window;
    // renewing then would split one showing into two undo entries.
    if (!event->spontaneous()) {
        RenewPendingUndo();
        FillList();
    }
    CEdWeatherMixerBase::showEvent(event);
}

void CEdWeatherMixer::resizeEvent(QResizeEvent* event) {
    // The layout widget is placed by hand and in no layout of the panel, so it has to be resized
    // here; this also replaces the fixed width from the constructor.
    m_pWidgetLayout->setFixedSize(event->size());
    CEdWeatherMixerBase::resizeEvent(event);
}
