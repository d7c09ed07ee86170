/*
 * Checks the visual node that stands for a projectile entity in the scene. Shoot adds an entity to
 * the world, which gives it a node, and NodeOf looks that node up through the visual manager. The
 * tests then move the entity, set the shared clock and update the node with FrameAt, and compare
 * what it shows with values worked out by hand. The entity changes in whole steps while the node
 * is drawn between them, so the order of move, clock and update decides each result. The last test
 * builds a second node on the same entity to watch its registrations.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "DrwMeshNode.h"
#include "FmtDrsFile.h"
#include "GdProjectileBase.h"
#include "SceDAQ.h"
#include "VisProjectile.h"
#include "VisRegistrationKit.h"
#include "VisRootTestKit.h"

namespace {

// A projectile that stands still, with the spell answers a test sets.
class VisTestProjectile : public CGdProjectileBase {
public:
    VisTestProjectile(uint32_t kind, uint32_t source)
        : CGdProjectileBase(kind, source, 0, CGdTarget(), 10.0f) {}
    bool IsSpellProjectile() const override { return spell; }
    std::string GetVisualName() const override { return visual; }
    bool spell = false;
    std::string visual;

protected:
    // Left empty so that position and heading change only where a test sets them.
    void Move() override {}
};

class VisProjectileTest : public VisRootTest {
protected:
    void SetUp() override {
        VisRootTest::SetUp();
        FmtMeshFile mesh;
        mesh.box = {-0.1f, -0.1f, -1, 0.1f, 0.1f, 1};
        // The mesh that the visual name "rock" resolves to; it has to be on disk before a test
        // shoots a projectile with that name.
        Write("rock.drs", FmtWriteCnkTree({{"CDspMeshFile", FmtMeshFileBlob(mesh), 0, {}}}));
    }
    // A projectile of the kind at the position and heading, given to the world with its spell answers.
    static VisTestProjectile* Shoot(uint32_t kind, const CMatVector3& at, float heading, bool spell = false,
                                    const std::string& visual = {}) {
        // Everything is set before AddEntity, because the node is made there and takes its visual,
        // heading and position from the entity at that moment. The caller gets a plain pointer.
        auto* projectile = new VisTestProjectile(kind, 0);
        projectile->spell = spell;
        projectile->visual = visual;
        projectile->SetAngle(heading, true);
        projectile->SetPosition(at);
        CGdIdAdministration::GetInstance().AddEntity(projectile);
        return projectile;
    }
    static CVisProjectile* NodeOf(const CGdEntity* entity) {
        // A node of another type comes out as null, so the tests assert the result before they use
        // it.
        return dynamic_cast<CVisProjectile*>(CVisManager::FindEntityNode(entity));
    }
    // The next frame at `steps` game steps (10 per second) into step 0.
    void FrameAt(CVisProjectile& node, double steps) {
        // The clock goes first, since the node reads it in Update. With steps 0.5 the time is 0.05
        // s and the game step floor(0.5) = 0, which leaves a step fraction of 0.5.
        Tick(steps / 10.0, static_cast<uint32_t>(std::floor(steps)));
        node.Update(*view);
    }
    static void Move(VisTestProjectile& projectile, const CMatVector3& to, float heading,
                     float pitch = 0.0f) {
        projectile.SetAngle(heading, true);
        projectile.SetPitch(pitch, true);
        projectile.SetPosition(to);
    }
};

}  // namespace

TEST_F(VisProjectileTest, TheProjectileShowsItsSpellsVisualOrTheTrailOfItsKind) {
    MakeRoot();
    const struct {
        uint32_t kind;
        bool spell;
        const char* visual;
        const char* effect;  // null: the mesh "rock"
    } cases[] = {
        {2, false, "", CVisProjectile::kBoltTrail},
        {1, false, "", CVisProjectile::kArrowTrail},
        {2, true, "Effect_Spark.xml", "Effect_Spark.xml"},
        {1, true, "rock", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.visual);
        // The recorder keeps its list across cases; without the clearing, the count of one read
        // below would fail from the second effect on.
        files.reads.clear();
        VisTestProjectile* projectile = Shoot(c.kind, {10.0f, 1.0f, 10.0f}, 0.0f, c.spell, c.visual);
        CVisProjectile* node = NodeOf(projectile);
        ASSERT_NE(node, nullptr);
        ASSERT_NE(node->GetModel(), nullptr);
        EXPECT_EQ(node->GetModel()->GetParent(), node);
        if (c.effect) {
            ASSERT_EQ(files.reads.size(), 1u);
            EXPECT_EQ(files.reads[0], c.effect);
        } else {
            EXPECT_TRUE(files.reads.empty());
            EXPECT_NE(dynamic_cast<CDrwMeshFileNode*>(node->GetModel()), nullptr);
        }
        // Comparing with the whole mask asks for both bits; a test for non-zero would pass with
        // one of them.
        EXPECT_EQ(node->GetFlags() & 0x18u, 0x18u);
        EXPECT_GE(root->GetScene()->GetDAQ().FindCellIndex(node), 0);
        delete projectile;  // takes the node with it
        EXPECT_TRUE(CVisManager::GetInstance()->GetEntityNodes().empty());
    }
    // A spell without a visual shows nothing rather than the dummy of an empty mesh name.
    EXPECT_EQ(NodeOf(Shoot(1, {10.0f, 1.0f, 10.0f}, 0.0f, true))->GetModel(), nullptr);
}

TEST_F(VisProjectileTest, BetweenStepsTheProjectileStandsByTheStepFractionOnTheShortTurn) {
    MakeRoot();
    // The plain mean of the two is about 3.14, which is 180°; the short way is a turn of about
    // 0.349 upwards through 0.
    const float from = 6.109f, to = 0.1745f;  // 350° and 10°
    VisTestProjectile* projectile = Shoot(1, {10.0f, 0.0f, 10.0f}, from);
    CVisProjectile* node = NodeOf(projectile);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetShownHeading(), from);
    Move(*projectile, {20.0f, 2.0f, 30.0f}, to, 0.3f);
    // Until the next frame the node stands where the projectile was.
    EXPECT_FLOAT_EQ(node->GetLocalTransform().t.x, 10.0f);

    // Half a step: x from 10 to 20 gives 15, y from 0 to 2 gives 1, z from 10 to 30 gives 20.
    FrameAt(*node, 0.5);
    const CMatMatrix43& t = node->GetLocalTransform();
    EXPECT_FLOAT_EQ(t.t.x, 15.0f);
    EXPECT_FLOAT_EQ(t.t.y, 1.0f);
    EXPECT_FLOAT_EQ(t.t.z, 20.0f);
    // Through 0, not through 180°.
    const float shown = std::remainder(node->GetShownHeading(), 6.2831855f);
    // The remainder lies between -π and π, so a shown heading of 6.283 and one of 0 both pass.
    EXPECT_NEAR(shown, 0.0f, 1e-3f);
    EXPECT_NEAR(t.m[0][0], std::cos(shown), 1e-5f);
    // The pitch is not blended like the heading: half-way through the step the full 0.3 is
    // expected (cosine 0.955), not 0.15 (cosine 0.989).
    EXPECT_NEAR(t.m[2][2], std::cos(0.3f) * std::cos(shown), 1e-5f);
    EXPECT_NEAR(t.m[1][1], std::cos(0.3f), 1e-5f);
    EXPECT_NEAR(t.m[1][2], -std::sin(0.3f), 1e-5f);

    // A new position within the frame: the node goes to the previous position and stays there this frame.
    Move(*projectile, {30.0f, 2.0f, 50.0f}, to);
    node->Update(*view);
    EXPECT_FLOAT_EQ(node->GetLocalTransform().t.x, 20.0f);
    // Three quarters of the way from 20 to 30 is 27.5.
    FrameAt(*node, 0.75);
    EXPECT_FLOAT_EQ(node->GetLocalTransform().t.x, 27.5f);
}

TEST_F(VisProjectileTest, AnyTurnTakesTheShorterWay) {
    MakeRoot();
    const float pi = 3.1415927f;
    // Each halfway value lies on the shorter arc. From 3 to -3 that arc is about 0.28 long and
    // crosses π, whereas the plain mean would be 0.
    const struct {
        float from, to, halfway;
    } cases[] = {{0.1745f, 6.109f, 0.0f}, {-0.5f, 0.5f, 0.0f}, {3.0f, -3.0f, pi}, {1.0f, 2.0f, 1.5f}};
    float step = 0.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " → " << c.to);
        VisTestProjectile* projectile = Shoot(1, {10.0f, 0.0f, 10.0f}, c.from);
        CVisProjectile* node = NodeOf(projectile);
        ASSERT_NE(node, nullptr);
        Move(*projectile, {12.0f, 0.0f, 10.0f}, c.to);
        step += 1.0f;
        FrameAt(*node, step - 0.5f);  // the clock never runs back: each case half a step further on
        // Compared modulo a full turn, so that -π is as good as π for the third case.
        const float d = std::remainder(node->GetShownHeading() - c.halfway, 2.0f * pi);
        EXPECT_NEAR(d, 0.0f, 1e-3f) << node->GetShownHeading();
    }
}

TEST_F(VisProjectileTest, AProjectileVisualTakesBackEveryRegistrationWhenALaterStepFails) {
    CVisMain& vis = MakeRoot();
    VisTestProjectile* rock = Shoot(1, CMatVector3(40.0f, 5.0f, 40.0f), 0.0f, true, "rock");
    // The rock already has its own node from Shoot, so the lists compared hold entries before the
    // first attempt. The lambda builds one more node for it and destroys it at once.
    TestExpectEveryRegistrationTakenBack(
        [&] { std::unique_ptr<CVisProjectile> node(new CVisProjectile(vis.GetScene(), rock)); },
        VisEntityAndTree(*rock, vis.GetScene()->GetDAQ()),
        2);
}
