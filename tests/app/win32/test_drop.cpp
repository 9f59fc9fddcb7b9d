// Files dragged onto the window on Windows, through the system's own drag loop (DoDragDrop):
// a data object of the tests offers CF_HDROP as a file manager does, and a drop source of the
// tests moves the cursor along a path and lets go at its end, so ole32 finds the target from the
// window under the cursor exactly as for a drag from another program.
#include "AppHarness.h"

#include "forms/win32/Win32Native.h"
#include "oledrop/com/ComObject.h"
#include "rtl/win32/CodePageText.h"

#include <ole2.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A drag source's data: the names as CF_HDROP on global memory, in UTF-16 (as the system's file
// manager gives them) or in the ANSI code page; or only text.
class TFilesDataObject final
    : public TComObject<IDataObject, TComLifetime::Owned, IID_IDataObject> {
public:
    enum TKind { WideNames, AnsiNames, TextOnly };
    // The maker's reference is TData's.
    TFilesDataObject(std::vector<std::wstring> names, TKind kind)
        : TComObject(1), FNames(std::move(names)), FKind(kind) {}

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC *format, STGMEDIUM *medium) override {
        const HRESULT offered = QueryGetData(format);
        if (offered != S_OK)
            return offered;
        medium->tymed = TYMED_HGLOBAL;
        medium->pUnkForRelease = nullptr;
        medium->hGlobal = format->cfFormat == CF_HDROP ? DropBlock() : TextBlock();
        ++GetDataCalls;
        return medium->hGlobal ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC *, STGMEDIUM *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC *format) override {
        if (!format)
            return E_INVALIDARG;
        const CLIPFORMAT offered = FKind == TextOnly ? CF_TEXT : CF_HDROP;
        if (format->cfFormat != offered)
            return DV_E_FORMATETC;
        if (!(format->tymed & TYMED_HGLOBAL))
            return DV_E_TYMED;
        if (format->dwAspect != DVASPECT_CONTENT)
            return DV_E_DVASPECT;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC *, FORMATETC *out) override {
        if (out)
            out->ptd = nullptr;
        return DATA_S_SAMEFORMATETC;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC *, STGMEDIUM *, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC **out) override {
        if (direction != DATADIR_GET)
            return E_NOTIMPL;
        FORMATETC format{static_cast<CLIPFORMAT>(FKind == TextOnly ? CF_TEXT : CF_HDROP), nullptr,
                         DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        return ::SHCreateStdEnumFmtEtc(1, &format, out);
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC *, DWORD, IAdviseSink *, DWORD *) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA **) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }

    int GetDataCalls = 0;

private:
    ~TFilesDataObject() = default;

    HGLOBAL DropBlock() const {
        // DROPFILES, then each name with its terminating zero, then one more zero.
        std::string names;
        for (const std::wstring &n : FNames) {
            if (FKind == WideNames)
                names.append(reinterpret_cast<const char *>(n.c_str()), (n.size() + 1) * 2);
            else
                names += w32::AnsiFromWide(n) + '\0';
        }
        names.append(FKind == WideNames ? 2 : 1, '\0');
        const HGLOBAL block = ::GlobalAlloc(GHND, sizeof(DROPFILES) + names.size());
        auto *header = static_cast<DROPFILES *>(::GlobalLock(block));
        header->pFiles = sizeof(DROPFILES);
        header->fWide = FKind == WideNames;
        std::memcpy(reinterpret_cast<char *>(header) + sizeof(DROPFILES), names.data(),
                    names.size());
        ::GlobalUnlock(block);
        return block;
    }
    HGLOBAL TextBlock() const {
        const HGLOBAL block = ::GlobalAlloc(GHND, 6);
        std::memcpy(::GlobalLock(block), "text", 5);
        ::GlobalUnlock(block);
        return block;
    }

    std::vector<std::wstring> FNames;
    TKind FKind;
};

