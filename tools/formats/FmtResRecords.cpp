/*
 * Writes the parts of database records as packed bytes, each Write appending its fields to the
 * writer it is given. The order of the chained calls is the file layout, so moving or resizing one
 * call shifts everything after it. Lists carry their count in front and are written even when
 * empty, and nested parts append themselves in place through the same writer. The version bytes
 * are written as set, and only attacks, abilities and heads change their layout by them.
 */
#include "FmtResRecords.h"

void FmtWriteModelList(FmtBlobWriter& w, const std::vector<FmtModelEntry>& entries) {
    w.U32(uint32_t(entries.size()));
    for (const FmtModelEntry& e : entries) w.U32(e.word).U8(e.kind).U8(e.flags).Str(e.name).Str(e.secondName);
}

// Fields are written one by one, without struct padding, so a cost takes 3 bytes and a list of two
// 4 + 6 = 10.
void FmtWriteCosts(FmtBlobWriter& w, const std::vector<FmtCost>& costs) {
    w.U32(uint32_t(costs.size()));
    for (const FmtCost& c : costs) w.U8(c.kind).U16(c.amount);
}

// Both counts are 16 bits here, unlike the 32-bit counts of the other lists. Two buildings and no
// ids give 2 + 4 + 2 = 8 bytes.
void FmtRequirements::Write(FmtBlobWriter& w) const {
    w.U16(uint16_t(buildings.size()));
    for (uint16_t id : buildings) w.U16(id);
    w.U16(uint16_t(ids.size()));
    for (uint16_t id : ids) w.U16(id);
}

void FmtWriteIdList(FmtBlobWriter& w, const std::vector<uint32_t>& ids) {
    w.U32(uint32_t(ids.size()));
    for (uint32_t id : ids) w.U32(id);
}

void FmtWriteAbilities(FmtBlobWriter& w, const std::vector<std::pair<uint32_t, uint32_t>>& abilities) {
    w.U32(uint32_t(abilities.size()));
    for (const auto& [id, dropped] : abilities) w.U32(id).U32(dropped);
}

// Each item takes 20 bytes, so two items give 4 + 40 = 44.
void FmtWriteStartItems(FmtBlobWriter& w, const std::vector<FmtStartItem>& items) {
    w.U32(uint32_t(items.size()));
    for (const FmtStartItem& i : items) w.U16(i.slot).U32(i.item).U32(i.genericId).U32(i.prefix).U32(i.suffix).U16(i.level);
}

void FmtSpellList::Write(FmtBlobWriter& w) const {
    w.U8(version).U32(uint32_t(entries.size()));
    for (const FmtSpellEntry& e : entries) w.U32(e.spell).U32(e.word2).U32(e.word3);
}

// The part up to procFactor takes 25 bytes, and version 2 adds 8 for the rod fields. With
// rightHanded, the count and one 9-byte damage entry, a version 2 attack is 25 + 8 + 8 + 9 = 50
// bytes.
void FmtAttack::Write(FmtBlobWriter& w) const {
    w.U8(version).U32(fightDuration).U8(weaponType).U8(byte2).F32(range0).F32(range1).U32(procSpell).U16(procChance)
        .F32(procFactor);
    if (version == 2) w.U32(rodSpell).F32(rodPower);
    w.U32(rightHanded).U32(uint32_t(damage.size()));
    for (const FmtDamage& d : damage) w.U8(d.type).F32(d.amount1).F32(d.amount2);
}

// The list has a version of its own, and each attack writes another, so attacks of different
// versions can share a list.
void FmtAttackList::Write(FmtBlobWriter& w) const {
    w.U8(version).U32(uint32_t(attacks.size()));
    for (const FmtAttack& a : attacks) a.Write(w);
}

// Unlike the other parts, this one does not begin with its version: number and kind come first,
// which puts the version at byte 8.
void FmtUnitBase::Write(FmtBlobWriter& w) const {
    w.U32(number).U32(kind).U8(version).U16(health).U16(mana).U16(armour).F32(scale).U8(race).U8(flags).U16(height)
        .U8(sizeClass).U16(angle).U32(word).Str(animationSet).Str(soundSet).Str(editorName).Str(string4)
        .Str(editorGroup).Str(editorSubgroup).Str(string7);
    FmtWriteModelList(w, models);
    spells.Write(w);
    FmtWriteAbilities(w, abilities);
}

// The attack list precedes costs and requirements; each carries its own counts, so an empty one
// still takes up its count bytes.
void FmtUnitRTSPart::Write(FmtBlobWriter& w) const {
    w.U8(version).U8(slotWeight).U32(productionTime).U8(faction).F32(projectile[0]).F32(projectile[1])
        .F32(projectile[2]).U8(byte1).U8(byte2);
    attacks.Write(w);
    FmtWriteCosts(w, costs);
    requirements.Write(w);
}

