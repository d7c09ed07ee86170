/*
 * Checks the order in which CBaseSingleton::DestroyAll ends the instances, and how single ones are
 * destroyed, made again or held aside. The test classes note a letter in g_Destroyed from their
 * destructors, so that vector shows the order. The registry outlives a single test, so the fixture
 * empties it before and after.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BaseSingleton.h"

namespace {
std::vector<std::string> g_Destroyed;

// The letter makes each instantiation a type of its own, with its own instance, and is also what
// its destructor notes.
template <char Name>
class CTestSingleton : public TBaseSingleton<CTestSingleton<Name>> {
public:
    ~CTestSingleton() override { g_Destroyed.push_back(std::string(1, Name)); }
};
using A = CTestSingleton<'A'>;
using B = CTestSingleton<'B'>;
using C = CTestSingleton<'C'>;

// Creates a fresh A while being destroyed, as a service that logs on its way out would.
class CRecreator : public TBaseSingleton<CRecreator> {
public:
    ~CRecreator() override {
        g_Destroyed.push_back("R");
        A::GetInstance();
    }
};

class BaseSingletonTest : public testing::Test {
protected:
    void SetUp() override {
        // Must come before the clear, as the destructors of leftover instances still add their
        // letters.
        CBaseSingleton::DestroyAll();
        g_Destroyed.clear();
    }
    void TearDown() override { CBaseSingleton::DestroyAll(); }
};
}  // namespace

TEST_F(BaseSingletonTest, DestroyAllIsNewestFirst) {
    A::GetInstance();
    B::GetInstance();
    C::GetInstance();
    EXPECT_EQ(&A::GetInstance(), A::GetInstancePointer());
    CBaseSingleton::DestroyAll();
    EXPECT_EQ(g_Destroyed, (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_FALSE(A::HasInstance());
    EXPECT_FALSE(B::HasInstance());
    EXPECT_FALSE(C::HasInstance());
}

TEST_F(BaseSingletonTest, ExplicitDestroyThenRecreateRegistersAtTheEnd) {
    A::GetInstance();
    B::GetInstance();
    C::GetInstance();
    B::GetInstance().DestroyInstance();
    EXPECT_EQ(CBaseSingleton::GetRegistry().size(), 2u);
    B::GetInstance();
    // Drops the "B" noted by the explicit destruction. The registry now holds A, C, B, which
    // DestroyAll takes from the back.
    g_Destroyed.clear();
    CBaseSingleton::DestroyAll();
    EXPECT_EQ(g_Destroyed, (std::vector<std::string>{"B", "C", "A"}));
}

TEST_F(BaseSingletonTest, SingletonCreatedDuringTeardownIsDestroyedNext) {
    A::GetInstance();
    B::GetInstance();
    A::DestroyTheInstance();
    CRecreator::GetInstance();
    // Registry: B, R. R's destructor creates a new A, which goes before B.
    CBaseSingleton::DestroyAll();
    // The first "A" comes from the explicit DestroyTheInstance, the second from the instance made
    // while R was being destroyed.
    EXPECT_EQ(g_Destroyed, (std::vector<std::string>{"A", "R", "A", "B"}));
}

TEST_F(BaseSingletonTest, DestroyAllWithNothingDoesNothing) {
    CBaseSingleton::DestroyAll();
    CBaseSingleton::DestroyAll();
    EXPECT_TRUE(g_Destroyed.empty());
}

TEST_F(BaseSingletonTest, AnInstanceHeldAsideComesBackAndIsDestroyedWithTheRest) {
    A& first = A::GetInstance();
    // Exchange hands back the instance in use and puts the argument in its place without
    // destroying either. With null in place, the next GetInstance makes a second object.
    EXPECT_EQ(A::Exchange(nullptr), &first);
    EXPECT_FALSE(A::HasInstance());
    A& second = A::GetInstance();
    EXPECT_NE(&second, &first);
    EXPECT_EQ(A::Exchange(&first), &second);
    EXPECT_EQ(&A::GetInstance(), &first);
    // Both stay registered: DestroyAll ends the one in use and the one held aside.
    CBaseSingleton::DestroyAll();
    EXPECT_EQ(g_Destroyed, (std::vector<std::string>{"A", "A"}));
    EXPECT_FALSE(A::HasInstance());
}
