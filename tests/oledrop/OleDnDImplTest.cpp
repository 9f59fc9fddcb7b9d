// The drop-target COM object: counting, interfaces, what each IDropTarget method keeps, passes
// and gives back, and that a handler's exception stops at the COM boundary.
#include "oledrop/OleDnDImpl.h"

#include "TestDataObject.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// Collects the text of each exception that reaches ComExceptionHandler, in arrival order; a thrown
// non-std value arrives as "unknown exception".
std::vector<std::string> Reported;
void RecordException(const std::exception &e) {
    Reported.push_back(e.what());
}

class Impl : public ::testing::Test {
protected:
    void SetUp() override {
        Reported.clear();
        // Installed for each test and cleared in TearDown, so no other test writes into Reported.
        ComExceptionHandler = RecordException;
        // RefCount is 1 right after this, so the broker's only reference is the one the ComPtr
        // holds.
        Broker = ComPtr<IDropTargetBroker>(new TDropTargetImpl);
    }
    void TearDown() override { ComExceptionHandler = nullptr; }

    ComPtr<IDropTargetBroker> Broker;
    // A data object offering CF_HDROP with one file; its own count starts at 1, which later checks
    // compare against.
    TTestDataObject Data{{CF_HDROP}, {"/a"}};
};

TEST_F(Impl, CountsReferencesAndAnswersItsInterfaces) {
    EXPECT_EQ(RefCount(Broker.Get()), 1u);
    struct Case {
        const IID *iid;
        bool answered;
    } cases[] = {{&IID_IUnknown, true}, {&IID_IDropTarget, true}, {&IID_IDataObject, false}};
    for (const Case &c : cases) {
        // A non-null starting value, so the refused case proves QueryInterface sets the out
        // pointer to null.
        void *p = reinterpret_cast<void *>(1);
        HRESULT hr = Broker->QueryInterface(*c.iid, &p);
        EXPECT_EQ(hr, c.answered ? S_OK : E_NOINTERFACE);
        if (c.answered) {
            // The broker's own interface, whose first methods are IDropTarget's.
            EXPECT_EQ(p, static_cast<void *>(Broker.Get()));
            // A successful QueryInterface adds one reference, given back through the returned
            // pointer just below.
            EXPECT_EQ(RefCount(Broker.Get()), 2u);
            static_cast<IDropTarget *>(p)->Release();
        } else {
            EXPECT_EQ(p, nullptr);
        }
        EXPECT_EQ(RefCount(Broker.Get()), 1u);
    }
}

TEST_F(Impl, FreesItselfWithItsLastReference) {
    DWORD effect = DROPEFFECT_COPY;
    Broker->DragEnter(&Data, 0, POINTL{1, 2}, &effect);
    EXPECT_EQ(Data.References(), 2u);
    // Releasing the last reference deletes the broker, and it releases the data that DragEnter
    // kept: the count drops from 2 to 1.
    Broker = nullptr; // the object goes, and with it its reference to the data
    EXPECT_EQ(Data.References(), 1u);
}

TEST_F(Impl, DragEnterKeepsTheDataAndPassesItsArguments) {
    DWORD seenKeys = 0;
    TPoint seenPoint;
    IDataObject *seenData = nullptr;
    // The handler gets effect and result by reference; what it writes becomes *effect and
    // DragEnter's return value.
    Broker->GetEvents()->OnDragEnter = [&](IDataObject *data, DWORD keys, TPoint pt, DWORD &effect,
                                           HRESULT &result) {
        seenData = data;
        seenKeys = keys;
        seenPoint = pt;
        EXPECT_EQ(effect, 7u);
        EXPECT_EQ(result, S_OK);
        effect = DROPEFFECT_LINK;
        result = S_FALSE;
    };
    DWORD effect = 7;
    EXPECT_EQ(Broker->DragEnter(&Data, MK_SHIFT | MK_LBUTTON, POINTL{30, -4}, &effect), S_FALSE);
    EXPECT_EQ(effect, DROPEFFECT_LINK);
    EXPECT_EQ(seenData, &Data);
    EXPECT_EQ(seenKeys, MK_SHIFT | MK_LBUTTON);
    EXPECT_EQ(seenPoint, (TPoint{30, -4}));
    // The last effect is the one offered on entry (7), not the handler's answer.
    EXPECT_EQ(Broker->GetLastEffect(), 7u);

    // GetDataObject hands out an added reference: 3 counts this test's own, the broker's and this
    // one, so it is released below.
    IDataObject *held = Broker->GetDataObject();
    EXPECT_EQ(held, &Data);
    EXPECT_EQ(Data.References(), 3u);
    held->Release();
}

