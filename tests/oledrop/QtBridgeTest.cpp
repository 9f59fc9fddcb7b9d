// The Qt side of the COM stand-in: registration of widgets, and real Qt drag events sent to a
// registered widget becoming IDropTarget calls with CF_HDROP data, key state, screen point and
// effect word, the events accepted or ignored by the effect that comes back.
#include "TestDataObject.h"

#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// Records every call; by default answers as a file target would: copy (or the first effect
// offered) when the data offers CF_HDROP, nothing otherwise.
class TRecordingTarget final
    : public TComObject<IDropTarget, TComLifetime::Borrowed, IID_IDropTarget> {
public:
    // Starts at one reference and is borrowed: the fixture owns it, and TearDown checks the count
    // has come back to 1.
    TRecordingTarget() : TComObject(1) {}

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject *data, DWORD keys, POINTL pt,
                                        DWORD *effect) override {
        Calls.push_back("enter");
        // Keeps a reference so Files() can still read the data during later DragOver calls.
        Data = ComPtr<IDataObject>(data);
        return Record(keys, pt, effect);
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL pt, DWORD *effect) override {
        Calls.push_back("over");
        return Record(keys, pt, effect);
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override {
        Calls.push_back("leave");
        Data = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject *data, DWORD keys, POINTL pt,
                                   DWORD *effect) override {
        Calls.push_back("drop");
        Data = ComPtr<IDataObject>(data);
        HRESULT hr = Record(keys, pt, effect);
        // Only the drop answer can override what Record set, so enter and over use Answer or the
        // default alone.
        if (DropAnswer)
            *effect = DropAnswer(*effect);
        // The data is released at the end of the drop, and the count returns to where it was.
        Data = nullptr;
        return hr;
    }

    // The files the data object offers, read as the program reads them.
    std::vector<std::string> Files() {
        std::vector<std::string> files;
        // CF_HDROP in an HGLOBAL, with index -1 for all of the data.
        FORMATETC f{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM m{};
        if (!Data || Data->GetData(&f, &m) != S_OK)
            return files;
        // The index 0xFFFFFFFF asks DragQueryFileA for the number of files instead of a name.
        const UINT n = DragQueryFileA(m.hGlobal, 0xFFFFFFFFu, nullptr, 0);
        for (UINT i = 0; i < n; ++i) {
            // With no buffer the call gives the name's length without its terminator; the extra
            // byte makes room for it.
            std::string name(DragQueryFileA(m.hGlobal, i, nullptr, 0) + 1, '\0');
            // Cuts the string back to the length copied, dropping the terminator.
            name.resize(DragQueryFileA(m.hGlobal, i, name.data(), name.size()));
            files.push_back(name);
        }
        // Frees the medium that GetData filled in.
        ReleaseStgMedium(&m);
        return files;
    }

    // Method names in call order, used to check the sequence the bridge produces.
    std::vector<std::string> Calls;
    std::vector<std::string> LastFiles;
    bool LastOffersFiles = false;
    DWORD LastKeys = 0;
    POINTL LastPoint{};
    // The effect offered on the call, saved before the answer is written over it.
    DWORD LastOffered = 0;
    // When set, replaces the default answer on enter, over and drop.
    std::function<DWORD(DWORD offered)> Answer;
    std::function<DWORD(DWORD offered)> DropAnswer;
    bool Throw = false;

private:
    HRESULT Record(DWORD keys, POINTL pt, DWORD *effect) {
        // Thrown before anything is recorded, so the Last fields keep the values from the call
        // before.
        if (Throw)
            throw std::runtime_error("target failed");
        FORMATETC f{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        LastOffersFiles = Data && Data->QueryGetData(&f) == S_OK;
        LastFiles = Files();
        LastKeys = keys;
        LastPoint = pt;
        LastOffered = *effect;
        if (Answer)
            *effect = Answer(*effect);
        else if (!LastOffersFiles)
            *effect = DROPEFFECT_NONE;
        else
            *effect = (*effect & DROPEFFECT_COPY) ? DROPEFFECT_COPY : (*effect & 7);
        return S_OK;
    }
    ComPtr<IDataObject> Data;
};

// The same collector as the COM object tests use, filled through ComExceptionHandler.
std::vector<std::string> Reported;
void RecordException(const std::exception &e) {
    Reported.push_back(e.what());
}

class Bridge : public ::testing::Test {
protected:
    void SetUp() override {
        Reported.clear();
        ComExceptionHandler = RecordException;
        Widget = std::make_unique<QWidget>();
        // Places the widget away from the origin so the screen point the target gets differs from
        // the client point.
        Widget->setGeometry(120, 80, 200, 100);
        // Two local files and one remote URL; LocalFiles lists only the local two, so the remote
        // URL must not reach the target.
        Files.setUrls({QUrl::fromLocalFile("/tmp/a b.txt"), QUrl("https://example.com/x"),
                       QUrl::fromLocalFile(QString::fromUtf8("/tmp/日本語.txt"))});
        Text.setText("just text");
    }
    void TearDown() override {
        // Destroying the widget ends its registration, which must give back the reference
        // registration took.
        Widget.reset();
        EXPECT_EQ(Target.References(), 1u);
        ComExceptionHandler = nullptr;
    }
    // Here a widget pointer serves as the window handle.
    HWND Hwnd() { return Widget.get(); }
    void Register() { ASSERT_EQ(RegisterDragDrop(Hwnd(), &Target), S_OK); }

    // Sends one drag event of type E held by the left button, synchronously, and reports whether
    // it was accepted and with what action.
    template <class E>
    bool SendAccepted(QPoint pos, Qt::DropActions actions, const QMimeData *m,
                      Qt::DropAction *action = nullptr,
                      Qt::KeyboardModifiers mods = Qt::NoModifier) {
        E event(pos, actions, m, Qt::LeftButton, mods);
        QApplication::sendEvent(Widget.get(), &event);
        if (action)
            *action = event.dropAction();
        return event.isAccepted();
    }

    std::unique_ptr<QWidget> Widget;
    TRecordingTarget Target;
    QMimeData Files;
    QMimeData Text;
    const std::vector<std::string> LocalFiles{"/tmp/a b.txt", "/tmp/日本語.txt"};
};

TEST_F(Bridge, RegistrationHoldsTheTargetUntilRevoked) {
    EXPECT_FALSE(IsDragDropRegistered(Hwnd()));
    EXPECT_EQ(RevokeDragDrop(Hwnd()), DRAGDROP_E_NOTREGISTERED);
    Register();
    EXPECT_TRUE(IsDragDropRegistered(Hwnd()));
    EXPECT_TRUE(Widget->acceptDrops());
    // Registration adds one reference; a second attempt fails without taking another.
    EXPECT_EQ(Target.References(), 2u);
    EXPECT_EQ(RegisterDragDrop(Hwnd(), &Target), DRAGDROP_E_ALREADYREGISTERED);
    EXPECT_EQ(Target.References(), 2u);
    EXPECT_EQ(RevokeDragDrop(Hwnd()), S_OK);
    EXPECT_FALSE(IsDragDropRegistered(Hwnd()));
    EXPECT_EQ(Target.References(), 1u);
    EXPECT_EQ(RevokeDragDrop(Hwnd()), DRAGDROP_E_NOTREGISTERED);
    EXPECT_EQ(RegisterDragDrop(nullptr, &Target), DRAGDROP_E_INVALIDHWND);
    // A null window and a null target are refused with different errors.
    EXPECT_EQ(RegisterDragDrop(Hwnd(), nullptr), E_INVALIDARG);
}

TEST_F(Bridge, DestroyingTheWidgetEndsTheRegistration) {
    Register();
    QWidget *old = Widget.get();
    Widget.reset();
    EXPECT_EQ(Target.References(), 1u);
    // Destruction alone ends the registration, with no revoke.
    EXPECT_FALSE(IsDragDropRegistered(old));
    Widget = std::make_unique<QWidget>();
}

TEST_F(Bridge, RegistrationNeedsOle) {
    // Ends the run's OLE for this test; it is started again right after so later tests keep it.
    OleUninitialize();
    EXPECT_EQ(RegisterDragDrop(Hwnd(), &Target), CO_E_NOTINITIALIZED);
    OleInitialize(nullptr);
    EXPECT_FALSE(IsDragDropRegistered(Hwnd()));
}

TEST_F(Bridge, DragEnterOverDropReachTheTargetInOrder) {
    Register();
    // A MOVE answer becomes Qt's MoveAction.
    Target.Answer = [](DWORD) { return DROPEFFECT_MOVE; };
    Qt::DropAction action = Qt::IgnoreAction;
    EXPECT_TRUE(SendAccepted<QDragEnterEvent>(QPoint(5, 6), Qt::CopyAction | Qt::MoveAction, &Files,
                                              &action, Qt::ShiftModifier));
    EXPECT_EQ(action, Qt::MoveAction);
    EXPECT_TRUE(Target.LastOffersFiles);
    EXPECT_EQ(Target.LastFiles, LocalFiles);
    // The Shift modifier and the held left button become MK_SHIFT|MK_LBUTTON.
    EXPECT_EQ(Target.LastKeys, MK_SHIFT | MK_LBUTTON);
    // Qt's Copy and Move actions become DROPEFFECT_COPY|DROPEFFECT_MOVE.
    EXPECT_EQ(Target.LastOffered, DROPEFFECT_COPY | DROPEFFECT_MOVE);
    const QPoint screen = Widget->mapToGlobal(QPoint(5, 6));
    EXPECT_EQ(Target.LastPoint.x, screen.x());
    EXPECT_EQ(Target.LastPoint.y, screen.y());
    POINT back{Target.LastPoint.x, Target.LastPoint.y};
    // The target got screen coordinates; mapping them back gives the client point that was sent.
    ASSERT_TRUE(ScreenToClient(Hwnd(), &back));
    EXPECT_EQ(back.x, 5);
    EXPECT_EQ(back.y, 6);

    Target.Answer = nullptr;
    EXPECT_TRUE(SendAccepted<QDragMoveEvent>(QPoint(7, 8), Qt::CopyAction | Qt::LinkAction, &Files,
                                             &action, Qt::ControlModifier | Qt::ShiftModifier));
    // With the default answer and copy offered, the target answers copy.
    EXPECT_EQ(action, Qt::CopyAction);
    EXPECT_EQ(Target.LastKeys, MK_SHIFT | MK_CONTROL | MK_LBUTTON);
    EXPECT_EQ(Target.LastOffered, DROPEFFECT_COPY | DROPEFFECT_LINK);

    // The target reports no effect at the drop: still handled, with no action.
    Target.DropAnswer = [](DWORD) { return DROPEFFECT_NONE; };
    // Sent with no button held, so the key state comes through as 0.
    QDropEvent drop(QPointF(7, 8), Qt::CopyAction, &Files, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Widget.get(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::IgnoreAction);
    EXPECT_EQ(Target.LastFiles, LocalFiles);
    EXPECT_EQ(Target.LastKeys, 0u);
    // A drop after enter and over is not followed by a leave.
    EXPECT_EQ(Target.Calls, (std::vector<std::string>{"enter", "over", "drop"}));
}

TEST_F(Bridge, FileNamesArriveAsTheirBytes) {
    Register();
    QMimeData mime;
    // As a file manager sends names that are not UTF-8 (here Shift_JIS and a stray byte), and a
    // file on another host.
    mime.setUrls({QUrl("file:///tmp/%93%FA%96%7B.txt"), QUrl("file:///tmp/a%FFb%20c"),
                  QUrl("file://localhost/tmp/%E6%97%A5"), QUrl("file://server/share/x%25")});
    EXPECT_TRUE(SendAccepted<QDragEnterEvent>(QPoint(1, 1), Qt::CopyAction, &mime));
    // Percent escapes are decoded to raw bytes and passed on unchanged, not turned into UTF-8; a
    // localhost host is dropped, another host is kept as a leading //, and %25 becomes %.
    EXPECT_EQ(Target.LastFiles,
              (std::vector<std::string>{"/tmp/\x93\xfa\x96\x7b.txt",
                                        "/tmp/a\xff"
                                        "b c",
                                        "/tmp/\xe6\x97\xa5", "//server/share/x%"}));
}

TEST_F(Bridge, DropWithAnEffectIsAcceptedWithIt) {
    Register();
    SendAccepted<QDragEnterEvent>(QPoint(1, 1), Qt::CopyAction | Qt::LinkAction, &Files);
    // Set after the enter, so it only decides the drop.
    Target.DropAnswer = [](DWORD) { return DROPEFFECT_LINK; };
    QDropEvent drop(QPointF(1, 1), Qt::CopyAction | Qt::LinkAction, &Files, Qt::NoButton,
                    Qt::NoModifier);
    QApplication::sendEvent(Widget.get(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::LinkAction);
}

// Each answer is tried on a fresh DragOver; the SCROLL bit alone is no effect, and SCROLL with
// COPY still counts as copy.
TEST_F(Bridge, TheEffectThatComesBackDecidesTheAnswer) {
    Register();
    SendAccepted<QDragEnterEvent>(QPoint(1, 1), Qt::CopyAction, &Files);
    struct Case {
        DWORD answer;
        Qt::DropActions possible;
        bool accepted;
        Qt::DropAction action;
    } cases[] = {
        {DROPEFFECT_NONE, Qt::CopyAction, false, Qt::IgnoreAction},
        {DROPEFFECT_SCROLL, Qt::CopyAction, false, Qt::IgnoreAction},
        {DROPEFFECT_COPY, Qt::CopyAction | Qt::MoveAction, true, Qt::CopyAction},
        {DROPEFFECT_MOVE, Qt::CopyAction | Qt::MoveAction, true, Qt::MoveAction},
        {DROPEFFECT_LINK, Qt::CopyAction | Qt::LinkAction, true, Qt::LinkAction},
        {DROPEFFECT_SCROLL | DROPEFFECT_COPY, Qt::CopyAction, true, Qt::CopyAction},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        Target.Answer = [&](DWORD) { return c.answer; };
        Qt::DropAction action = Qt::IgnoreAction;
        const bool accepted =
            SendAccepted<QDragMoveEvent>(QPoint(2, 2), c.possible, &Files, &action);
        EXPECT_EQ(accepted, c.accepted);
        if (c.accepted) {
            EXPECT_EQ(action, c.action);
        }
    }
    // One enter plus one over per case: even refused moves reach the target, and no leave follows
    // them.
    EXPECT_EQ(Target.Calls.size(), 1 + std::size(cases));
}

TEST_F(Bridge, DataWithoutFilesIsRefused) {
    Register();
    // Text with no URLs offers no CF_HDROP, so the target's default answer is NONE and the enter
    // is refused.
    EXPECT_FALSE(SendAccepted<QDragEnterEvent>(QPoint(3, 3), Qt::CopyAction, &Text));
    EXPECT_FALSE(Target.LastOffersFiles);
    EXPECT_TRUE(Target.LastFiles.empty());
    // Qt sends nothing more to a widget that refused the enter, so the target's drag ends.
    EXPECT_EQ(Target.Calls, (std::vector<std::string>{"enter", "leave"}));

    // Remote URLs only are no files either.
    QMimeData remote;
    remote.setUrls({QUrl("https://example.com/a.txt")});
    // Remote URLs alone give no files, so this enter is refused too.
    EXPECT_FALSE(SendAccepted<QDragEnterEvent>(QPoint(3, 3), Qt::CopyAction, &remote));
}

TEST_F(Bridge, LeaveEndsTheDrag) {
    Register();
    SendAccepted<QDragEnterEvent>(QPoint(3, 3), Qt::CopyAction, &Files);
    QDragLeaveEvent leave;
    QApplication::sendEvent(Widget.get(), &leave);
    // A second leave without a drag is not passed on.
    QDragLeaveEvent again;
    QApplication::sendEvent(Widget.get(), &again);
    // Only the first leave reaches the target; the second comes with no drag in progress.
    EXPECT_EQ(Target.Calls, (std::vector<std::string>{"enter", "leave"}));
}

TEST_F(Bridge, RevokedWidgetGetsNoCalls) {
    Register();
    RevokeDragDrop(Hwnd());
    SendAccepted<QDragEnterEvent>(QPoint(3, 3), Qt::CopyAction, &Files);
    EXPECT_TRUE(Target.Calls.empty());
    // Revoking clears acceptDrops, and the target gets no call for this event.
    EXPECT_FALSE(Widget->acceptDrops());
}

TEST_F(Bridge, AnExceptionStopsAtTheEventFilter) {
    Register();
    Target.Throw = true;
    // The target's exception is reported through ComExceptionHandler and the enter is refused.
    EXPECT_FALSE(SendAccepted<QDragEnterEvent>(QPoint(3, 3), Qt::CopyAction, &Files));
    EXPECT_EQ(Reported, std::vector<std::string>{"target failed"});
    Target.Throw = false;
}

TEST_F(Bridge, ChildrenLeaveTheirDropsToTheRegisteredWidget) {
    QComboBox combo;
    combo.setEditable(true);
    ASSERT_NE(combo.lineEdit(), nullptr);
    ASSERT_TRUE(combo.lineEdit()->acceptDrops());
    ASSERT_EQ(RegisterDragDrop(&combo, &Target), S_OK);
    // Registering the combo turns off drops on its line edit, so drops over the edit go to the
    // registered combo.
    EXPECT_FALSE(combo.lineEdit()->acceptDrops());
    EXPECT_TRUE(combo.acceptDrops());
    RevokeDragDrop(&combo);
}

} // namespace
