// The drop-target core and the file drop target on a real control (a panel with its Qt
// widget), driven through the COM object as OLE drives it and through real Qt drag events.
#include "oledrop/OleDnD.h"

#include "TestDataObject.h"
#include "forms/ExtCtrls.h"
#include "forms/StdCtrls.h"

#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

constexpr CLIPFORMAT CF_OTHER = CF_TEXT;

// Messages of exceptions passed to ComExceptionHandler. SetUp clears them for each test.
std::vector<std::string> Reported;
void RecordException(const std::exception &e) {
    Reported.push_back(e.what());
}

std::vector<std::string> Entries(const TStrings &list) {
    std::vector<std::string> v;
    for (int i = 0; i < list.Count(); ++i)
        v.push_back(list.Get(i));
    return v;
}

// One format item for Build to add: its format name and its drop effects.
struct TItemSetup {
    const char *format;
    TDropEffects effects;
};

// Fixture for a drop target of type TTarget on a panel. Both are owned by Root, so TearDown's
// reset destroys them unless a test has deleted them first.
template <class TTarget> class DropFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Reported.clear();
        // Handler exceptions are routed here, and TearDown unsets the handler so that later tests
        // do not use it.
        ComExceptionHandler = RecordException;
    }
    void TearDown() override {
        Root.reset();
        ComExceptionHandler = nullptr;
    }

    // Builds the panel and the target as a form builds its layout: everything loading, then
    // the after-load calls in creation order.
    void Build(const std::vector<TItemSetup> &items = {}, bool logCoreEvents = true) {
        // While loading, SetControl only hooks the control. Registration waits for Loaded, as the
        // check below confirms.
        Root->SetLoading(true);
        Panel = new TPanel(Root.get());
        Target = new TTarget(Root.get());
        for (const TItemSetup &setup : items) {
            TDFItem *item = Target->FormatItems()->Add();
            item->SetFormatName(setup.format);
            item->SetDropEffects(setup.effects);
            LogItemEvents(item, "item" + std::to_string(item->Index()));
        }
        Target->SetControl(Panel);
        EXPECT_FALSE(IsDragDropRegistered(Panel->Handle()));
        Panel->Loaded();
        Target->Loaded();
        Root->Loaded();
        // When false, the core events keep the handlers the target type installed itself.
        if (!logCoreEvents)
            return;
        Target->OnDragEnter = [this](TObject *s, TDragContext &c) { Log("target enter", s, c); };
        Target->OnDragOver = [this](TObject *s, TDragContext &c) { Log("target over", s, c); };
        Target->OnDrop = [this](TObject *s, TDragContext &c) { Log("target drop", s, c); };
        Target->OnDragLeave = [this](TObject *s, HRESULT &) {
            EXPECT_EQ(s, Target);
            Events.push_back("target leave");
        };
    }

    void LogItemEvents(TDFItem *item, const std::string &name) {
        // item and name are captured by value because the loop's locals are gone by the time a
        // drag runs.
        item->OnDragEnter = [=, this](TObject *s, TDragContext &c) {
            EXPECT_EQ(s, item);
            Log(name + " enter", s, c);
        };
        item->OnDragOver = [=, this](TObject *s, TDragContext &c) { Log(name + " over", s, c); };
        item->OnDrop = [=, this](TObject *s, TDragContext &c) { Log(name + " drop", s, c); };
    }

    // Copies fields of the context instead of keeping it. If SetEffect is set, the handler writes
    // that effect back into the context.
    void Log(const std::string &what, TObject *, TDragContext &c) {
        Events.push_back(what);
        LastData = c.DataObject.Get();
        LastContext.KeyState = c.KeyState;
        LastContext.ClientPoint = c.ClientPoint;
        LastContext.Effect = c.Effect;
        LastContext.Result = c.Result;
        if (SetEffect)
            c.Effect = *SetEffect;
    }

    // These call the broker directly, as OLE would, with a screen point that defaults to (0,0).
    HRESULT Enter(IDataObject *data, DWORD keys, DWORD &effect, POINTL pt = {0, 0}) {
        return Target->Broker()->DragEnter(data, keys, pt, &effect);
    }
    HRESULT Over(DWORD keys, DWORD &effect, POINTL pt = {0, 0}) {
        return Target->Broker()->DragOver(keys, pt, &effect);
    }
    HRESULT Drop(IDataObject *data, DWORD keys, DWORD &effect, POINTL pt = {0, 0}) {
        return Target->Broker()->Drop(data, keys, pt, &effect);
    }

    std::unique_ptr<TComponent> Root = std::make_unique<TComponent>(nullptr);
    TPanel *Panel = nullptr;
    TTarget *Target = nullptr;
    std::vector<std::string> Events;
    // What the last event got (the data object not held: the tests' objects die first).
    TDragContext LastContext;
    IDataObject *LastData = nullptr;
    // When set, every logged handler writes this effect into the context it receives.
    std::optional<DWORD> SetEffect;
};

