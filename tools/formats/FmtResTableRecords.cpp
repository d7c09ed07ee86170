/*
 * Serialises each table record by appending its fields to the caller's FmtBlobWriter. The blob
 * carries no field names, so the order and width of the calls are the layout itself: moving,
 * widening or dropping one shifts all that follows. Vectors looped over here get a u32 count
 * first, while the others go through the shared FmtWrite helpers. Nothing is validated, and a
 * version byte is written as given even where it decides which fields follow.
 */
#include "FmtResTableRecords.h"

void FmtItemEquipment::Write(FmtBlobWriter& w) const {
    w.U8(version).U32(id).U8(itemType).U16(stat1).U16(stat2).U16(stat3).U32(word1).U16(level).U32(word2).U32(value1)
        .U32(value2);
    // Tied to version 3 exactly: with another version string1 follows value2 directly, and a flags
    // value set on the record is silently left out.
    if (version == 3) w.U8(flags);
    w.Str(string1).Str(editorName).Str(editorGroup).Str(editorSubgroup);
    FmtWriteAbilities(w, abilities);
    attacks.Write(w);
    FmtWriteModelList(w, models);
    FmtWriteIdList(w, ids);
}

void FmtItemMisc::Write(FmtBlobWriter& w) const {
    w.U8(version).U32(id).U8(miscKind).U32(value1).U32(value2).Str(string1).Str(editorName).Str(editorGroup)
        .Str(editorSubgroup);
}

void FmtItemGenericBase::Write(FmtBlobWriter& w) const {
    w.U8(version).U32(id).U32(itemClass).U8(kind).F32(stat2PerLevel).F32(stat3PerLevel).F32(stat1PerLevel)
        .U16(startLevel).U32(word2).U32(value1Base).U32(value2Base).U16(percent).U16(minLevel).U16(weight);
    // The optional byte sits between weight and string1, so version 7 moves all the strings and
    // lists one byte further on.
    if (version == 7) w.U8(flags);
    w.Str(string1).Str(editorName).Str(editorGroup).Str(editorSubgroup);
    attacks.Write(w);
    FmtWriteModelList(w, models);
    FmtWriteIdList(w, ids);
}

void FmtItemGenericPrefix::Write(FmtBlobWriter& w) const {
    w.U8(version).U32(id).F32(stat1Bonus).F32(stat2Bonus).F32(stat3Bonus).F32(damageBonus).F32(speedBonus)
        .F32(quality).U16(weight).U8(flags).Str(editorName);
    FmtWriteIdList(w, kinds);
}

void FmtItemGenericSuffix::Write(FmtBlobWriter& w) const {
    w.U8(version).U32(id).F32(quality).U32(procSpell).U16(procChance).F32(procPowerPerLevel).U32(rodSpell)
        .F32(rodPowerPerLevel).U16(weight).U8(flags).Str(editorName);
    FmtWriteIdList(w, kinds);
    // An empty list still takes the four count bytes. An entry is 9 bytes (1 + 4 + 4), so two
    // entries make 4 + 18 = 22.
    w.U32(uint32_t(damage.size()));
    for (const FmtDamage& d : damage) w.U8(d.type).F32(d.amount1).F32(d.amount2);
    FmtWriteAbilities(w, abilities);
}

void FmtItemGenericClass::Write(FmtBlobWriter& w) const { w.U32(itemClass).U8(byte1).U8(weight); }

void FmtItemSet::Write(FmtBlobWriter& w) const {
    w.U8(version).U32(id);
    // No count is written: the three slots always take 3 * 3 = 9 bytes, unused ones as zeros.
    for (const Bonus& b : bonuses) w.U8(b.pieces).U16(b.amount);
    // Adds 1 + 4 + 1 + 4 = 10 bytes for version 2; otherwise the ability count follows the bonuses
    // at once.
    if (version == 2) w.U8(procPieces).U32(procSpell).U8(procChance).F32(procPower);
    w.U32(uint32_t(abilities.size()));
    for (const auto& [ability, pieces] : abilities) w.U32(ability).U8(pieces);
    FmtWriteIdList(w, items);
}

void FmtPlayerTemplate::Write(FmtBlobWriter& w) const {
    w.U8(version).U32(id).U32(word).Str(name).U32(uint32_t(list1.size()));
    for (const auto& [a, b] : list1) w.U16(a).U32(b);
    // For other versions the whole list is missing, not written as an empty one.
    if (version == 4) FmtWriteIdList(w, list2);
    w.U32(uint32_t(items.size()));
    // An item takes 20 bytes: 1 + 4 * 4 + 2 + 1.
    for (const Item& i : items)
        w.U8(i.itemType).U32(i.item).U32(i.genericId).U32(i.prefix).U32(i.suffix).U16(i.level).U8(i.count);
    w.U32(uint32_t(list3.size()));
    for (const auto& [a, b] : list3) w.U32(a).U8(b);
    FmtWriteIdList(w, list4);
}

void FmtQuest::Write(FmtBlobWriter& w) const {
    w.U8(version).U32(id).U32(word1).U32(word2).U8(byte1).U32(experience).U32(coins).U8(byte2).Str(string).Str(tag);
    w.U32(uint32_t(list1.size()));
    for (const auto& [a, b] : list1) w.U32(a).U16(b);
    w.U32(uint32_t(rewardItems.size()));
    for (const Reward& r : rewardItems) w.U32(r.item).U16(r.level).U32(r.requiredId);
    w.U32(uint32_t(miscRewards.size()));
    for (const auto& [item, count] : miscRewards) w.U32(item).U16(count);
    w.U32(uint32_t(stringPairs.size()));
    for (const auto& [a, b] : stringPairs) w.Str(a).Str(b);
    w.U32(uint32_t(units.size()));
    for (const Unit& u : units) w.U32(u.number).U32(u.kind).U16(u.value);
}

void FmtRace::Write(FmtBlobWriter& w) const {
    w.U8(version).U8(id);
    // Both byte arrays go out without a count, which fixes the offsets: word1 at 2 + 9 = 11, word2
    // at 11 + 2 + 4 = 17, the abilities at 27.
    for (uint8_t b : bytes) w.U8(b);
    w.U16(word1);
    for (uint8_t b : bytes2) w.U8(b);
    w.U16(word2).U16(word3).U16(word4).U32(word5);
    FmtWriteAbilities(w, abilities);
}

void FmtXPEntry::Write(FmtBlobWriter& w) const { w.U16(level).U32(experience); }

void FmtFortyByteRecord::Write(FmtBlobWriter& w) const {
    w.U32(key);
    for (uint8_t b : data) w.U8(b);
}

void FmtSixteenBitValue::Write(FmtBlobWriter& w) const { w.U16(value); }

void FmtTextRecord::Write(FmtBlobWriter& w) const {
    w.U8(version);
    // Any other version leaves a record of just the version byte.
    if (version == 1) w.Str(tag).WStr(text);
}

void FmtObject::Write(FmtBlobWriter& w) const {
    w.U8(version).U32(id).U8(flags).U8(byte1).Str(editorName).Str(string2).Str(editorGroup).Str(editorSubgroup);
    FmtWriteModelList(w, models);
}

void FmtResource::Write(FmtBlobWriter& w) const {
    w.U32(id).U8(kind).U16(amount).F32(height).F32(radius).Str(editorName).Str(string2).Str(editorGroup)
        .Str(editorSubgroup);
    FmtWriteModelList(w, models);
}