// The hand that drags: it moves the cursor to each point in turn (one look of the drag loop at
// each) and lets go over the last one; what the target there answered is kept.
class TScriptedSource final
    : public TComObject<IDropSource, TComLifetime::Borrowed, IID_IDropSource> {
public:
    // Lives on the test's stack.
    explicit TScriptedSource(std::vector<POINT> path) : TComObject(1), FPath(std::move(path)) {}

    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD) override {
        if (escape)
            return DRAGDROP_S_CANCEL;
        // Each point is looked at twice by the loop before the hand moves on.
        if (FStep < FPath.size() * 2) {
            if (FStep % 2 == 0)
                ::SetCursorPos(FPath[FStep / 2].x, FPath[FStep / 2].y);
            ++FStep;
            return S_OK;
        }
        return Cancel ? DRAGDROP_S_CANCEL : DRAGDROP_S_DROP;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) override {
        Feedback.push_back(effect);
        return DRAGDROP_S_USEDEFAULTCURSORS;
    }

    bool Cancel = false;
    // The effect the target under the cursor answered, at each look.
    std::vector<DWORD> Feedback;

private:
    std::vector<POINT> FPath;
    std::size_t FStep = 0;
};

// The middle of a control's window, in screen coordinates.
POINT CenterOf(HWND hwnd) {
    RECT r{};
    ::GetWindowRect(hwnd, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

struct TDrag {
    HRESULT Result = E_FAIL;
    DWORD Effect = 0xFFFF;
    std::vector<DWORD> Feedback;
};

// Drags `data` from a point outside the window over the points given, and drops it over the
// last one (or cancels there).
TDrag Drag(IDataObject *data, std::vector<POINT> path, bool cancel = false,
           DWORD allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE) {
    path.insert(path.begin(), POINT{1200, 1000});
    TScriptedSource source(std::move(path));
    source.Cancel = cancel;
    TDrag drag;
    drag.Result = ::DoDragDrop(data, &source, allowed, &drag.Effect);
    drag.Feedback = source.Feedback;
    user::ProcessEvents();
    return drag;
}

// A data object for these names, owned by the caller's holder.
struct TData {
    explicit TData(std::vector<std::wstring> names,
                   TFilesDataObject::TKind kind = TFilesDataObject::WideNames)
        : Object(new TFilesDataObject(std::move(names), kind)) {}
    ~TData() { Object->Release(); }
    TFilesDataObject *Object;
};

std::wstring Wide(const fs::path &p) {
    return p.wstring();
}

AnsiString Ansi(const fs::path &p) {
    return w32::AnsiFromWide(p.wstring());
}

} // namespace

TEST_F(AppTest, FilesDroppedOnTheCommandBoxAreAppendedAsQuotedPaths) {
    const fs::path one = startDir / L"two words.txt", two = startDir / L"日本語 の名前.txt";
    WriteFile(one, "1");
    WriteFile(two, "2");
    StartWindow();
    frmMain->cmbCmd->SetText("type");
    const HWND edit = frmMain->cmbCmd->Native()->keyTarget;
    TData data({Wide(one), Wide(two)});
    const TDrag drag = Drag(data.Object, {CenterOf(edit)});
    EXPECT_EQ(drag.Result, DRAGDROP_S_DROP);
    // Over the box the target offers a copy; at the drop it reports no effect, so the source
    // never takes it for a move and the files stay where they are.
    ASSERT_FALSE(drag.Feedback.empty());
    EXPECT_EQ(drag.Feedback.back() & (DROPEFFECT_COPY | DROPEFFECT_MOVE), DROPEFFECT_COPY);
    EXPECT_EQ(drag.Effect, DROPEFFECT_NONE);
    const AnsiString once = "type \"" + Ansi(one) + "\" \"" + Ansi(two) + "\"";
    EXPECT_EQ(frmMain->cmbCmd->Text(), once);
    // A second drop, over the list button this time, appends; nothing ran.
    const HWND combo = frmMain->cmbCmd->Handle();
    RECT r{};
    ::GetWindowRect(combo, &r);
    TData again({Wide(one)}, TFilesDataObject::AnsiNames);
    Drag(again.Object, {POINT{r.right - 6, r.top + 8}});
    EXPECT_EQ(frmMain->cmbCmd->Text(), once + " \"" + Ansi(one) + "\"");
    EXPECT_TRUE(History().empty());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(AppTest, ALongDroppedPathArrivesWhole) {
    // Over 254 bytes, made of letters whose second byte in code page 932 is "\" (表, ソ): a name
    // cut at 254 bytes would name another file, or end in half a character.
    std::wstring folderName;
    while (w32::AnsiLength(Wide(startDir) + L"\\" + folderName) < 300)
        folderName += L"表ソ";
    const fs::path folder = startDir / folderName;
    fs::create_directory(folder);
    const fs::path file = folder / L"x.txt";
    WriteFile(file, "x");
    ASSERT_GT(Ansi(file).size(), 254u);
    StartWindow();
    TData data({Wide(file)});
    Drag(data.Object, {CenterOf(frmMain->cmbCmd->Native()->keyTarget)});
    EXPECT_EQ(frmMain->cmbCmd->Text(), " \"" + Ansi(file) + "\"");
}

TEST_F(AppTest, ANameCmdWouldChangeIsRefusedWithOneErrorBox) {
    // cmd.exe expands %NAME% even between quotation marks.
    const fs::path odd = startDir / L"100%PATH%.txt", plain = startDir / L"plain.txt";
    WriteFile(odd, "x");
    WriteFile(plain, "y");
    StartWindow();
    frmMain->cmbCmd->SetText("type");
    TData data({Wide(plain), Wide(odd)});
    const TDrag drag = Drag(data.Object, {CenterOf(frmMain->cmbCmd->Native()->keyTarget)});
    // The target's drop failed: the source hears of the failure, and that nothing was taken.
    EXPECT_TRUE(FAILED(drag.Result));
    EXPECT_EQ(drag.Effect, DROPEFFECT_NONE);
    // The error is shown once the drag is over, and the line is as it was.
    ASSERT_TRUE(user::WaitUntil([&] { return !Boxes().empty(); }, 5000));
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_TRUE(Boxes()[0].StopIcon);
    EXPECT_TRUE(Boxes()[0].OnlyOk);
    EXPECT_NE(Boxes()[0].Text.find(Ansi(odd)), std::string::npos) << Boxes()[0].Text;
    EXPECT_EQ(frmMain->cmbCmd->Text(), "type");
}

TEST_F(AppTest, OnlyFilesOverTheCommandBoxAreTaken) {
    const fs::path one = startDir / L"one.txt";
    WriteFile(one, "1");
    StartWindow();
    frmMain->cmbCmd->SetText("type");
    const std::string view = frmMain->MemoConsole->Text();
    struct Case {
        const char *what;
        HWND over;
        TFilesDataObject::TKind kind;
        bool cancel;
    };
    const Case cases[] = {
        {"files over the view", frmMain->MemoConsole->Handle(), TFilesDataObject::WideNames, false},
        {"files over the Run button", frmMain->btnRun->Handle(), TFilesDataObject::WideNames,
         false},
        {"text over the command box", frmMain->cmbCmd->Native()->keyTarget,
         TFilesDataObject::TextOnly, false},
        {"files over the command box, cancelled", frmMain->cmbCmd->Native()->keyTarget,
         TFilesDataObject::WideNames, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TData data({Wide(one)}, c.kind);
        const TDrag drag = Drag(data.Object, {CenterOf(c.over)}, c.cancel);
        EXPECT_EQ(drag.Effect, DROPEFFECT_NONE);
        if (!c.cancel) {
            ASSERT_FALSE(drag.Feedback.empty());
            EXPECT_EQ(drag.Feedback.back() & (DROPEFFECT_COPY | DROPEFFECT_MOVE), 0u);
        }
        EXPECT_EQ(frmMain->cmbCmd->Text(), "type");
        EXPECT_EQ(frmMain->MemoConsole->Text(), view);
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(AppTest, OnlyTheCommandBoxIsRegisteredAsADropTarget) {
    StartWindow();
    // A second registration of a window that has one is refused; the view and the button take
    // one, as they have none of their own (it is revoked at once).
    struct TNoTarget final
        : TComObject<IDropTarget, TComLifetime::Borrowed, IID_IDropTarget> {
        TNoTarget() : TComObject(1) {}
        HRESULT STDMETHODCALLTYPE DragEnter(IDataObject *, DWORD, POINTL, DWORD *) override {
            return E_NOTIMPL;
        }
        HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD *) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE DragLeave() override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE Drop(IDataObject *, DWORD, POINTL, DWORD *) override {
            return E_NOTIMPL;
        }
    } target;
    EXPECT_EQ(::RegisterDragDrop(frmMain->cmbCmd->Handle(), &target), DRAGDROP_E_ALREADYREGISTERED);
    for (TWinControl *other : {static_cast<TWinControl *>(frmMain->MemoConsole),
                               static_cast<TWinControl *>(frmMain->btnRun)}) {
        SCOPED_TRACE(other->Name());
        EXPECT_EQ(::RegisterDragDrop(other->Handle(), &target), S_OK);
        EXPECT_EQ(::RevokeDragDrop(other->Handle()), S_OK);
    }
}

// A dropped name the code page cannot hold exactly would put another file's name on the line
// ("café.txt" as "cafe.txt"); and the box's own text goes back into it with the names, so a
// character of it that the code page cannot hold would come back as the default character. Both
// drops are refused with one error box each, and the line stays as it was.
TEST_F(AppTest, NamesAndLinesTheCodePageCannotHoldRefuseTheDrop) {
    const fs::path cafe = startDir / L"café.txt", plain = startDir / L"cafe.txt";
    WriteFile(cafe, "x");
    WriteFile(plain, "y");
    StartWindow();
    const HWND edit = frmMain->cmbCmd->Native()->keyTarget;
    struct TCase {
        const char *Name;
        std::wstring Line;
        std::vector<std::wstring> Names;
        std::string Message;
    };
    const TCase cases[] = {
        {"a dropped name",
         L"type",
         {Wide(plain), Wide(cafe)},
         "システムのコードページで表せない文字「é」(U+00E9) を含むファイル名はコマンドラインに"
         "追加できません: " +
             AnsiFromWideChecked(Wide(cafe), CP_UTF8).Text},
        {"the line dropped on",
         L"type ☃",
         {Wide(plain)},
         "システムのコードページで表せない文字「☃」(U+2603) を含むコマンドにはファイル名を追加で"
         "きません"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        ClearBoxes();
        ::SetWindowTextW(edit, c.Line.c_str());
        TData data(c.Names);
        const TDrag drag = Drag(data.Object, {CenterOf(edit)});
        EXPECT_TRUE(FAILED(drag.Result));
        EXPECT_EQ(drag.Effect, DROPEFFECT_NONE);
        ASSERT_TRUE(user::WaitUntil([&] { return !Boxes().empty(); }, 5000));
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].Text,
                  AnsiFromWideChecked(WideFromCodePage(c.Message, CP_UTF8)).Text + ".");
        EXPECT_TRUE(Boxes()[0].StopIcon);
        EXPECT_EQ(w32::WindowText(edit), c.Line);
    }
    EXPECT_TRUE(History().empty());
    ASSERT_TRUE(CloseWindow());
    EXPECT_EQ(ReadFile(exeDir / "cmdList.ini"), "");
}
