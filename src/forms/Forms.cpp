// The toolkit-independent part of forms and the application object: building, closing, the
// active control, the title rule and the error display's text.
#include "Forms.h"
#include "Menus.h"

#include "rtl/SysUtils.h"

#include <algorithm>
#include <utility>

namespace {
// The program's application object. Constructed before main (it touches no toolkit), so that
// Application is there for the program's entry as it is in the original design.
TApplication GApplication;
} // namespace

TApplication *Application = &GApplication;

TForm *GetParentForm(TControl *control) {
    while (control) {
        if (auto *form = dynamic_cast<TForm *>(control))
            return form;
        control = control->Parent();
    }
    return nullptr;
}

TWindowBounds FitToWorkArea(const TWindowBounds &requested, const TWindowBounds &workArea) {
    TWindowBounds fitted = requested;
    fitted.Width = std::clamp(requested.Width, 0, std::max(workArea.Width, 0));
    fitted.Height = std::clamp(requested.Height, 0, std::max(workArea.Height, 0));
    // In 64 bits: the edges of bounds read from a file may lie beyond the range of int.
    using Wide = long long;
    const Wide left = requested.Left, top = requested.Top;
    const Wide areaLeft = workArea.Left, areaTop = workArea.Top;
    const Wide areaRight = areaLeft + workArea.Width, areaBottom = areaTop + workArea.Height;
    const bool overlaps = left < areaRight && left + fitted.Width > areaLeft && top < areaBottom &&
                          top + fitted.Height > areaTop;
    // A window cut down to the work area's size (a maximized window's bounds, as saved, are the
    // work area with the frame around it) is put inside it in that direction, and so is one
    // wholly outside it.
    if (!overlaps || fitted.Width < requested.Width) {
        fitted.Left = static_cast<int>(std::clamp(left, areaLeft, areaRight - fitted.Width));
    } else {
        // Enough of the title bar across the work area to take hold of it.
        const Wide reach = std::min<Wide>(TitleBarReach, fitted.Width);
        fitted.Left = static_cast<int>(
            std::clamp(left, std::min(areaLeft + reach - fitted.Width, areaRight - reach),
                       std::max(areaLeft, areaRight - reach)));
    }
    if (!overlaps || fitted.Height < requested.Height) {
        fitted.Top = static_cast<int>(std::clamp(top, areaTop, areaBottom - fitted.Height));
    } else {
        // The title bar is the top of the window: never above the work area, and never so low
        // that the bar itself is below it.
        const Wide bar = std::min<Wide>(TitleBarHeight, fitted.Height);
        fitted.Top = static_cast<int>(std::clamp(top, areaTop, std::max(areaTop, areaBottom - bar)));
    }
    return fitted;
}

// TForm

TForm::TForm(TComponent *AOwner) : TWinControl(AOwner) {
    SetLoading(true);
    FVisible = false;
    FParentFont = false;
}

TForm::~TForm() {
    if (FMenu)
        FMenu->FForm = nullptr;
    FMenu = nullptr;
    FActiveControl = nullptr;
}

void TForm::SetCaption(const AnsiString &caption) {
    FCaption = caption;
    NativeSetCaption();
}

void TForm::SetMenu(TMainMenu *menu) {
    if (FMenu == menu)
        return;
    if (FMenu)
        FMenu->FForm = nullptr;
    if (menu && menu->FForm && menu->FForm != this)
        menu->FForm->SetMenu(nullptr);
    FMenu = menu;
    if (FMenu)
        FMenu->FForm = this;
    NativeSetMenu();
}

void TForm::LoadedTree(TComponent *c) {
    c->Loaded();
    for (int i = 0; i < c->ComponentCount(); ++i)
        LoadedTree(c->Components(i));
}

void TForm::ScaleToDensity(int pixelsPerInch) {
    if (pixelsPerInch <= 0 || pixelsPerInch == DesignPixelsPerInch)
        return;
    // The controls first, against the form's designed size; then the form grows, and what is
    // aligned or anchored in it follows.
    ScaleBy(pixelsPerInch, DesignPixelsPerInch);
    FPixelsPerInch = MulDivRounded(FPixelsPerInch, pixelsPerInch, DesignPixelsPerInch);
    SetBounds(FLeft, FTop, FWidth * pixelsPerInch / DesignPixelsPerInch,
              FHeight * pixelsPerInch / DesignPixelsPerInch);
}

void TForm::ChangeDensity(int pixelsPerInch) {
    if (pixelsPerInch <= 0 || pixelsPerInch == FPixelsPerInch)
        return;
    // Always from the density the layout has now, so that going to another screen and back
    // gives the layout it had (to a pixel of rounding).
    const int from = FPixelsPerInch;
    FPixelsPerInch = pixelsPerInch;
    ScaleBy(pixelsPerInch, from);
}

int TForm::ScaledToDensity(int designPixels) const {
    return MulDivRounded(designPixels, FPixelsPerInch, DesignPixelsPerInch);
}

void TForm::AfterConstruction() {
    ScaleToDensity(ScreenPixelsPerInch());
    for (int i = 0; i < ComponentCount(); ++i)
        LoadedTree(Components(i));
    Loaded();
    if (OnCreate)
        CallGuarded([&] { OnCreate(this); });
}

void TForm::Show() {
    SetVisible(true);
}

bool TForm::CloseQuery() {
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    return canClose;
}

void TForm::Close() {
    if (!CloseQuery())
        return;
    SetVisible(false);
    if (Application && Application->MainForm() == this)
        Application->Terminate();
}

