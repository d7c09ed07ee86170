/*
 * Supplies simple entities, aspects and abilities, built directly or from a stream, and answers
 * the game's service queries from public fields that a test sets. TestGameData puts the factories
 * and services into the global slots; the factories read the leading type fields and leave the
 * rest of the stream to the constructors. Entities from NewEntity and the entity factory are
 * registered with the id administration, where End later looks up a spell's target. Several calls
 * are recorded as text, so a test can check their order too.
 */
#include "GdEntityTestKit.h"

TestEntity::TestEntity(uint32_t category, uint32_t subCategory) : CGdEntity(category, subCategory) {}

TestEntity::TestEntity(uint32_t category, uint32_t subCategory, CBaseStreamInput& in, int mode,
                       CGdListenerLoadSaveLoad* links)
    : CGdEntity(category, subCategory, in, mode, links) {}

TestEntity::~TestEntity() {
    // The log is borrowed and may be null. Once set it must outlive the entity, because
    // destruction still writes to it: entity 7 leaves "~7".
    if (log) log->push_back("~" + std::to_string(GetID()));
}

int TestEntity::Trigger(uint32_t key) {
    if (log) log->push_back("trigger " + std::to_string(GetID()) + "/" + std::to_string(key));
    return 0;
}

CGdTarget& TestEntity::FillTarget(CGdTarget& target) const {
    target.Ref = GetRef();
    target.X = x;
    target.Y = y;
    return target;
}

bool TestEntity::IsAlive() const {
    return alive;
}

uint8_t TestEntity::GetTeam() const {
    return team;
}

TestEntity* NewEntity(uint32_t category, uint32_t subCategory) {
    auto* entity = new TestEntity(category, subCategory);
    CGdIdAdministration::GetInstance().AddEntity(entity);
    return entity;
}

TestAspect::TestAspect(CGdEntity& owner, int32_t type, uint32_t initial)
    : CGdAspect(owner, type), value(initial) {}

// Reads the value only after the base constructor has consumed its part, mirroring Save. Changing
// the order in one of them alone would misread the record.
TestAspect::TestAspect(CGdEntity& owner, int32_t type, CBaseStreamInput& in, int mode,
                       CGdListenerLoadSaveLoad* links)
    : CGdAspect(owner, type, in, mode, links) {
    in >> value;
}

int TestAspect::Trigger(uint32_t) {
    return 0;
}

void TestAspect::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdAspect::Save(out, mode, links);
    out << value;
}

TestListeningAspect::TestListeningAspect(CGdEntity& owner) : TestAspect(owner, TYPE_PET) {}

TestListeningAspect::TestListeningAspect(CGdEntity& owner, CBaseStreamInput& in, int mode,
                                         CGdListenerLoadSaveLoad* links)
    : TestAspect(owner, TYPE_PET, in, mode, links) {
    // Without a link table there is nothing to announce to, and the aspect is complete already.
    if (!links) return;
    // Each cast picks one listener base. The two parts are separate subobjects with their own
    // addresses, so each is announced by itself, in the same order as in Save.
    links->LoadSinkInfo(static_cast<CGdEntityListener*>(this), "TestListeningAspect::Load/Entity");
    links->LoadSinkInfo(static_cast<CGdIdAdministrationListener*>(this), "TestListeningAspect::Load/Admin");
}

TestListeningAspect::~TestListeningAspect() {
    // Repeats until HasListener says no, so an aspect registered more than once leaves no pointer
    // to itself behind.
    CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
    while (admin.HasListener(this)) admin.RemoveListener(this);
}

void TestListeningAspect::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    TestAspect::Save(out, mode, links);
    if (!links) return;
    links->SaveSinkInfo(static_cast<const CGdEntityListener*>(this), "TestListeningAspect::Save/Entity");
    links->SaveSinkInfo(static_cast<const CGdIdAdministrationListener*>(this),
                        "TestListeningAspect::Save/Admin");
}

TestAbility::TestAbility(CGdEntity& owner, int32_t type) : CGdAbilityBase(owner, type) {}

TestAbility::TestAbility(CGdEntity& owner, int32_t type, CBaseStreamInput& in, int mode)
    : CGdAbilityBase(owner, type, in, mode) {}

CGdEntity* TestEntityFactory::CreateFromStream(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links,
                                               bool noSubCategory) {
    // The record starts with the category, then the subcategory unless noSubCategory is set, in
    // which case it stays 0.
    uint32_t category = 0;
    uint32_t subCategory = 0;
    in >> category;
    if (!noSubCategory) in >> subCategory;
    // Logged before the entity is built, so the call shows up even if reading the rest throws.
    // Category 16 gives "entity 16", or "entity 16 old" without a subcategory.
    calls.push_back("entity " + std::to_string(category) + (noSubCategory ? " old" : ""));
    auto* entity = new TestEntity(category, subCategory, in, mode, links);
    CGdIdAdministration::GetInstance().AddEntity(entity);
    return entity;
}