TEST_F(Impl, DragOverRecordsTheIncomingEffect) {
    int calls = 0;
    Broker->GetEvents()->OnDragOver = [&](DWORD keys, TPoint, DWORD &effect, HRESULT &) {
        ++calls;
        EXPECT_EQ(keys, MK_CONTROL);
        effect = DROPEFFECT_MOVE;
    };
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    EXPECT_EQ(Broker->DragOver(MK_CONTROL, POINTL{0, 0}, &effect), S_OK);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(effect, DROPEFFECT_MOVE);
    // What is recorded is the incoming COPY|MOVE, not the MOVE the handler gives back.
    EXPECT_EQ(Broker->GetLastEffect(), DROPEFFECT_COPY | DROPEFFECT_MOVE);
}

TEST_F(Impl, DragLeaveLetsGoOfTheData) {
    DWORD effect = DROPEFFECT_COPY;
    Broker->DragEnter(&Data, 0, POINTL{}, &effect);
    bool called = false;
    Broker->GetEvents()->OnDragLeave = [&](HRESULT &) {
        called = true;
        // The data is still there while the handler runs.
        EXPECT_EQ(Data.References(), 2u);
    };
    EXPECT_EQ(Broker->DragLeave(), S_OK);
    EXPECT_TRUE(called);
    EXPECT_EQ(Data.References(), 1u);
    // After a leave the last effect is reset to NONE and no data is held.
    EXPECT_EQ(Broker->GetLastEffect(), DROPEFFECT_NONE);
    EXPECT_EQ(Broker->GetDataObject(), nullptr);
}

TEST_F(Impl, DropStartsFromNoEffectAndLetsGoOfTheData) {
    TTestDataObject other({CF_HDROP});
    DWORD effect = DROPEFFECT_COPY;
    Broker->DragEnter(&Data, 0, POINTL{}, &effect);
    Broker->GetEvents()->OnDrop = [&](IDataObject *data, DWORD, TPoint, DWORD &effect, HRESULT &) {
        EXPECT_EQ(data, &other);
        // The effect passed to OnDrop starts at NONE whatever the caller offered (COPY here), and
        // the last effect reads NONE too.
        EXPECT_EQ(effect, DROPEFFECT_NONE);
        EXPECT_EQ(Broker->GetLastEffect(), DROPEFFECT_NONE);
        // The data held during the drop is the one passed to Drop, not the one from DragEnter;
        // Adopt takes GetDataObject's added reference so it is released when the lambda ends.
        ComPtr<IDataObject> held = ComPtr<IDataObject>::Adopt(Broker->GetDataObject());
        EXPECT_EQ(held.Get(), &other);
    };
    effect = DROPEFFECT_COPY;
    EXPECT_EQ(Broker->Drop(&other, 0, POINTL{}, &effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    EXPECT_EQ(other.References(), 1u);
    // After the drop neither data object has a reference held for it by the broker.
    EXPECT_EQ(Data.References(), 1u);
}

TEST_F(Impl, HandlerExceptionsStopAtTheComBoundary) {
    TIDropTargetEvents *events = Broker->GetEvents();
    events->OnDragEnter = [](IDataObject *, DWORD, TPoint, DWORD &e, HRESULT &) {
        e = DROPEFFECT_COPY;
        throw std::runtime_error("enter failed");
    };
    events->OnDragOver = [](DWORD, TPoint, DWORD &, HRESULT &) { throw std::logic_error("over"); };
    events->OnDragLeave = [](HRESULT &) { throw 42; };
    events->OnDrop = [](IDataObject *, DWORD, TPoint, DWORD &e, HRESULT &) {
        e = DROPEFFECT_COPY;
        throw std::runtime_error("drop failed");
    };
    DWORD effect = DROPEFFECT_COPY;
    // Each method turns a thrown exception into E_UNEXPECTED and sets *effect to NONE, even though
    // the handler wrote COPY before throwing.
    EXPECT_EQ(Broker->DragEnter(&Data, 0, POINTL{}, &effect), E_UNEXPECTED);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    effect = DROPEFFECT_COPY;
    EXPECT_EQ(Broker->DragOver(0, POINTL{}, &effect), E_UNEXPECTED);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    EXPECT_EQ(Broker->DragLeave(), E_UNEXPECTED);
    // DragLeave still releases the data kept by DragEnter when its handler throws.
    EXPECT_EQ(Data.References(), 1u);
    effect = DROPEFFECT_COPY;
    EXPECT_EQ(Broker->Drop(&Data, 0, POINTL{}, &effect), E_UNEXPECTED);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    EXPECT_EQ(Data.References(), 1u);
    // One report per call, in call order; the thrown int shows up as "unknown exception".
    EXPECT_EQ(Reported, (std::vector<std::string>{"enter failed", "over", "unknown exception",
                                                  "drop failed"}));
}

} // namespace