void FmtUnitNPCPart::Write(FmtBlobWriter& w) const {
    w.U8(version).F32(projectile[0]).F32(projectile[1]).F32(projectile[2]);
    attacks.Write(w);
}

// The name is a wide string while npcTag is a narrow one, so the two go through different writer
// calls.
void FmtUnitHeroPart::Write(FmtBlobWriter& w) const {
    w.U8(version).U16(head).U8(skillPoints).U32(companion).Str(npcTag).WStr(name);
    FmtWriteStartItems(w, startItems);
    w.U32(uint32_t(keyMap.size()));
    for (const KeyEntry& e : keyMap) w.U32(e.key).U32(e.a).U32(e.b);
    w.U32(uint32_t(petSpells.size()));
    for (const FmtPetSpell& p : petSpells) w.U32(p.key).U32(p.spell).U32(p.value);
}

void FmtUnitAvatarPart::Write(FmtBlobWriter& w) const {
    w.U8(version).U16(word1).U16(avatarWord).U8(byte).U32(word3).WStr(text);
    FmtWriteStartItems(w, startItems);
    FmtWriteIdList(w, ids);
    secondSpells.Write(w);
}

// Two cost lists follow each other with nothing but their counts to tell them apart, so their
// order matters.
void FmtUnitUpgrade::Write(FmtBlobWriter& w) const {
    w.U8(version).U16(id).U16(building).U32(word1).U32(unit).U32(targetUnit).U8(byte1).U8(byte2).Str(string1)
        .Str(string2).Str(editorName);
    requirements.Write(w);
    FmtWriteCosts(w, costs);
    FmtWriteCosts(w, costsWithPartner);
}

// Spells come before models here, the reverse of FmtUnitBase.
void FmtBuildingBase::Write(FmtBlobWriter& w) const {
    w.U8(version).U16(id).U8(entityByte).U16(health).U16(armour).U16(word1).U32(word2).F32(healthBarScale)
        .F32(selectionRadius).U8(byte1).Str(editorName).Str(string2).Str(editorGroup).Str(editorSubgroup);
    spells.Write(w);
    FmtWriteModelList(w, models);
    FmtWriteAbilities(w, abilities);
}

// The nested lists have another order than in FmtBuildingBase: abilities lead and spells close the
// part.
void FmtBuildingUpgrade::Write(FmtBlobWriter& w) const {
    w.U8(version).U16(id).U16(healthBonus).U16(armourBonus).U32(word1).U16(warriorLimit).U8(byte1).U8(byte2)
        .Str(string1).Str(string2).Str(string3);
    FmtWriteAbilities(w, abilities);
    requirements.Write(w);
    FmtWriteCosts(w, costs);
    FmtWriteModelList(w, models);
    FmtWriteModelList(w, workModels);
    spells.Write(w);
}

// The upgrades are complete parts with their own requirements and costs; those of the building
// itself follow after the last upgrade.
void FmtBuildingRTSPart::Write(FmtBlobWriter& w) const {
    w.U8(version).U8(faction).U32(buildTotal).U8(byte1).U8(byte2).U16(warriorLimit).Str(string);
    w.U32(uint32_t(upgrades.size()));
    for (const FmtBuildingUpgrade& u : upgrades) u.Write(w);
    requirements.Write(w);
    FmtWriteCosts(w, costs);
    FmtWriteIdList(w, producibleUnits);
}

void FmtSpellRecord::Write(FmtBlobWriter& w) const {
    w.U8(version).U32(id).U8(targetSide).U8(flags1).U8(flags2).U8(byte2).U32(orderValue).U8(byte3).U32(word2)
        .U8(byte4).Str(string);
    w.U32(uint32_t(parameters.size()));
    for (const Parameter& p : parameters) w.U32(p.kind).U32(p.value).U32(p.mode);
    w.U32(uint32_t(effects.size()));
    // The index is stored from the pair as given, not counted from the position, so gaps and
    // repeats are written unchanged.
    for (const auto& [index, name] : effects) w.U8(index).Str(name);
    FmtWriteIdList(w, ids);
}

void FmtSkillRecord::Write(FmtBlobWriter& w) const {
    w.U8(version).U32(id).U32(requiredSkill).U16(bonus1).U16(bonus2).U16(bonus3).U16(skillsRequired).Str(string1)
        .Str(string2);
    FmtWriteAbilities(w, abilities);
    spells.Write(w);
}

// Any version other than 2 leaves the byte out, so the strings start one byte earlier.
void FmtAbilityRecord::Write(FmtBlobWriter& w) const {
    w.U8(version).U32(id);
    if (version == 2) w.U8(byte);
    w.Str(string1).Str(string2);
}

// The kind byte sits between id and word1 for version 2 alone.
void FmtHeadRecord::Write(FmtBlobWriter& w) const {
    w.U8(version).U32(id);
    if (version == 2) w.U8(kind);
    w.U32(word1).U32(word2).Str(string);
    FmtWriteModelList(w, models);
}