void TForm::FocusEntered(TWinControl *control) {
    if (control == FActiveControl)
        return;
    TWinControl *previous = FActiveControl;
    FActiveControl = control;
    if (previous)
        previous->Perform(CM_EXIT);
    // OnExit may have moved the focus on again.
    if (FActiveControl == control && control)
        control->Perform(CM_ENTER);
}

bool TForm::IsShortCut(WORD Key, TShiftState Shift) {
    if (Key == 0 || Key == VK_SHIFT || Key == VK_CONTROL || Key == VK_MENU)
        return false;
    if (!FMenu || !FMenu->FindShortCut(::ShortCut(Key, Shift)))
        return false;
    CallGuarded([&] { FMenu->IsShortCut(Key, Shift); });
    return true;
}

void TForm::SelectNextControl(TWinControl *CurControl, bool GoForward) {
    std::vector<TWinControl *> all;
    GetTabOrderList(all);
    std::vector<TWinControl *> list;
    for (TWinControl *c : all)
        if (c->CanTabTo())
            list.push_back(c);
    if (list.empty())
        return;
    const auto it = std::find(list.begin(), list.end(), CurControl);
    std::size_t index = 0;
    if (it == list.end())
        index = GoForward ? 0 : list.size() - 1;
    else {
        const std::size_t at = static_cast<std::size_t>(it - list.begin());
        index = GoForward ? (at + 1) % list.size() : (at + list.size() - 1) % list.size();
    }
    TWinControl *next = list[index];
    next->NativeSetFocus(true);
    if (!next->Focused())
        FocusEntered(next);
}

void TForm::ControlGone(TWinControl *control) {
    if (control == FActiveControl)
        FActiveControl = nullptr;
}

void TForm::DoShow() {
    if (OnShow)
        CallGuarded([&] { OnShow(this); });
}

void TForm::Notification(TComponent *AComponent, TOperation Operation) {
    TWinControl::Notification(AComponent, Operation);
    if (Operation == opRemove) {
        if (AComponent == FActiveControl)
            FActiveControl = nullptr;
        if (AComponent == FMenu) {
            FMenu->FForm = nullptr;
            FMenu = nullptr;
            NativeSetMenu();
        }
    }
}

// TApplication

TApplication::TApplication(TComponent *AOwner) : TComponent(AOwner), FImpl(NewImpl()) {
    FPrevious = Application == this ? nullptr : Application;
    Application = this;
}

TApplication::~TApplication() {
    NativeRelease();
    if (Application == this)
        Application = FPrevious;
}

void TApplication::Queue(std::function<void()> f) {
    NativeQueue([f = std::move(f)] { CallGuarded(f); });
}

void TApplication::Initialize(int &argc, char **argv) {
    NativeInitialize(argc, argv);
    AnsiString exe;
    try {
        exe = ExeFileName();
    } catch (const std::exception &) {
        exe = argc > 0 && argv && argv[0] ? argv[0] : "";
    }
    FTitle = TitleFromExeName(exe);
}

AnsiString TApplication::TitleFromExeName(const AnsiString &path, const AnsiString &delimiters,
                                          TCodePageKind kind) {
    AnsiString name = ExtractFileName(path, delimiters, kind);
    // The first "." of the name, never the second byte of a double-byte character.
    const std::size_t dot = FindCharFrom('.', name, 0, kind);
    if (dot != AnsiString::npos)
        name.erase(dot);
    if (name.empty())
        return name;
    const std::size_t first = CharLength(name, 0, kind);
    return name.substr(0, first) + LowerAscii(name.substr(first), kind);
}

void TApplication::Run() {
    if (FMainForm && !FTerminated) {
        FMainForm->SetWindowState(FStartState);
        FMainForm->Show();
    }
    if (!FTerminated)
        NativeRun();
    // The loop has ended: nothing of the program is on the stack any more.
    FMainForm = nullptr;
    DestroyComponents();
    NativeFinalize();
}

void TApplication::Terminate() {
    FTerminated = true;
    NativeQuit();
}

bool TApplication::HandleCloseRequest() {
    if (!FMainForm)
        return false;
    if (FHandlingCloseRequest)
        return true;
    FHandlingCloseRequest = true;
    const bool wasEnding = std::exchange(FEndingFromOutside, true);
    CallGuarded([this] { FMainForm->Close(); });
    FEndingFromOutside = wasEnding;
    FHandlingCloseRequest = false;
    return true;
}

bool TApplication::QueryEndSession() {
    if (!FMainForm)
        return true;
    const bool wasEnding = std::exchange(FEndingFromOutside, true);
    bool ok = false;
    CallGuarded([&] { ok = FMainForm->CloseQuery(); });
    FEndingFromOutside = wasEnding;
    return ok;
}

AnsiString TApplication::MessageOf(const std::exception &E) {
    if (auto *e = dynamic_cast<const Exception *>(&E))
        return e->Message();
    return E.what();
}

void TApplication::HandleException(const std::exception &E) {
    ShowException(MessageOf(E));
}

void TApplication::ShowException(const AnsiString &Message) {
    MessageBox(ErrorDisplayText(Message), FTitle, MB_OK | MB_ICONSTOP);
}

int TApplication::MessageBox(const AnsiString &Text, const AnsiString &Caption, unsigned Flags) {
    return NativeMessageBox(Text, Caption, Flags);
}

void TApplication::Notification(TComponent *AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FMainForm)
        FMainForm = nullptr;
}