bool TestEntityFactory::HasClass(uint32_t) const {
    return true;
}

TestSpellFactory::TestSpellFactory(TestEntityFactory& entities) : m_Entities(entities) {}

CGdEntity* TestSpellFactory::CreateFromStream(CBaseStreamInput& in, int mode,
                                              CGdListenerLoadSaveLoad* links) {
    // A spell leaves two lines, "spell" and then the entity factory's own, because both share one
    // log.
    m_Entities.calls.push_back("spell");
    return m_Entities.CreateFromStream(in, mode, links, false);
}

CGdAspect* TestAspectFactory::CreateFromStream(CGdEntity& owner, CBaseStreamInput& in, int mode,
                                               CGdListenerLoadSaveLoad* links) {
    // The type takes 16 bits in the stream although the constructors accept an int32_t, so the
    // variable's width matters here.
    uint16_t type = 0;
    in >> type;
    if (type == CGdAspect::TYPE_PET) return new TestListeningAspect(owner, in, mode, links);
    return new TestAspect(owner, type, in, mode, links);
}

CGdAbilityBase* TestAbilityFactory::CreateFromStream(CGdEntity& owner, CBaseStreamInput& in, int mode,
                                                     CGdListenerLoadSaveLoad*) {
    uint16_t type = 0;
    in >> type;
    return new TestAbility(owner, type, in, mode);
}

void TestServices::End(CGdEntity& spell) {
    // The cast is unchecked, here and in the queries below, so the argument must really be a
    // TestEntity.
    auto& s = static_cast<TestEntity&>(spell);
    log.push_back("end " + std::to_string(s.GetID()));
    // Clearing endRemovesLink lets a test have a spell end while its link stays on the target.
    if (!s.endRemovesLink) return;
    if (CGdEntity* target = CGdIdAdministration::GetInstance().GetEntity(s.spellTarget)) {
        target->RemoveSpellLink(s.GetID());
    }
}

bool TestServices::IsActiveLink(const CGdEntity& spell) const {
    return static_cast<const TestEntity&>(spell).active;
}

bool TestServices::IsFlaggedForDeletion(const CGdEntity& spell) const {
    return static_cast<const TestEntity&>(spell).flagged;
}

std::optional<std::pair<uint32_t, uint32_t>> TestServices::GetFigureLinks(const CGdEntity& figure) const {
    return static_cast<const TestEntity&>(figure).figureLinks;
}

std::optional<uint8_t> TestServices::GetHumanPlayerValue(const CGdEntity& player) const {
    return static_cast<const TestEntity&>(player).humanValue;
}

uint32_t TestServices::SpellGetOrderValue(uint32_t spellType) const {
    // An unlisted spell type gets order 0. With orders {{500, 1}}, type 500 gives 1 and type 501
    // gives 0.
    auto it = orders.find(spellType);
    return it == orders.end() ? 0 : it->second;
}

TestGameData::TestGameData() {
    IGdEntityFactory::Set(&entities);
    IGdSpellFactory::Set(&spells);
    IGdAspectFactory::Set(&aspects);
    IGdAbilityFactory::Set(&abilities);
    // One object serves three interfaces, so each slot receives its own base part of it.
    IGdSpellEntities::Set(&services);
    IGdEntityClasses::Set(&services);
    IGdResMain::Set(&services);
}

TestGameData::~TestGameData() {
    // Both singletons go while the factories and services are still installed, so whatever their
    // teardown calls can still reach them.
    CGdIdAdministration::DestroyTheInstance();
    CGdTriggerManager::DestroyTheInstance();
    // The slots point to members of this object, which die right after this body, so none may keep
    // its pointer.
    IGdEntityFactory::Set(nullptr);
    IGdSpellFactory::Set(nullptr);
    IGdAspectFactory::Set(nullptr);
    IGdAbilityFactory::Set(nullptr);
    IGdSpellEntities::Set(nullptr);
    IGdEntityClasses::Set(nullptr);
    IGdResMain::Set(nullptr);
}

FmtCnkChunk Chunk(uint16_t id, uint16_t version, std::string payload) {
    FmtCnkChunk chunk;
    chunk.id = id;
    chunk.version = version;
    chunk.payload = std::move(payload);
    return chunk;
}

size_t EventCount(const CGdTriggerManager& clock) {
    size_t count = 0;
    // Adds up the events of each step: steps holding 2 and 3 events count as 5.
    for (const auto& [step, events] : clock.GetSchedule()) count += events.size();
    return count;
}
