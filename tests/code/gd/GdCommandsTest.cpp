/*
 * Tests the checks that decide whether a player's command is allowed, and the commands that act on
 * them: casting, resurrecting, teleporting, dismissing, following, travelling and using portals. A
 * cast check answers with a mask in which several reasons can stand together, while most others
 * give a plain yes or no. Tests usually change one condition at a time, often to just either side
 * of a limit, and then run the command to see its cast chain, hit, or notice to a listener. Costs,
 * item places and living spells come from fakes that a test sets before the call.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "GdCommandsTestKit.h"

namespace {
// Recharging holds for a memorised spell whose recast has not ended before the current step, or
// which is blocked. A block on a spell never memorised makes it unavailable but not recharging.
TEST_F(CommandsTest, RechargingNeedsAMemorisedSpell) {
    CGdFigure* caster = Warrior(10.0f, 10.0f, 1);
    auto& memory = dynamic_cast<CGdAspectSpellMemory&>(*caster->GetAspect(CGdAspect::TYPE_SPELL_MEMORY));
    const uint32_t now = Clock().GetStep();
    memory.AddSpell(1, 1.0f, now);        // recast ends this step
    memory.AddSpell(2, 1.0f, now - 1);    // ended
    memory.AddSpell(3, 1.0f, now - 1);
    memory.SetSpellBlocked(3, true);      // held
    memory.SetSpellBlocked(4, true);      // held, never memorised
    EXPECT_TRUE(memory.IsRecharging(1));
    EXPECT_FALSE(memory.IsRecharging(2));
    EXPECT_TRUE(memory.IsRecharging(3));
    EXPECT_FALSE(memory.IsRecharging(4));
    EXPECT_TRUE(memory.IsSpellUnavailable(4)) << "unlike the combat's availability";
    EXPECT_EQ(Check(caster->GetID(), 1, Point(15, 10)), CGdCommands::CAST_RECHARGING);
}

TEST_F(CommandsTest, CastMaskOfCasterMemoryManaAndRange) {
    // Without a caster nothing else can be judged, so no other reason is added to the mask.
    EXPECT_EQ(Check(4444, kHarm, Point(15, 10)), CGdCommands::CAST_NOT_COMMANDABLE) << "no caster: that alone";

    CGdFigure* worker = NewFigure(kWorkerUnit, 2, kPlayer);
    ASSERT_FALSE(worker->HasAspect(CGdAspect::TYPE_SPELL_MEMORY));
    EXPECT_EQ(Check(worker->GetID(), kCostly, Point(15, 20), 1), CGdCommands::CAST_NO_SPELL_MEMORY);
    // Parameter 3 is the mana cost. At 41 against 40 the second reason joins the first, showing
    // that the check goes on after finding one.
    records.parameters[{kCostly, 3}] = 41.0f;  // the worker has 40 mana
    EXPECT_EQ(Check(worker->GetID(), kCostly, Point(15, 20), 1),
              CGdCommands::CAST_NO_SPELL_MEMORY | CGdCommands::CAST_NO_MANA);
    // The cheat takes away the mana reason only; the missing spell memory is still reported.
    player->SetManaCheat(1);
    EXPECT_EQ(Check(worker->GetID(), kCostly, Point(15, 20), 1), CGdCommands::CAST_NO_SPELL_MEMORY);

    CGdFigure* caster = Warrior(10.0f, 10.0f, 1);
    // Both ends are refused: 2.0 and 10.0 give the range bit 0x10, while 5.0 and 9.9 pass.
    for (auto [distance, mask] : {std::pair{2.0f, 0x10}, {5.0f, 0}, {10.0f, 0x10}, {1.0f, 0x10}, {9.9f, 0}}) {
        EXPECT_EQ(Check(caster->GetID(), kGround, Point(10.0f + distance, 10.0f), 1), mask) << distance;
        // The last argument turns the range test on; with 0 the same points pass at each distance.
        EXPECT_EQ(Check(caster->GetID(), kGround, Point(10.0f + distance, 10.0f), 0), 0) << distance;
    }
    EXPECT_EQ(Check(caster->GetID(), kGround, Point(-30.0f, 10.0f), 1), 0) << "outside the world: no target test";
}

TEST_F(CommandsTest, CastMaskOfTargetFactionAndLayer) {
    CGdFigure* caster = Warrior(10.0f, 10.0f, 1);
    // Team 1 is the caster's own side, team 2 hostile and team 3 neutral.
    CGdFigure* friendly = Warrior(12.0f, 10.0f, 1);
    CGdFigure* enemy = Warrior(14.0f, 10.0f, 2);
    CGdFigure* neutral = Warrior(16.0f, 10.0f, 3);
    struct Case {
        uint32_t spell;
        CGdFigure* target;
        uint16_t mask;
    };
    // Mask 1 means a target of the wrong kind. Despite its name, kNeutralOnly also accepts a
    // friendly figure and refuses just the enemy.
    for (const Case& c : {Case{kHarm, enemy, 0}, Case{kHarm, friendly, 1}, Case{kHarm, neutral, 1},
                          Case{kHelp, friendly, 0}, Case{kHelp, enemy, 1}, Case{kHelp, neutral, 1},
                          Case{kNeutralOnly, neutral, 0}, Case{kNeutralOnly, friendly, 0},
                          Case{kNeutralOnly, enemy, 1}, Case{kSameLayer, enemy, 0}}) {
        EXPECT_EQ(Check(caster->GetID(), c.spell, TargetOf(*c.target)), c.mask) << c.spell << " at " << int(c.target->GetTeam());
    }
    // The flag puts the enemy on the flyers' layer. Only the spell bound to the caster's own layer
    // minds; kHarm still reaches it.
    enemy->AddFlags(CGdFigure::FLAG_SECOND_HEIGHT_FIELD);
    EXPECT_EQ(Check(caster->GetID(), kSameLayer, TargetOf(*enemy)), 1) << "a flyer for a walker";
    EXPECT_EQ(Check(caster->GetID(), kHarm, TargetOf(*enemy)), 0);
    EXPECT_EQ(Check(caster->GetID(), kHarm, TargetOf(*enemy), 1), 0x10) << "range 0 to 0";

    // The log is compared as a whole, so earlier messages must go first.
    CDbgLogger::GetInstance().ClearConsole();
    // A faction type the check does not know refuses the target and logs an error, so a bad record
    // cannot let a cast through.
    EXPECT_EQ(Check(caster->GetID(), kBadFaction, TargetOf(*enemy)), 1);
    EXPECT_EQ(GdLogLines("ERROR"),
              (std::vector<std::string>{"[500] CGdCommands::CheckCmdCastSpell: target figure -> spell (704): "
                                        "illegal factiontype (7)"}));
}

TEST_F(CommandsTest, CastMaskOfSelfSpellsSilenceAndControl) {
    CGdFigure* caster = Warrior(10.0f, 10.0f, 1);
    const CGdTarget self = TargetOf(*caster);
    EXPECT_EQ(Check(caster->GetID(), kSelfOnce, self), 0);
    // The link alone blocks a second cast of kSelfOnce, whether or not its spell still lives.
    Link(*caster, kSelfOnce);
    EXPECT_EQ(Check(caster->GetID(), kSelfOnce, self), CGdCommands::CAST_ALREADY_LINKED);
    EXPECT_EQ(Check(caster->GetID(), kSelfLinked, self), CGdCommands::CAST_NO_LINK) << "that link is not living";
    // kSelfLinked asks for more than a link: the linked spell must also be living. Entering the id
    // of the newest link in the fake's set is enough to turn the refusal into a pass.
    spells.living.insert(caster->GetSpellLinks().back().spellId);
    EXPECT_EQ(Check(caster->GetID(), kSelfLinked, self), 0);

    CGdFigure* enemy = Warrior(14.0f, 10.0f, 2);
    Link(*caster, kSilence);
    // Silence has no bit of its own and is reported as recharging. kHarmSilent is exempt from it.
    EXPECT_EQ(Check(caster->GetID(), kHarm, TargetOf(*enemy)), CGdCommands::CAST_RECHARGING);
    EXPECT_EQ(Check(caster->GetID(), kHarmSilent, TargetOf(*enemy)), 0);

    // A spell that overrides control refuses every command; any other spell does not.
    CGdFigure* other = Warrior(20.0f, 10.0f, 1);
    Link(*other, kHallow);
    EXPECT_EQ(Check(other->GetID(), kHarm, TargetOf(*enemy)), 0);
    EXPECT_TRUE(CGdCommands::CheckCmdFollow(other->GetID(), caster->GetID()));
    for (uint32_t type : {kAmok, kBerserk, kPeace}) {
        // A new figure for each type, so that a refusal comes from that one link and not from an
        // earlier round.
        CGdFigure* taken = Warrior(20.0f, 12.0f, 1);
        Link(*taken, type, true);
        EXPECT_EQ(Check(taken->GetID(), kHarm, TargetOf(*enemy)), CGdCommands::CAST_NOT_COMMANDABLE) << type;
        EXPECT_FALSE(CGdCommands::CheckCmdFollow(taken->GetID(), caster->GetID())) << type;
    }
}

TEST_F(CommandsTest, HeroesNeedTheirWeaponAndItems) {
    CGdFigure* avatar = Own(kAvatarUnit, 4, CGdFigure::TASK_AVATAR, 10.0f, 10.0f);
    CGdFigure* enemy = Warrior(14.0f, 10.0f, 2);
    // Item 900 is found in place 4, while 901 has no place yet.
    rpg->places[{0, 900}] = 4;
    // Starts with a stray entry to show that the check replaces the list and does not add to it.
    CGdCommands::ItemList items{{7, 7}};
    // The kit's avatar has no spells, so no spell memory.
    constexpr uint16_t kNoMemory = CGdCommands::CAST_NO_SPELL_MEMORY;
    EXPECT_EQ(CGdCommands::CheckCmdCastSpell(avatar->GetID(), kEquipped, TargetOf(*enemy), 0, items),
              kNoMemory | CGdCommands::CAST_NO_WEAPON | CGdCommands::CAST_NO_ITEM);
    // The list names each item the spell needs with its place, and 0xFFFF where it was not found,
    // so a caller can tell which one is missing.
    EXPECT_EQ(items, (CGdCommands::ItemList{{900, 4}, {901, 0xFFFF}}));

    // With both items found, the item reason goes and the weapon reason stays: the two are tested
    // separately.
    rpg->places[{0, 901}] = 9;
    EXPECT_EQ(CGdCommands::CheckCmdCastSpell(avatar->GetID(), kEquipped, TargetOf(*enemy), 0, items),
              kNoMemory | CGdCommands::CAST_NO_WEAPON);
    // A warrior is neither hero nor avatar: no weapon or item test.
    CGdFigure* warrior = Own(kWarriorUnit, 2, CGdFigure::TASK_WARRIOR, 10.0f, 12.0f);
    EXPECT_EQ(CGdCommands::CheckCmdCastSpell(warrior->GetID(), kEquipped, TargetOf(*enemy), 0, items), 0);
    // The list still held both items from the call before, so it is emptied even when no item test
    // takes place.
    EXPECT_TRUE(items.empty());
}

TEST_F(CommandsTest, CastQueuesTheChainOnlyWhenTheCheckPasses) {
    CGdFigure* caster = IdleWarrior();
    CGdFigure* enemy = Warrior(14.0f, 10.0f, 2);
    // Serves as a mark: stopping a figure resets its base point to 0, so an x of 3 afterwards
    // means it was not stopped.
    caster->SetBasePoint(3.0f, 4.0f);
    // Makes kCostly dearer than the caster can pay, so the command's own check must refuse it.
    records.parameters[{kCostly, 3}] = 41.0f;
    CGdCommands::DoCmdCastSpell(caster->GetID(), kCostly, TargetOf(*enemy), 0);
    EXPECT_EQ(CastChain(*caster), nullptr);
    EXPECT_FLOAT_EQ(caster->GetBasePoint().x, 3.0f) << "a refused cast does not stop the figure";

    CGdCommands::DoCmdCastSpell(caster->GetID(), kHarm, TargetOf(*enemy), 0);
    const CGdJobChainCastSpell* cast = CastChain(*caster);
    ASSERT_NE(cast, nullptr);
    EXPECT_EQ(cast->GetSpell(), kHarm);
    EXPECT_EQ(cast->GetTarget().Ref.ID, enemy->GetID());
    EXPECT_EQ(cast->GetUseForceGoto(), 1u);
    // An accepted cast stops the figure before the chain takes over.
    EXPECT_FLOAT_EQ(caster->GetBasePoint().x, 0.0f);
}

TEST_F(CommandsTest, ResurrectRaisesADeadHeroOfTheTeam) {
    CGdFigure* hero = Own(kHeroUnit, 3, CGdFigure::TASK_HERO, 10.0f, 10.0f);
    CGdFigure* avatar = Own(kAvatarUnit, 4, CGdFigure::TASK_AVATAR, 12.0f, 10.0f);
    CGdFigure* warrior = Own(kWarriorUnit, 2, CGdFigure::TASK_WARRIOR, 14.0f, 10.0f);
    CGdFigure* foe = NewFigure(kHeroUnit, 3, 0, CGdFigure::TASK_HERO, 2);
    EXPECT_FALSE(CGdCommands::CheckCmdResurrect(hero->GetID(), avatar->GetID())) << "alive";
    // All three die here, so the refusals for foe and warrior below come from team and task and
    // not from their being alive.
    avatar->AddFlags(CGdFigure::FLAG_DEAD);
    foe->AddFlags(CGdFigure::FLAG_DEAD);
    warrior->AddFlags(CGdFigure::FLAG_DEAD);
    EXPECT_TRUE(CGdCommands::CheckCmdResurrect(hero->GetID(), avatar->GetID()));
    EXPECT_FALSE(CGdCommands::CheckCmdResurrect(hero->GetID(), foe->GetID())) << "other team";
    EXPECT_FALSE(CGdCommands::CheckCmdResurrect(hero->GetID(), warrior->GetID())) << "no hero";
    EXPECT_FALSE(CGdCommands::CheckCmdResurrect(warrior->GetID(), avatar->GetID())) << "caster no hero";
    records.parameters[{CGdCommands::kSpellResurrect, 3}] = 41.0f;
    EXPECT_FALSE(CGdCommands::CheckCmdResurrect(hero->GetID(), avatar->GetID())) << "mana";
    // The cost now equals the hero's 40 mana exactly, which is enough. Without this the command
    // below would be refused as well.
    records.parameters[{CGdCommands::kSpellResurrect, 3}] = 40.0f;

    CGdCommands::DoCmdResurrect(hero->GetID(), avatar->GetID());
    const CGdJobChainCastSpell* cast = CastChain(*hero);
    ASSERT_NE(cast, nullptr);
    EXPECT_EQ(cast->GetSpell(), CGdCommands::kSpellResurrect);
    EXPECT_EQ(cast->GetTarget().Ref.ID, avatar->GetID());
}

TEST_F(CommandsTest, TeleportToAFarOrUnreachableHero) {
    // The wall parts the map, so a hero close by can still be out of walking reach.
    Wall();  // x = 28 to 29.4
    CGdFigure* avatar = Own(kAvatarUnit, 4, CGdFigure::TASK_AVATAR, 24.0f, 10.0f);
    CGdFigure* near = Own(kHeroUnit, 3, CGdFigure::TASK_HERO, 20.0f, 10.0f);
    CGdFigure* far = Own(kHeroUnit, 3, CGdFigure::TASK_HERO, 24.0f, 40.0f);
    // Only 9 from the avatar, so distance alone would refuse it like the hero at 4; being cut off
    // by the wall is what allows the teleport.
    CGdFigure* across = Own(kHeroUnit, 3, CGdFigure::TASK_HERO, 33.0f, 10.0f);
    const uint32_t a = avatar->GetID();
    EXPECT_FALSE(CGdCommands::CheckCmdTeleportToFigure(a, near->GetID(), true));
    EXPECT_TRUE(CGdCommands::CheckCmdTeleportToFigure(a, far->GetID(), true));
    EXPECT_TRUE(CGdCommands::CheckCmdTeleportToFigure(a, across->GetID(), true)) << "another sector";
    EXPECT_FALSE(CGdCommands::CheckCmdTeleportToFigure(near->GetID(), far->GetID(), true)) << "only the avatar";
    EXPECT_FALSE(CGdCommands::CheckCmdTeleportToFigure(a, a, true)) << "only to a hero";
    records.parameters[{CGdCommands::kSpellTeleport, 3}] = 41.0f;
    // The last argument says whether mana counts: at a cost of 41 the same teleport is refused
    // with true and allowed with false.
    EXPECT_FALSE(CGdCommands::CheckCmdTeleportToFigure(a, far->GetID(), true));
    EXPECT_TRUE(CGdCommands::CheckCmdTeleportToFigure(a, far->GetID(), false));
    records.parameters[{CGdCommands::kSpellTeleport, 3}] = 0.0f;
    // The flyer is 5 from the far hero and makes that spot unsafe, but about 36 from the one
    // across the wall, which stays a valid target for the command below.
    CGdFigure* flyer = Warrior(24.0f, 45.0f, 2);
    flyer->AddFlags(CGdFigure::FLAG_SECOND_HEIGHT_FIELD);
    EXPECT_FALSE(CGdCommands::CheckCmdTeleportToFigure(a, far->GetID(), false)) << "not a safe spot";

    CGdCommands::DoCmdTeleportToFigure(a, across->GetID());
    const CGdJobChainCastSpell* cast = CastChain(*avatar);
    ASSERT_NE(cast, nullptr);
    EXPECT_EQ(cast->GetSpell(), CGdCommands::kSpellTeleport);
    EXPECT_EQ(cast->GetTarget().Ref.ID, across->GetID());
}

TEST_F(CommandsTest, SpotIsUnsafeForEachOfTheFourThreats) {
    const CMatVector2 spot(40.0f, 40.0f);
    // Stands 5 from the spot, as the figure that an enemy may be fighting in the third case.
    CGdFigure* mine = Own(kWarriorUnit, 2, CGdFigure::TASK_WARRIOR, 45.0f, 40.0f);
    // Not threats: a friend and a neutral at the spot, a dead enemy, an enemy 12 away with its base far off.
    Warrior(40.0f, 41.0f, 1);
    Warrior(41.0f, 40.0f, 3);
    Warrior(40.0f, 39.0f, 2)->AddFlags(CGdFigure::FLAG_DEAD);
    Warrior(52.0f, 40.0f, 2)->SetBasePoint(70.0f, 70.0f);
    // The starting point for the rest: with these figures around, the spot is safe, so each later
    // refusal belongs to the enemy just added or moved.
    EXPECT_TRUE(CGdCommands::IsSpotSafe(spot, kPlayer));

    // Stands about 57 away, so only its base point can be the threat. A base 10 from the spot
    // counts, one at 10.1 does not.
    CGdFigure* based = Warrior(80.0f, 80.0f, 2);
    based->SetBasePoint(50.0f, 40.0f);  // exactly 10 away
    EXPECT_FALSE(CGdCommands::IsSpotSafe(spot, kPlayer)) << "base point";
    based->SetBasePoint(50.1f, 40.0f);
    EXPECT_TRUE(CGdCommands::IsSpotSafe(spot, kPlayer));

    CGdFigure* hunter = Warrior(70.0f, 40.0f, 2);  // 30 away
    // The target reference makes this enemy a threat out to 30, farther than the others. At 30.1
    // it no longer counts, though it still has the same target.
    Combat(hunter).GetCurrentOption().Target.Ref = CGdEntityRef(1, 0, mine->GetID());
    EXPECT_FALSE(CGdCommands::IsSpotSafe(spot, kPlayer)) << "fights one of mine near the spot";
    hunter->SetPosition(CMatVector3(70.1f, 0.0f, 40.0f));
    EXPECT_TRUE(CGdCommands::IsSpotSafe(spot, kPlayer));

    // A flyer counts by straight distance, up to and including 10, because no way on the ground
    // has to be found.
    CGdFigure* flyer = Warrior(30.0f, 40.0f, 2);
    flyer->AddFlags(CGdFigure::FLAG_SECOND_HEIGHT_FIELD);
    EXPECT_FALSE(CGdCommands::IsSpotSafe(spot, kPlayer)) << "flyer";
    flyer->SetPosition(CMatVector3(29.9f, 0.0f, 40.0f));
    EXPECT_TRUE(CGdCommands::IsSpotSafe(spot, kPlayer));

    // 8 away with open ground between. The walker 12 away from the start of the test never
    // counted.
    Warrior(40.0f, 48.0f, 2);
    EXPECT_FALSE(CGdCommands::IsSpotSafe(spot, kPlayer)) << "a walker with a short way";
}

TEST_F(CommandsTest, DismissStrikesDownAnOwnUnit) {
    CGdFigure* unit = Own(kWarriorUnit, 2, CGdFigure::TASK_WARRIOR, 10.0f, 10.0f);
    CGdFigure* hero = Own(kHeroUnit, 3, CGdFigure::TASK_HERO, 12.0f, 10.0f);
    CGdFigure* avatar = Own(kAvatarUnit, 4, CGdFigure::TASK_AVATAR, 14.0f, 10.0f);
    // On the player's team but owned by nobody: being on the same side is not enough to dismiss a
    // unit.
    CGdFigure* stranger = NewFigure(kWarriorUnit, 2, 0, CGdFigure::TASK_WARRIOR, 1);
    CGdFigure* takenA = Own(kWarriorUnit, 2, CGdFigure::TASK_WARRIOR, 16.0f, 10.0f);
    CGdFigure* takenB = Own(kWarriorUnit, 2, CGdFigure::TASK_WARRIOR, 18.0f, 10.0f);
    // A unit under a take-over spell cannot be dismissed, although it is owned by the player like
    // the others.
    Link(*takenA, kTakeOver);
    Link(*takenB, kTakeOverToo);
    for (CGdFigure* figure : {hero, avatar, stranger, takenA, takenB}) {
        EXPECT_FALSE(CGdCommands::CheckCmdDismiss(kPlayer, figure->GetID())) << figure->GetID();
    }
    EXPECT_FALSE(CGdCommands::CheckCmdDismiss(4444, unit->GetID()));
    ASSERT_TRUE(CGdCommands::CheckCmdDismiss(kPlayer, unit->GetID()));

    Link(*unit, kHallow);
    CGdCommands::DoCmdDismiss(kPlayer, unit->GetID());
    // Dismissing kills by a single hit of 300000 and does not delete the figure, so the unit can
    // still be asked and is simply dead. The kHallow link does not hold the hit off.
    EXPECT_EQ(spells.hits, (CGdDamageList{SGdDamage{3, 300000.0f}}));
    EXPECT_FALSE(unit->IsAlive());
    EXPECT_FALSE(CGdCommands::CheckCmdDismiss(kPlayer, unit->GetID())) << "dead";
}

TEST_F(CommandsTest, FollowNeedsAFriendlyOrNeutralLivingOther) {
    CGdFigure* follower = Warrior(10.0f, 10.0f, 1);
    CGdFigure* friendly = Warrior(12.0f, 10.0f, 1);
    CGdFigure* neutral = Warrior(14.0f, 10.0f, 3);
    CGdFigure* enemy = Warrior(16.0f, 10.0f, 2);
    const uint32_t f = follower->GetID();
    EXPECT_TRUE(CGdCommands::CheckCmdFollow(f, friendly->GetID()));
    EXPECT_TRUE(CGdCommands::CheckCmdFollow(f, neutral->GetID()));
    EXPECT_FALSE(CGdCommands::CheckCmdFollow(f, enemy->GetID()));
    EXPECT_FALSE(CGdCommands::CheckCmdFollow(f, f));
    // The same figure was accepted a moment ago, so only its death can explain the refusal.
    friendly->AddFlags(CGdFigure::FLAG_DEAD);
    EXPECT_FALSE(CGdCommands::CheckCmdFollow(f, friendly->GetID()));
    EXPECT_FALSE(CGdCommands::CheckCmdFollow(enemy->GetID(), 4444));
}

TEST_F(CommandsTest, PlayerFlagClearsOnlyWithAnAvatarToStop) {
    // The argument is stored the other way round: 0 sets the flag to 1 and anything else, such as
    // 7 below, clears it to 0.
    CGdCommands::DoCmdSetPlayerFlag(kPlayer, 0);
    EXPECT_EQ(player->GetFlags(), 1);
    CGdCommands::DoCmdSetPlayerFlag(kPlayer, 1);
    EXPECT_EQ(player->GetFlags(), 1) << "no avatar: nothing changes";
    CGdFigure* avatar = Own(kAvatarUnit, 4, CGdFigure::TASK_AVATAR, 10.0f, 10.0f);
    player->SetAvatarFigure(avatar->GetID());
    // The mark for stopping again: a base point back at 0 shows that clearing the flag halted the
    // avatar.
    avatar->SetBasePoint(3.0f, 4.0f);
    CGdCommands::DoCmdSetPlayerFlag(kPlayer, 7);
    EXPECT_EQ(player->GetFlags(), 0);
    EXPECT_FLOAT_EQ(avatar->GetBasePoint().x, 0.0f) << "stopped";
}

TEST_F(CommandsTest, TravelToAnotherMapOnlyWhilePlatformTravelIsOn) {
    world->SetMapFile("Home");
    Journeys journeys;
    player->AddListener(&journeys, "test");
    CGdFigure* avatar = Own(kAvatarUnit, 4, CGdFigure::TASK_AVATAR, 10.0f, 10.0f);
    EXPECT_FALSE(CGdCommands::CheckCmdTravel(kPlayer, "home")) << "no avatar";
    player->SetAvatarFigure(avatar->GetID());
    EXPECT_TRUE(CGdCommands::CheckCmdTravel(kPlayer, "home"));
    // Another map may be reached as long as platform travel is on; nothing tells yet whether the
    // map name matters.
    EXPECT_TRUE(CGdCommands::CheckCmdTravel(kPlayer, "Away"));
    CGdCommands::DoCmdTravel(kPlayer, "Away", "Stone");
    // The listener hears the map and then the arrival point, just as they were given.
    EXPECT_EQ(journeys.heard, (std::vector<std::string>{"map Away Stone"}));
    EXPECT_EQ(rpg->partyFollow, (std::vector<uint32_t>{0}));

    CGdRandomGenerator::GetInstance().SetPlatformTravelEnabled(0);
    EXPECT_FALSE(CGdCommands::CheckCmdTravel(kPlayer, "Away"));
    // With platform travel off, only the current map is left. "HOME" against "Home" shows that
    // case is ignored.
    EXPECT_TRUE(CGdCommands::CheckCmdTravel(kPlayer, "HOME"));
    // An enemy flyer 2 from the avatar makes its place unsafe, and that refuses even travel within
    // the current map.
    Warrior(12.0f, 10.0f, 2)->AddFlags(CGdFigure::FLAG_SECOND_HEIGHT_FIELD);
    EXPECT_FALSE(CGdCommands::CheckCmdTravel(kPlayer, "HOME")) << "threatened";
    // The listener is a local of this test and must not stay registered after it ends.
    player->RemoveListener(&journeys);
}

TEST_F(CommandsTest, PortalLeadsToAnotherMapOrToAPointOfThisOne) {
    Journeys journeys;
    player->AddListener(&journeys, "test");
    CGdFigure* avatar = Own(kAvatarUnit, 4, CGdFigure::TASK_AVATAR, 10.0f, 10.0f);
    player->SetAvatarFigure(avatar->GetID());
    TestEntity* gate = NewEntity(CGdEntity::CATEGORY_OBJECT);
    auto* portal = new CGdAspectPortal(*gate);
    CGdPortalPoint* point = CreatePortalPoint(CMatVector3(50.0f, 0.0f, 50.0f));
    point->SetName("Exit", true);

    // The point is named "Exit" and looked up as "EXIT", so the search ignores case.
    portal->SetTargetPoint("EXIT");
    portal->Disable();
    CGdCommands::DoCmdUsePortal(kPlayer, gate->GetID());
    EXPECT_TRUE(journeys.heard.empty()) << "disabled";
    portal->Enable();
    CGdCommands::DoCmdUsePortal(kPlayer, gate->GetID());
    // Without a target map the avatar is moved within this one, and the listener hears its id.
    EXPECT_EQ(journeys.heard, (std::vector<std::string>{"moved " + std::to_string(avatar->GetID())}));
    const CMatVector3& at = avatar->GetWorldPosition();
    // The avatar lands near the point, not exactly on it, so a radius of 10 is allowed.
    EXPECT_LE(std::hypot(at.x - 50.0f, at.z - 50.0f), 10.0f);

    journeys.heard.clear();
    // Once a target map is set, the portal leaves this map and the point name is passed on as the
    // arrival point there.
    portal->SetTargetMap("Far");
    CGdCommands::DoCmdUsePortal(kPlayer, gate->GetID());
    // The second use must add nothing to the list, so the single entry below stems from the first.
    CGdRandomGenerator::GetInstance().SetPlatformTravelEnabled(0);
    CGdCommands::DoCmdUsePortal(kPlayer, gate->GetID());
    EXPECT_EQ(journeys.heard, (std::vector<std::string>{"map Far EXIT"}));
    // The portal was used four times in all, counting the disabled and the refused use: the
    // party's following is set on each use, whether or not a journey comes of it.
    EXPECT_EQ(rpg->partyFollow.size(), 4u);
    player->RemoveListener(&journeys);
}
}  // namespace
