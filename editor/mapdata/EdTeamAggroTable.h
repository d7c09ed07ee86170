#pragma once

#include <QString>
#include <cstdint>

#include "EdTeamAggroTableBase.h"

class CLogTeamSetup;
class CLogTypeBase;
class QResizeEvent;

// The relations of one team setup as a square table (row team towards column team, −1 hostile, 0 neutral,
// 1 friendly). Save is enabled only while every cell holds a value in that range: the team manager narrows
// what it stores to 8 bits, so a larger value would turn into another relation. The caller runs it modally
// and calls StoreValues after Save. Warnings go through CEdPrompt. GUI thread only.
class CEdTeamAggroTable : public CEdTeamAggroTableBase {
    Q_OBJECT
public:
    // The setup of that name in `logType`, or in the central view's logic type when null; an unknown setup
    // gives an empty table.
    explicit CEdTeamAggroTable(const QString& teamSetupName, CLogTypeBase* logType = nullptr);

    // Writes every cell through the setup's team manager, which keeps only pairs it holds and never makes a
    // team hostile to itself.
    void StoreValues();

protected slots:
    void OnValueChanged(int row, int column) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CLogTeamSetup* FindSetup() const;
    // The cell's text as the table reads it: an integer narrowed to 16 bits, 0 for a non-number.
    int16_t CellValue(int row, int column) const;
    bool AllCellsValid() const;

    QString m_TeamSetupName;
    CLogTypeBase* m_pLogType;
};
