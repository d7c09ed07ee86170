/*
 * Checks that the signal hub delivers each emit to the slots connected to that signal, with the
 * argument passed on. Each test takes the hub from the fixture, connects CRecorder objects by
 * SIGNAL and SLOT strings, emits, and reads back the recorded calls. The fixture destroys the
 * registered singletons after each test, so connections do not carry over to the next one.
 */
#include <gtest/gtest.h>

#include <QObject>
#include <memory>
#include <string>
#include <vector>

#include "SignalHandler.h"

namespace {

// Records which slot was called with what.
class CRecorder : public QObject {
    Q_OBJECT
public:
    std::vector<std::string> calls;
    const CGdID* id = nullptr;
    u32 value = 0;
public slots:
    void OnPlain() { calls.push_back("plain"); }
    void OnId(const CGdID* deleted) { calls.push_back("id"); id = deleted; }
    void OnSecure(b32 on) { calls.push_back("secure"); value = u32(on); }
    void OnFilter(u32 filter) { calls.push_back("filter"); value = filter; }
};

class EdSignalHandlerTest : public ::testing::Test {
protected:
    ~EdSignalHandlerTest() override { CBaseSingleton::DestroyAll(); }
    CSignalHandler& hub = CSignalHandler::GetInstance();
};

TEST_F(EdSignalHandlerTest, EachEmitReachesItsOwnSlotOnly) {
    CRecorder deleted, deletedId, secure, filter;
    // The two SigEntityDeleted overloads differ only by the signature in the string. Such strings
    // are matched at run time, hence the assert on each connection.
    ASSERT_TRUE(QObject::connect(&hub, SIGNAL(SigEntityDeleted()), &deleted, SLOT(OnPlain())));
    ASSERT_TRUE(QObject::connect(&hub, SIGNAL(SigEntityDeleted(const CGdID*)), &deletedId, SLOT(OnId(const CGdID*))));
    ASSERT_TRUE(QObject::connect(&hub, SIGNAL(SigSecureZonesChanged(b32)), &secure, SLOT(OnSecure(b32))));
    ASSERT_TRUE(QObject::connect(&hub, SIGNAL(SigRenderFilterChanged(u32)), &filter, SLOT(OnFilter(u32))));

    hub.EmitNewMap();
    hub.EmitEntityDeleted();
    EXPECT_EQ(deleted.calls, std::vector<std::string>{"plain"});
    EXPECT_TRUE(deletedId.calls.empty());

    CGdID ref(1, 2, 3);
    hub.EmitEntityDeletedId(&ref);
    // Still 1: the emit with an id did not also raise the overload without arguments.
    EXPECT_EQ(deleted.calls.size(), 1u);
    EXPECT_EQ(deletedId.calls, std::vector<std::string>{"id"});
    EXPECT_EQ(deletedId.id, &ref);

    hub.EmitSecureZonesChanged(1);
    hub.EmitRenderFilterChanged(0x42);
    EXPECT_EQ(secure.calls.size(), 1u);
    EXPECT_EQ(secure.value, 1u);
    EXPECT_EQ(filter.calls.size(), 1u);
    EXPECT_EQ(filter.value, 0x42u);
}

TEST_F(EdSignalHandlerTest, ArgumentSignalsReachSlotsWithoutArgumentsAndDestroyedReceiversAreDropped) {
    auto receiver = std::make_unique<CRecorder>();
    // Qt lets a slot take fewer arguments than its signal, so the u32 is dropped here.
    QObject::connect(&hub, SIGNAL(SigGrassLayerParamsChanged(u32)), receiver.get(), SLOT(OnPlain()));
    hub.EmitGrassLayerParamsChanged(2);
    EXPECT_EQ(receiver->calls.size(), 1u);
    receiver.reset();
    hub.EmitGrassLayerParamsChanged(2);  // must not reach the freed receiver
}

TEST_F(EdSignalHandlerTest, OneInstanceUntilTheRegistryDestroysIt) {
    EXPECT_EQ(&CSignalHandler::GetInstance(), &hub);
    EXPECT_STREQ(hub.metaObject()->className(), "CSignalHandler");
    // The hub reference dangles from here on. The fixture calls DestroyAll again, on a registry
    // that is already empty.
    CBaseSingleton::DestroyAll();
    EXPECT_FALSE(CSignalHandler::HasInstance());
}

}  // namespace

#include "EdSignalHandlerTest.moc"
