/*
 * Shows the relations of a team setup as an editable grid and writes the grid back. The
 * constructor looks the setup up by name and fills a cell for each ordered pair of teams. Every
 * edit passes through OnValueChanged, which decides whether Save is available, and StoreValues
 * later looks the setup up again and writes all cells. Teams are matched through the header
 * labels, so these must keep the team names from filling to storing.
 */
#include "EdTeamAggroTable.h"

#include <QHeaderView>
#include <QPushButton>
#include <QResizeEvent>
#include <QTableWidget>

#include "EdPrompt.h"
#include "EdText.h"
#include "EdTsTeamSetupAccess.h"
#include "EdUndoRedoAccess.h"
#include "GdTeamManager.h"
#include "LogTeamSetup.h"

namespace {

bool InRange(int16_t value) {
    return value >= -1 && value <= 1;
}

}  // namespace

CEdTeamAggroTable::CEdTeamAggroTable(const QString& teamSetupName, CLogTypeBase* logType)
    : CEdTeamAggroTableBase(nullptr, nullptr, false), m_TeamSetupName(teamSetupName), m_pLogType(logType) {
    CLogTeamSetup* setup = FindSetup();
    m_pTeamAggroTable->horizontalHeader()->setStretchLastSection(false);
    m_pTeamAggroTable->verticalHeader()->setStretchLastSection(false);
    // Stays off until a first valid edit, and for good when the setup is unknown, as the table
    // then has no cells to edit.
    m_pSave->setEnabled(false);
    if (!setup) return;

    // setItem emits cellChanged, which the base form forwards to OnValueChanged; unblocked, the
    // filling itself would switch Save on.
    const QSignalBlocker block(m_pTeamAggroTable);
    const int count = int(setup->GetTeamCount());
    m_pTeamAggroTable->setRowCount(count);
    m_pTeamAggroTable->setColumnCount(count);
    QStringList names;
    for (int i = 0; i < count; ++i) names << EdText(setup->TeamGetByIndex(uint32_t(i)).name);
    m_pTeamAggroTable->setHorizontalHeaderLabels(names);
    m_pTeamAggroTable->setVerticalHeaderLabels(names);
    const CGdTeamManager& relations = setup->GetRelations();
    for (int row = 0; row < count; ++row) {
        // Relations are addressed by team number, which need not equal the row index, hence the
        // step from label to team.
        const uint8_t a = setup->TeamGet(EdBytes(m_pTeamAggroTable->verticalHeaderItem(row)->text())).number;
        for (int column = 0; column < count; ++column) {
            const uint8_t b =
                setup->TeamGet(EdBytes(m_pTeamAggroTable->horizontalHeaderItem(column)->text())).number;
            m_pTeamAggroTable->setItem(row, column,
                                       new QTableWidgetItem(QString::number(int(relations.GetRelation(a, b)))));
        }
    }
    for (int column = 0; column < count; ++column) m_pTeamAggroTable->resizeColumnToContents(column);
}

CLogTeamSetup* CEdTeamAggroTable::FindSetup() const {
    // Searched anew on each use, so the result is null once the setup has been removed or renamed.
    return CEdTsTeamSetupAccess().TeamSetupGet(EdUndoRedoAccess::LogType(m_pLogType), EdBytes(m_TeamSetupName));
}

int16_t CEdTeamAggroTable::CellValue(int row, int column) const {
    const QTableWidgetItem* item = m_pTeamAggroTable->item(row, column);
    // A cell without an item counts as 0, the same value StoreValues writes for it.
    return item ? int16_t(item->text().toInt()) : 0;
}

bool CEdTeamAggroTable::AllCellsValid() const {
    for (int row = 0; row < m_pTeamAggroTable->rowCount(); ++row)
        for (int column = 0; column < m_pTeamAggroTable->columnCount(); ++column)
            if (!InRange(CellValue(row, column))) return false;
    return true;
}

void CEdTeamAggroTable::OnValueChanged(int row, int column) {
    if (!InRange(CellValue(row, column))) {
        // The rejected text stays in the cell. Typing 2 turns Save off; correcting it to 1 turns
        // Save on again if the other cells are in range.
        m_pSave->setEnabled(false);
        CEdPrompt::Warning(nullptr, QStringLiteral("Error"),
                           QStringLiteral("Invalid Range. Use values in the range of -1 < value < 1 "),
                           {QStringLiteral("OK")});
        return;
    }
    // An earlier invalid cell still blocks saving: it would be stored narrowed to another relation.
    m_pSave->setEnabled(AllCellsValid());
}

void CEdTeamAggroTable::resizeEvent(QResizeEvent* event) {
    CEdTeamAggroTableBase::resizeEvent(event);
    // No layout of the dialog manages this container, so it has to follow the dialog's size by
    // hand.
    m_pWidgetLayout->setFixedSize(size());
}

void CEdTeamAggroTable::StoreValues() {
    CLogTeamSetup* setup = FindSetup();
    if (!setup) return;
    CGdTeamManager& relations = setup->GetRelations();
    for (int row = 0; row < m_pTeamAggroTable->rowCount(); ++row) {
        const uint8_t a = setup->TeamGet(EdBytes(m_pTeamAggroTable->verticalHeaderItem(row)->text())).number;
        for (int column = 0; column < m_pTeamAggroTable->columnCount(); ++column) {
            const uint8_t b =
                setup->TeamGet(EdBytes(m_pTeamAggroTable->horizontalHeaderItem(column)->text())).number;
            const QTableWidgetItem* item = m_pTeamAggroTable->item(row, column);
            // Row 0, column 1 and row 1, column 0 are separate calls, one for each direction.
            relations.SetRelation(a, b, int8_t(item ? item->text().toInt() : 0));
        }
    }
}