using Core = DropFixture<TCustomOleDropTarget>;

TEST_F(Core, FirstOfferedItemWinsEvenIfALaterOneFitsTheKeys) {
    // Item 0 offers copy only, and item 1 offers copy and link. 7 allows copy, move and link.
    Build({{"CF_TEXT", {ekCopy}}, {"CF_HDROP", {ekCopy, ekLink}}});
    TTestDataObject data({CF_TEXT, CF_HDROP});
    DWORD effect = 7;
    // Shift+Ctrl asks for link, which only item 1 has, yet item 0 is offered first and gives copy.
    EXPECT_EQ(Enter(&data, MK_SHIFT | MK_CONTROL, effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    EXPECT_EQ(Target->ActiveItem(), Target->FormatItems()->Items(0));
    // Each item's format is asked for once, on global memory.
    EXPECT_EQ(data.QueryGetDataCalls, 1);
    // Leave ends the drag and drops the broker's hold on the data.
    Target->Broker()->DragLeave();
}

// One item, one data object and a row per case. 7 allows copy, move and link. Shift asks for move,
// Shift+Ctrl asks for link, and Ctrl asks for copy. When the asked effect is not common to both
// sides, a common one is taken instead, as in "ctrl alone asks copy", which ends in move.
TEST_F(Core, EffectFollowsKeysWithinWhatBothSidesAllow) {
    struct Case {
        const char *name;
        TDropEffects item;
        DWORD allowed;
        DWORD keys;
        DWORD expected;
    } cases[] = {
        {"only move is common", {ekCopy, ekMove}, DROPEFFECT_MOVE, 0, DROPEFFECT_MOVE},
        {"shift+ctrl gives link", {ekCopy, ekLink}, 7, MK_SHIFT | MK_CONTROL, DROPEFFECT_LINK},
        {"shift with copy only", {ekCopy}, 7, MK_SHIFT, DROPEFFECT_COPY},
        {"nothing common", {ekCopy}, DROPEFFECT_MOVE, 0, DROPEFFECT_NONE},
        {"move item, no key", {ekMove}, 7, 0, DROPEFFECT_MOVE},
        {"copy+move, shift", {ekCopy, ekMove}, 7, MK_SHIFT | MK_LBUTTON, DROPEFFECT_MOVE},
        {"copy+move, no key", {ekCopy, ekMove}, 7, MK_LBUTTON, DROPEFFECT_COPY},
        {"ctrl alone asks copy", {ekMove, ekLink}, 7, MK_CONTROL, DROPEFFECT_MOVE},
        {"empty item", {}, 7, 0, DROPEFFECT_NONE},
        {"none only", {ekNone}, 7, 0, DROPEFFECT_NONE},
        {"scroll bit ignored", {ekCopy}, DROPEFFECT_SCROLL | DROPEFFECT_COPY, 0, DROPEFFECT_COPY},
    };
    Build({{"CF_HDROP", {ekCopy}}});
    TTestDataObject data({CF_HDROP});
    TDFItem *item = Target->FormatItems()->Items(0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        item->SetDropEffects(c.item);
        DWORD effect = c.allowed;
        Enter(&data, c.keys, effect);
        EXPECT_EQ(effect, c.expected);
        // An item becomes active only when an effect was agreed.
        EXPECT_EQ(Target->ActiveItem(), c.expected ? item : nullptr);
        // The same negotiation on every drag-over.
        effect = c.allowed;
        Over(c.keys, effect);
        EXPECT_EQ(effect, c.expected);
        // Leave between rows, so each row starts a fresh drag.
        Target->Broker()->DragLeave();
    }
}

// Item 0 allows only copy against an allowed move, so no item is chosen. The component's events
// still run with effect NONE, and no item event is logged.
TEST_F(Core, NoCommonEffectStillRunsTheComponentsEvents) {
    Build({{"CF_HDROP", {ekCopy}}});
    TTestDataObject data({CF_HDROP});
    DWORD effect = DROPEFFECT_MOVE;
    Enter(&data, 0, effect);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    EXPECT_EQ(Target->ActiveItem(), nullptr);
    EXPECT_EQ(LastContext.Effect, DROPEFFECT_NONE);
    effect = DROPEFFECT_MOVE;
    Over(0, effect);
    effect = DROPEFFECT_MOVE;
    Drop(&data, 0, effect);
    EXPECT_EQ(Events, (std::vector<std::string>{"target enter", "target over", "target drop"}));
}

// In each phase the item's handler runs before the component's. Items have no leave handler, so
// only the target logs a leave.
TEST_F(Core, EventsComeInDragOrderItemBeforeComponent) {
    Build({{"CF_HDROP", {ekCopy}}});
    TTestDataObject data({CF_HDROP});
    DWORD effect = DROPEFFECT_COPY;
    Enter(&data, 0, effect);
    Over(0, effect);
    Target->Broker()->DragLeave();
    EXPECT_EQ(Events, (std::vector<std::string>{"item0 enter", "target enter", "item0 over",
                                                "target over", "target leave"}));
    // ActiveItem stays after the leave.
    EXPECT_EQ(Target->ActiveItem(), Target->FormatItems()->Items(0));
    Events.clear();
    effect = DROPEFFECT_COPY;
    Enter(&data, 0, effect);
    Over(0, effect);
    Drop(&data, 0, effect);
    EXPECT_EQ(Events, (std::vector<std::string>{"item0 enter", "target enter", "item0 over",
                                                "target over", "item0 drop", "target drop"}));
}

// Drop starts the effect at NONE and reports whatever a handler leaves there.
TEST_F(Core, DropReportsNoEffectUnlessAHandlerSetsOne) {
    Build({{"CF_HDROP", {ekCopy}}});
    TTestDataObject data({CF_HDROP});
    DWORD effect = DROPEFFECT_COPY;
    Enter(&data, 0, effect);
    effect = DROPEFFECT_COPY;
    EXPECT_EQ(Drop(&data, 0, effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    EXPECT_EQ(LastContext.Effect, DROPEFFECT_NONE);

    // The handlers now write COPY, and that value is what Drop returns.
    SetEffect = DROPEFFECT_COPY;
    effect = DROPEFFECT_COPY;
    Enter(&data, 0, effect);
    effect = DROPEFFECT_COPY;
    Drop(&data, 0, effect);
    EXPECT_EQ(effect, DROPEFFECT_COPY);
}

TEST_F(Core, DropGoesToTheItemOfTheLastDragOver) {
    // Item 0 allows move and item 1 allows copy, both for the same format.
    Build({{"CF_HDROP", {ekMove}}, {"CF_HDROP", {ekCopy}}});
    TTestDataObject data({CF_HDROP});
    DWORD effect = DROPEFFECT_COPY;
    // Copy is allowed, so item 1 is chosen. The drag-over then allows only move, which moves the
    // choice to item 0.
    Enter(&data, 0, effect);
    EXPECT_EQ(Target->ActiveItem(), Target->FormatItems()->Items(1));
    effect = DROPEFFECT_MOVE;
    Over(0, effect);
    EXPECT_EQ(Target->ActiveItem(), Target->FormatItems()->Items(0));
    Events.clear();
    Drop(&data, 0, effect);
    EXPECT_EQ(Events, (std::vector<std::string>{"item0 drop", "target drop"}));
}

// The enter handler still logs. The over handler is replaced so that it can return its own result.
TEST_F(Core, ContextCarriesDataKeysClientPointAndResult) {
    Build({{"CF_HDROP", {ekCopy}}});
    auto *widget = static_cast<QWidget *>(Panel->Handle());
    TTestDataObject data({CF_HDROP});
    Target->OnDragOver = [this](TObject *, TDragContext &c) {
        LastData = c.DataObject.Get();
        LastContext.ClientPoint = c.ClientPoint;
        LastContext.KeyState = c.KeyState;
        c.Result = S_FALSE;
    };
    DWORD effect = DROPEFFECT_COPY;
    // The point is given in screen coordinates and arrives in the context as client coordinates of
    // the panel's widget.
    const QPoint screen = widget->mapToGlobal(QPoint(11, 13));
    Enter(&data, MK_LBUTTON, effect, POINTL{screen.x(), screen.y()});
    EXPECT_EQ(LastData, &data);
    EXPECT_EQ(LastContext.ClientPoint, (TPoint{11, 13}));
    EXPECT_EQ(LastContext.KeyState, MK_LBUTTON);
    EXPECT_EQ(LastContext.Result, S_OK);
    EXPECT_EQ(LastContext.Effect, DROPEFFECT_COPY);
    // The handler's S_FALSE becomes DragOver's return value, and moving one pixel right gives
    // client x 12.
    EXPECT_EQ(Over(MK_LBUTTON | MK_SHIFT, effect, POINTL{screen.x() + 1, screen.y()}), S_FALSE);
    EXPECT_EQ(LastData, &data);
    EXPECT_EQ(LastContext.ClientPoint, (TPoint{12, 13}));
    EXPECT_EQ(LastContext.KeyState, MK_LBUTTON | MK_SHIFT);
    Target->Broker()->DragLeave();
    // After the leave, the data object is back to its own single reference.
    EXPECT_EQ(data.References(), 1u);
}

TEST_F(Core, ReferenceCountsReturnToTheirStart) {
    Build({{"CF_HDROP", {ekCopy}}});
    IDropTargetBroker *broker = Target->Broker();
    // One reference for the component and one for the registration.
    EXPECT_EQ(RefCount(broker), 2u); // the component's and the registration's
    TTestDataObject data({CF_HDROP}, {"/a"});
    DWORD effect = DROPEFFECT_COPY;
    Enter(&data, 0, effect);
    Over(0, effect);
    Target->Broker()->DragLeave();
    EXPECT_EQ(data.References(), 1u);
    Enter(&data, 0, effect);
    Over(0, effect);
    Drop(&data, 0, effect);
    EXPECT_EQ(data.References(), 1u);
    EXPECT_EQ(RefCount(broker), 2u);
    // Unsetting the control revokes the registration and drops its reference.
    Target->SetControl(nullptr);
    EXPECT_EQ(RefCount(broker), 1u);
}

TEST_F(Core, RegistrationFollowsTheControl) {
    Build({{"CF_HDROP", {ekCopy}}});
    HWND first = Panel->Handle();
    EXPECT_TRUE(IsDragDropRegistered(first));
    // Setting the same control again revokes the registration and registers it again, so it stays
    // registered.
    Target->SetControl(Panel); // revoked and registered again
    EXPECT_TRUE(IsDragDropRegistered(first));
    auto *other = new TPanel(Root.get());
    Target->SetControl(other);
    EXPECT_FALSE(IsDragDropRegistered(first));
    EXPECT_TRUE(IsDragDropRegistered(other->Handle()));
    EXPECT_EQ(Target->Snatcher()->Control(), other);
    // Deleting the target revokes its registration on the control's window.
    delete Target;
    Target = nullptr;
    EXPECT_FALSE(IsDragDropRegistered(other->Handle()));
}

TEST_F(Core, WindowDestructionRevokesAndForgetsTheControl) {
    Build({{"CF_HDROP", {ekCopy}}});
    HWND first = Panel->Handle();
    ASSERT_TRUE(IsDragDropRegistered(first));
    // Destroying the window revokes the registration, releases the broker reference it held, and
    // unhooks the control.
    Panel->DestroyHandle();
    EXPECT_FALSE(IsDragDropRegistered(first));
    EXPECT_EQ(Target->Control(), nullptr);
    EXPECT_EQ(Target->Snatcher()->Control(), nullptr);
    EXPECT_FALSE(Target->Snatcher()->Hooked());
    EXPECT_EQ(RefCount(Target->Broker()), 1u);
    // A new window of the same control is not registered by itself.
    EXPECT_FALSE(IsDragDropRegistered(Panel->Handle()));
}

// Deleting the control makes the target forget it and release the registration's broker reference.
TEST_F(Core, RemovalOfTheControlForgetsIt) {
    Build({{"CF_HDROP", {ekCopy}}});
    delete Panel;
    Panel = nullptr;
    EXPECT_EQ(Target->Control(), nullptr);
    EXPECT_EQ(Target->Snatcher()->Control(), nullptr);
    EXPECT_EQ(RefCount(Target->Broker()), 1u);
}

// Root stays loading for the whole test, so only the target's own Loaded call registers.
TEST_F(Core, WhileLoadingOnlyTheSnatcherHooks) {
    Root->SetLoading(true);
    Panel = new TPanel(Root.get());
    Target = new TCustomOleDropTarget(Root.get());
    Target->SetControl(Panel);
    EXPECT_TRUE(Target->Snatcher()->Hooked());
    EXPECT_FALSE(IsDragDropRegistered(Panel->Handle()));
    Target->Loaded();
    EXPECT_TRUE(IsDragDropRegistered(Panel->Handle()));
}

// In design mode nothing is hooked or registered, and item formats are never resolved (0).
TEST_F(Core, DesignModeNeitherHooksNorRegisters) {
    Root->SetDesigning(true);
    Panel = new TPanel(Root.get());
    Target = new TCustomOleDropTarget(Root.get());
    Target->FormatItems()->Add()->SetFormatName("CF_HDROP");
    Target->SetControl(Panel);
    Target->Loaded();
    EXPECT_FALSE(Target->Snatcher()->Hooked());
    EXPECT_FALSE(IsDragDropRegistered(Panel->Handle()));
    EXPECT_EQ(Target->FormatItems()->Items(0)->ClipFormat(), 0);
}

TEST_F(Core, FormatsAreResolvedOnlyAfterLoading) {
    // FileGroupDescriptor is not a predefined format, so it gets a registered id of 0xC000 or
    // more.
    Build({{"CF_HDROP", {ekCopy}}, {"FileGroupDescriptor", {ekCopy}}});
    TDFItems *items = Target->FormatItems();
    EXPECT_EQ(items->Items(0)->ClipFormat(), CF_HDROP);
    EXPECT_GE(items->Items(1)->ClipFormat(), 0xC000);
    // Changed or added later: the ids stay as they were.
    items->Items(0)->SetFormatName("CF_TEXT");
    EXPECT_EQ(items->Items(0)->ClipFormat(), CF_HDROP);
    TDFItem *late = items->Add();
    late->SetFormatName("CF_TEXT");
    EXPECT_EQ(late->ClipFormat(), 0);
    // Item 0 still holds the CF_HDROP id, and the late item holds 0, so a CF_TEXT drag finds no
    // item.
    TTestDataObject data({CF_TEXT});
    DWORD effect = DROPEFFECT_COPY;
    Enter(&data, 0, effect);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    EXPECT_EQ(Target->ActiveItem(), nullptr);
    Target->Broker()->DragLeave();
}

TEST_F(Core, ItemsNameThemselvesAndSignalChanges) {
    // Built with no items, so only the item added here exists.
    Build();
    TDFItems *items = Target->FormatItems();
    EXPECT_EQ(items->OwnerTarget(), Target);
    std::vector<TDFItem *> changed;
    items->OnItemChanged = [&](TDFItem *item) { changed.push_back(item); };
    TDFItem *item = items->Add();
    // With no format name, an item shows its class name. New items default to copy and tag 0.
    EXPECT_EQ(item->DisplayName(), "TDFItem");
    EXPECT_EQ(item->DropEffects(), TDropEffects{ekCopy});
    EXPECT_EQ(item->Tag(), 0);
    item->SetFormatName("CF_WAVE");
    EXPECT_EQ(item->DisplayName(), "CF_WAVE");
    // Setting the name signals one change for that item.
    EXPECT_EQ(changed, std::vector<TDFItem *>{item});
    item->ResolveFormat();
    // CF_WAVE resolves to the predefined id 12. Resolving an empty name afterwards keeps 12.
    EXPECT_EQ(item->ClipFormat(), 12);
    item->SetFormatName("");
    item->ResolveFormat();
    EXPECT_EQ(item->ClipFormat(), 12);
    EXPECT_EQ(item->DisplayName(), "TDFItem");
}

TEST_F(Core, DeletingTheActiveItemClearsIt) {
    Build({{"CF_HDROP", {ekCopy}}});
    TTestDataObject data({CF_HDROP});
    DWORD effect = DROPEFFECT_COPY;
    Enter(&data, 0, effect);
    ASSERT_NE(Target->ActiveItem(), nullptr);
    // Deleting the active item clears ActiveItem, so it never names a deleted item.
    Target->FormatItems()->Delete(0);
    EXPECT_EQ(Target->ActiveItem(), nullptr);
    EXPECT_EQ(Target->FormatItems()->Count(), 0);
    Target->Broker()->DragLeave();
}

// The throw is caught before reaching OLE: DragEnter returns E_UNEXPECTED with effect NONE, and
// the message goes to the hook.
TEST_F(Core, HandlerExceptionsReachTheHookNotOle) {
    Build({{"CF_HDROP", {ekCopy}}});
    Target->OnDragEnter = [](TObject *, TDragContext &) { throw std::runtime_error("oops"); };
    TTestDataObject data({CF_HDROP});
    DWORD effect = DROPEFFECT_COPY;
    EXPECT_EQ(Enter(&data, 0, effect), E_UNEXPECTED);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    EXPECT_EQ(Reported, std::vector<std::string>{"oops"});
    // The leave still releases the data object after the failed enter.
    Target->Broker()->DragLeave();
    EXPECT_EQ(data.References(), 1u);
}

// ---- File drop target -------------------------------------------------------------------------

class FileTarget : public DropFixture<TFileDropTarget> {
protected:
    // The file target's own events only; the core's stay as the file target set them.
    void BuildFiles() {
        // Build with no items and with the file target's own core handlers left in place.
        Build({}, false);
        Target->OnFileDragEnter = [this](TObject *s, TDragContext &c) {
            EXPECT_EQ(s, Target);
            Events.push_back("file enter");
            LastContext.Effect = c.Effect;
            // Dragging is still false while the file-enter handler runs.
            EXPECT_FALSE(Target->Dragging());
        };
        Target->OnFileDragOver = [this](TObject *, TDragContext &) {
            Events.push_back("file over");
        };
        Target->OnFileDragLeave = [this](TObject *, HRESULT &) { Events.push_back("file leave"); };
        Target->OnFileDrop = [this](TObject *, TDragContext &c) {
            Events.push_back("file drop");
            // DroppedFiles is already filled when the drop handler runs.
            FilesAtDrop = Entries(*Target->DroppedFiles());
            if (SetEffect)
                c.Effect = *SetEffect;
        };
    }
    // The names seen inside the drop handler.
    std::vector<std::string> FilesAtDrop;
};

TEST_F(FileTarget, StartsWithItsDefaults) {
    BuildFiles();
    // The file item defaults to copy only and is the target's single format item.
    EXPECT_EQ(Target->DropEffects().Byte(), 2);
    EXPECT_EQ(Target->FileItem()->FormatName(), "CF_HDROP");
    EXPECT_EQ(Target->FileItem()->ClipFormat(), CF_HDROP);
    EXPECT_EQ(Target->FileItem()->DropEffects(), TDropEffects{ekCopy});
    EXPECT_EQ(Target->FormatItems()->Count(), 1);
    EXPECT_EQ(Target->DroppedFiles()->Count(), 0);
    EXPECT_FALSE(Target->Dragging());
    EXPECT_TRUE(IsDragDropRegistered(Panel->Handle()));
}

TEST_F(FileTarget, CourseOfADragOfFiles) {
    BuildFiles();
    TTestDataObject data({CF_HDROP}, {"/x/one", "/x/two words", "/x/three"});
    // 7 allows copy, move and link. Shift asks for move, but the file item allows only copy, so
    // the result is copy.
    DWORD effect = 7;
    Enter(&data, MK_SHIFT, effect);
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    EXPECT_EQ(LastContext.Effect, DROPEFFECT_COPY);
    EXPECT_TRUE(Target->Dragging());
    effect = 7;
    Over(0, effect);
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    effect = 7;
    EXPECT_EQ(Drop(&data, 0, effect), S_OK);
    // No handler sets an effect, so the drop reports NONE and the drag ends.
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    EXPECT_FALSE(Target->Dragging());
    EXPECT_EQ(FilesAtDrop, (std::vector<std::string>{"/x/one", "/x/two words", "/x/three"}));
    EXPECT_EQ(Entries(*Target->DroppedFiles()), FilesAtDrop);
    EXPECT_EQ(Events, (std::vector<std::string>{"file enter", "file over", "file drop"}));
    // No reference to the data object is kept after the drop.
    EXPECT_EQ(data.References(), 1u);
}

// The second drop's single name replaces the two from the first.
TEST_F(FileTarget, EachDropReplacesTheList) {
    BuildFiles();
    TTestDataObject first({CF_HDROP}, {"/a", "/b"});
    TTestDataObject second({CF_HDROP}, {"/c"});
    for (TTestDataObject *data : {&first, &second}) {
        DWORD effect = DROPEFFECT_COPY;
        Enter(data, 0, effect);
        Drop(data, 0, effect);
    }
    EXPECT_EQ(Entries(*Target->DroppedFiles()), std::vector<std::string>{"/c"});
}

// The text drag finds no item, so its drop reads no files and raises no file event.
TEST_F(FileTarget, DropAfterADragThatChoseNoItemKeepsTheOldList) {
    BuildFiles();
    TTestDataObject files({CF_HDROP}, {"/kept"});
    DWORD effect = DROPEFFECT_COPY;
    Enter(&files, 0, effect);
    Drop(&files, 0, effect);
    Events.clear();
    TTestDataObject text({CF_TEXT});
    effect = DROPEFFECT_COPY;
    Enter(&text, 0, effect);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    Drop(&text, 0, effect);
    EXPECT_EQ(Entries(*Target->DroppedFiles()), std::vector<std::string>{"/kept"});
    EXPECT_TRUE(Events.empty());
}

// A leave raises the file leave only after a file enter. The repeated DragLeave adds nothing.
TEST_F(FileTarget, LeaveIsRaisedOnlyAfterFilesEntered) {
    BuildFiles();
    TTestDataObject text({CF_TEXT});
    DWORD effect = DROPEFFECT_COPY;
    Enter(&text, 0, effect);
    Target->Broker()->DragLeave();
    EXPECT_TRUE(Events.empty());
    TTestDataObject files({CF_HDROP}, {"/a"});
    effect = DROPEFFECT_COPY;
    Enter(&files, 0, effect);
    Target->Broker()->DragLeave();
    Target->Broker()->DragLeave();
    EXPECT_EQ(Events, (std::vector<std::string>{"file enter", "file leave"}));
    EXPECT_FALSE(Target->Dragging());
}

// SetDropEffects is passed on to the file item. Shift asks for move, which copy+move allows.
// Without a key, copy is taken.
TEST_F(FileTarget, DropEffectsDecideWhatIsAccepted) {
    BuildFiles();
    struct Case {
        TDropEffects effects;
        DWORD allowed;
        DWORD keys;
        DWORD expected;
    } cases[] = {
        {{ekMove}, DROPEFFECT_COPY, 0, DROPEFFECT_NONE},
        {{ekMove}, DROPEFFECT_COPY | DROPEFFECT_MOVE, 0, DROPEFFECT_MOVE},
        {{ekCopy, ekMove}, 7, MK_SHIFT, DROPEFFECT_MOVE},
        {{ekCopy, ekMove}, 7, 0, DROPEFFECT_COPY},
        {{}, 7, 0, DROPEFFECT_NONE},
    };
    TTestDataObject files({CF_HDROP}, {"/a"});
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.effects.Byte()));
        Target->SetDropEffects(c.effects);
        EXPECT_EQ(Target->FileItem()->DropEffects(), c.effects);
        DWORD effect = c.allowed;
        Enter(&files, c.keys, effect);
        EXPECT_EQ(effect, c.expected);
        // Dragging is true only when the enter agreed an effect.
        EXPECT_EQ(Target->Dragging(), c.expected != DROPEFFECT_NONE);
        Target->Broker()->DragLeave();
    }
}

// 300 characters pass through the whole drop path uncut.
TEST_F(FileTarget, LongPathArrivesWhole) {
    BuildFiles();
    const std::string path = "/" + std::string(299, 'q');
    TTestDataObject files({CF_HDROP}, {path});
    DWORD effect = DROPEFFECT_COPY;
    Enter(&files, 0, effect);
    Drop(&files, 0, effect);
    EXPECT_EQ(Entries(*Target->DroppedFiles()), std::vector<std::string>{path});
}

// Real Qt events on the panel's widget. Shift with copy and move offered still gives copy, since
// the file item allows only copy.
TEST_F(FileTarget, RealQtDragEventsFillDroppedFiles) {
    BuildFiles();
    auto *widget = static_cast<QWidget *>(Panel->Handle());
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile("/tmp/q one.txt"), QUrl::fromLocalFile("/tmp/q2")});
    QDragEnterEvent enter(QPoint(4, 4), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                          Qt::ShiftModifier);
    QApplication::sendEvent(widget, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    EXPECT_TRUE(Target->Dragging());
    QDropEvent drop(QPointF(4, 4), Qt::CopyAction | Qt::MoveAction, &mime, Qt::NoButton,
                    Qt::NoModifier);
    QApplication::sendEvent(widget, &drop);
    EXPECT_TRUE(drop.isAccepted());
    // The drop is accepted, but no handler set an effect, so the action is Ignore. The URLs arrive
    // as local paths.
    EXPECT_EQ(drop.dropAction(), Qt::IgnoreAction);
    EXPECT_EQ(Entries(*Target->DroppedFiles()),
              (std::vector<std::string>{"/tmp/q one.txt", "/tmp/q2"}));

    QMimeData text;
    text.setText("no files");
    // Text with no URLs is refused and raises no file event.
    QDragEnterEvent refused(QPoint(4, 4), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &refused);
    EXPECT_FALSE(refused.isAccepted());
    EXPECT_EQ(Events, (std::vector<std::string>{"file enter", "file drop"}));
}

} // namespace

namespace {

// The command box: drags over its edit field reach the target registered on the box.
TEST(FileTargetOnComboBox, DragsOverTheEditFieldReachTheBox) {
    // No fixture here: a root on the stack owns both objects, and no exception hook is set.
    TComponent root(nullptr);
    auto *combo = new TComboBox(&root);
    auto *target = new TFileDropTarget(&root);
    target->SetControl(combo);
    target->Loaded();
    auto *box = static_cast<QComboBox *>(combo->Handle());
    ASSERT_NE(box->lineEdit(), nullptr);
    // The edit field does not accept drops itself, yet events sent to it still reach the target on
    // the box.
    EXPECT_FALSE(box->lineEdit()->acceptDrops());
    int entered = 0;
    target->OnFileDragEnter = [&](TObject *, TDragContext &) { ++entered; };

    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile("/tmp/in edit")});
    QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box->lineEdit(), &enter);
    EXPECT_EQ(entered, 1);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &mime, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(box->lineEdit(), &drop);
    EXPECT_EQ(Entries(*target->DroppedFiles()), std::vector<std::string>{"/tmp/in edit"});
    // The edit field's own drop handling never ran.
    EXPECT_TRUE(combo->Text().empty());
}

} // namespace
