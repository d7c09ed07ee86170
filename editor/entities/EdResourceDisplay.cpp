/*
 * Adds up the maximal amounts of the map's resource objects by kind of good and shows them, using
 * the three text fields themselves as running totals.
 */
#include "EdResourceDisplay.h"

#include <QLineEdit>

#include "GdEntityIterator.h"
#include "GdObjectResource.h"

CEdResourceDisplay::CEdResourceDisplay(QWidget* parent) : CEdResourceDisplayBase(parent) {}

CEdResourceDisplay::~CEdResourceDisplay() = default;

void CEdResourceDisplay::CalculateTotals() {
    // Needed on a recount, which would otherwise add to the totals of the last one.
    for (QLineEdit* field : {m_pStone, m_pSilver, m_pLenya}) field->setText(QStringLiteral("0"));
    CGdEntityIterator resources(CGdEntity::CATEGORY_RESOURCE_OBJECT);
    while (CGdEntity* entity = resources.Next()) {
        const auto* resource = dynamic_cast<const CGdObjectResource*>(entity);
        if (!resource) continue;
        QLineEdit* field = nullptr;
        switch (resource->GetGood()) {
            case 1:
                field = m_pStone;
                break;
            case 4:
                field = m_pSilver;
                break;
            case 5:
                field = m_pLenya;
                break;
            default:
                // Goes on with the next entity, so `field` is not null below.
                continue;
        }
        // The running total lives in the field, as the user sees it.
        const int32_t total = field->text().toInt() + int32_t(resource->GetResourceAmountMax());
        // Two stone objects of 100 and 50 take the field from 0 to 100 to 150.
        field->setText(QString::number(total));
    }
    show();
}
