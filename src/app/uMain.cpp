// The main window's layout and every handler of its components.
#include "uMain.h"

#include "app/History.h"
#include "console/ConsoleReDirect.h"
#include "oledrop/com/ComTypes.h"
#include "rtl/FileStreams.h"
#include "rtl/IniFiles.h"
#include "rtl/ScopeGuard.h"
#include "rtl/SysUtils.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

TfrmMain *frmMain = nullptr;

namespace {

const char *const kProductName = "Quellun";

// The program arguments, kept by main() before the window is created.
std::vector<AnsiString> &ProgramArguments() {
    static std::vector<AnsiString> args;
    return args;
}

AnsiString Prompt() {
    return GetCurrentDir() + ">";
}

bool StartsWith(const AnsiString &s, const char *prefix) {
    return s.rfind(prefix, 0) == 0;
}

// What a run keeps of its output, in megabytes ([option] OutputLimit): the default, and the
// range a value in the settings file is held to.
constexpr int kDefaultOutputLimitMB = 64;
constexpr int kLeastOutputLimitMB = 1;
// The view also keeps at most one line for every this many bytes of the limit: a line costs the
// view about as much as this many bytes of text, so a child writing millions of short lines is
// held to what a limit's worth of text would cost.
constexpr std::uint64_t kBytesPerLine = 64;
// [option] NotifyAfter: how long a run lasts, in seconds, before its end unseen is told of.
constexpr int kDefaultNotifyAfterSeconds = 10;

// The number with a comma between groups of three digits, as the notice shows it.
// The error display's text when the history cannot be saved at a close: the failure's own
// message, then the file and the system's reason, then the way out (a message ends without its
// full stop, which the error display adds).
AnsiString HistorySaveFailureText(const std::exception &e, const AnsiString &path) {
    AnsiString text = e.what();
    text += ".\n" + AnsiToUtf8(path);
    if (const auto *file = dynamic_cast<const EStreamError *>(&e); file && file->ErrorCode != 0)
        text += ": " + AnsiToUtf8(SysErrorMessage(file->ErrorCode));
    text += "\nもう一度閉じると、入力したコマンドを保存できなくても終了します";
    return text;
}

AnsiString GroupedDigits(std::uint64_t n) {
    AnsiString digits = std::to_string(n);
    for (std::size_t i = digits.size(); i > 3; i -= 3)
        digits.insert(i - 3, ",");
    return digits;
}

// The fonts of the design: a proportional face for the window, a fixed-pitch one for the view.
TFont WindowFont() {
    return TFont{"ＭＳ Ｐゴシック", 12};
}
TFont ConsoleFont() {
    return TFont{"ＭＳ ゴシック", 13};
}

} // namespace

void InitializeProgram(int &argc, char **argv) {
    // The drop-target units start OLE for this thread before anything else.
    OleDnDInitialize();
    Application->Initialize(argc, argv);
    // An exception raised inside a drag event reaches the error display like any other, once
    // the drag is over: a box shown inside the drop would keep the other program's drag waiting
    // on it (and under some window systems it is never drawn).
    ComExceptionHandler = [](const std::exception &e) {
        Application->Queue(
            [text = TApplication::MessageOf(e)] { Application->ShowException(text); });
    };
    // While a child runs, the window keeps handling its messages: the runner waits in the
    // window's own event loop, which handles them the moment they come.
    SetDefaultMessagePump([] {
        Application->ProcessMessages();
        if (frmMain)
            frmMain->TickRunningBlocks();
    });
    SetDefaultEventWait([](const std::vector<std::intptr_t> &handles, int timeoutMs) {
        Application->WaitForHandles(handles, timeoutMs);
    });
    // Closing the window during a run ends the running child instead of waiting for it.
    SetRunCancellation([] { return Application->Terminated(); });
}

void SetProgramArguments(std::vector<AnsiString> args) {
    ProgramArguments() = std::move(args);
}

AnsiString FirstProgramArgument() {
    for (const AnsiString &a : ProgramArguments())
        if (!a.empty())
            return a;
    return {};
}

namespace {

// Where the settings and list files live, chosen once, so that the start reads and the close
// writes the same files; and what the user is told once about a folder the system's code page
// cannot name (ECodePageError): a path with look-alikes in it would be another folder.
struct TSettingsPlace {
    AnsiString ExeFolder; // empty when the executable's folder has no exact name
    AnsiString Name;      // the settings file's own name
    AnsiString Folder;    // empty when no folder can be used at all
    std::optional<AnsiString> Notice;
};

const TSettingsPlace &SettingsPlace() {
    static const TSettingsPlace place = [] {
        TSettingsPlace p;
        std::optional<ECodePageError> exeError, userError;
        try {
            // The settings file's own name: the executable's, with the extension ".ini".
            const AnsiString exe = ExeFileName();
            p.ExeFolder = ExtractFilePath(exe);
            p.Name = ExtractFileName(ChangeFileExt(exe, ".ini"));
        } catch (const ECodePageError &e) {
            exeError = e;
            p.Name = LowerAscii(kProductName) + ".ini";
        }
        AnsiString userFolder;
        try {
            userFolder = UserSettingsFolder(kProductName);
        } catch (const ECodePageError &e) {
            userError = e;
        }
        if (!exeError) {
            p.Folder = ChooseSettingsFolder(p.ExeFolder, {p.Name, "cmdList.ini"}, userFolder);
            // Said only where it changes something: the per-user folder would have been chosen.
            if (userError && !FileExists(p.ExeFolder + p.Name) && !DirectoryWritable(p.ExeFolder))
                p.Notice = userError->Message() + "（設定は実行ファイルのフォルダーに置きます）";
        } else if (!userFolder.empty()) {
            ForceDirectories(userFolder);
            p.Folder = userFolder;
            p.Notice = exeError->Message() + "（設定は " + AnsiToUtf8(userFolder) + " に置きます）";
        } else {
            p.Notice = exeError->Message() + "（設定とコマンドの一覧は保存されません）";
        }
        return p;
    }();
    return place;
}

} // namespace

int MostOutputLimitMB(std::size_t pointerBytes) {
    // A run's output is held several times over at its peak: the reader's text growing by
    // doubling (up to twice the limit, in one block), the run's result, and the view's own copy
    // with its line index. A 32-bit program has 2 GB of address space on a 32-bit system (4 GB
    // on a 64-bit one, being large-address-aware), shared with its code and the system's DLLs
    // and cut into pieces by them: blocks of 512 MB can still be found there, blocks of 2 GB
    // (1024 MB doubled) never. A 64-bit program is held by memory alone.
    return pointerBytes >= 8 ? 1024 : 256;
}

int HeldOutputLimitMB(int configured, std::size_t pointerBytes) {
    return std::clamp(configured, kLeastOutputLimitMB, MostOutputLimitMB(pointerBytes));
}

AnsiString SettingsFolder() {
    return SettingsPlace().Folder;
}

bool SettingsKept() {
    return !SettingsPlace().Folder.empty();
}

AnsiString SettingsFileName() {
    return SettingsFolder() + SettingsPlace().Name;
}

TfrmMain::TfrmMain(TComponent *AOwner) : TForm(AOwner) {
    SetName("frmMain");
    SetCaption(kProductName);
    SetFont(WindowFont());
    CreateComponents();
    // Layout, in design pixels.
    SetBounds(194, 107, 666, 533);
    LayOutBands();
    LayOutView();
    LayOutStatusBar();
    LayOutFindBar();
    BuildMenus();
    FileDropTarget1->SetControl(cmbCmd);
    ConnectEvents();
}

void TfrmMain::CreateComponents() {
    MemoConsole = new TMemo(this);
    Panel1 = new TPanel(this);
    CoolBar1 = new TCoolBar(this);
    cmbCmd = new TComboBox(this);
    Panel2 = new TPanel(this);
    btnRun = new TButton(this);
    mnuMain = new TMainMenu(this);
    mnuFile = new TMenuItem(this);
    mnuEdit = new TMenuItem(this);
    mnuSave = new TMenuItem(this);
    N1 = new TMenuItem(this);
    mnuExit = new TMenuItem(this);
    mnuSetting = new TMenuItem(this);
    mnuSettingCmdSave = new TMenuItem(this);
    mnuCmdClear = new TMenuItem(this);
    mnuMemoClear = new TMenuItem(this);
    mnuSettingDefaultLoad = new TMenuItem(this);
    SaveDialog1 = new TSaveDialog(this);
    FileDropTarget1 = new TFileDropTarget(this);
    N2 = new TMenuItem(this);
    mnuEditSelectAll = new TMenuItem(this);
    ActionList1 = new TActionList(this);
    EditSelectAll1 = new TEditSelectAll(this);
    mnuSettingWardWrap = new TMenuItem(this);
    mnuSettingAuto = new TMenuItem(this);
    mnuSettingAddLoad = new TMenuItem(this);
    N3 = new TMenuItem(this);
    mnuEditFind = new TMenuItem(this);
    mnuEditFindNext = new TMenuItem(this);
    mnuEditFindPrevious = new TMenuItem(this);
    N4 = new TMenuItem(this);
    mnuEditStop = new TMenuItem(this);
    mnuSettingLive = new TMenuItem(this);
    mnuSettingColor = new TMenuItem(this);
    pnlFind = new TPanel(this);
    lblFind = new TLabel(this);
    edtFind = new TEdit(this);
    btnFindNext = new TButton(this);
    btnFindPrevious = new TButton(this);
    chkFindCase = new TCheckBox(this);
    lblFindStatus = new TLabel(this);
    btnFindClose = new TButton(this);
    stbStatus = new TStatusBar(this);

    MemoConsole->SetName("MemoConsole");
    Panel1->SetName("Panel1");
    CoolBar1->SetName("CoolBar1");
    cmbCmd->SetName("cmbCmd");
    Panel2->SetName("Panel2");
    btnRun->SetName("btnRun");
    mnuMain->SetName("mnuMain");
    SaveDialog1->SetName("SaveDialog1");
    FileDropTarget1->SetName("FileDropTarget1");
    ActionList1->SetName("ActionList1");
    EditSelectAll1->SetName("EditSelectAll1");
}

// The bar at the top: the command box in its band, the Run button at the right.
void TfrmMain::LayOutBands() {
    Panel1->SetParent(this);
    Panel1->SetAlign(alTop);
    Panel1->SetBounds(0, 0, 658, 41);
    Panel1->SetCaption("Panel1");
    Panel1->SetTabOrder(1);

    Panel2->SetParent(Panel1);
    Panel2->SetAlign(alRight);
    Panel2->SetBounds(576, 1, 81, 39);
    Panel2->SetCaption("Panel2");
    Panel2->SetTabOrder(1);

    CoolBar1->SetParent(Panel1);
    CoolBar1->SetAlign(alClient);
    CoolBar1->SetBounds(1, 1, 575, 39);
    CoolBar1->SetTabOrder(0);

    cmbCmd->SetParent(CoolBar1);
    cmbCmd->SetBounds(9, 0, 558, 20);
    cmbCmd->SetItemHeight(12);
    cmbCmd->SetDropDownCount(8);
    cmbCmd->SetTabOrder(0);
    cmbCmd->SetAccessibleName("コマンド");
    CoolBar1->AddBand(cmbCmd, 20, 571);

    btnRun->SetParent(Panel2);
    btnRun->SetBounds(8, 9, 65, 26);
    btnRun->SetCaption("実行");
    btnRun->SetAccessibleName("実行");
    btnRun->SetTabOrder(0);
}

// The output view fills the rest.
void TfrmMain::LayOutView() {
    MemoConsole->SetParent(this);
    MemoConsole->SetAlign(alClient);
    MemoConsole->SetBounds(0, 41, 658, 446);
    MemoConsole->SetFont(ConsoleFont());
    MemoConsole->SetScrollBars(ssBoth);
    MemoConsole->SetWordWrap(true);
    MemoConsole->SetText(LineBreak());
    MemoConsole->SetTabOrder(0);
    // What the find bar selects in the view is seen while the focus stays in the bar.
    MemoConsole->SetHideSelection(false);
    MemoConsole->SetAccessibleName("出力");
}

// The status bar, at the bottom edge under the view (and under the find bar when that shows): it
// goes to its parent before the find bar, so the bottom edge is its.
void TfrmMain::LayOutStatusBar() {
    stbStatus->SetName("stbStatus");
    stbStatus->SetParent(this);
    stbStatus->SetAlign(alBottom);
    stbStatus->SetBounds(0, 467, 658, 20);
    stbStatus->SetAccessibleName("実行結果");
}

// The find bar, under the view, shown by Ctrl+F (ShowFindBar).
void TfrmMain::LayOutFindBar() {
    pnlFind->SetName("pnlFind");
    pnlFind->SetParent(this);
    pnlFind->SetAlign(alBottom);
    pnlFind->SetBounds(0, 487, 658, 30);
    pnlFind->SetTabOrder(2);
    pnlFind->SetVisible(false);
    lblFind->SetName("lblFind");
    lblFind->SetParent(pnlFind);
    lblFind->SetBounds(8, 8, 30, 16);
    lblFind->SetCaption("検索");
    edtFind->SetName("edtFind");
    edtFind->SetParent(pnlFind);
    edtFind->SetBounds(40, 4, 150, 22);
    edtFind->SetTabOrder(0);
    edtFind->SetAccessibleName("検索する文字列");
    btnFindNext->SetName("btnFindNext");
    btnFindNext->SetParent(pnlFind);
    btnFindNext->SetBounds(196, 3, 72, 24);
    btnFindNext->SetCaption("次を検索");
    btnFindNext->SetTabOrder(1);
    btnFindNext->SetAccessibleName("次を検索");
    btnFindPrevious->SetName("btnFindPrevious");
    btnFindPrevious->SetParent(pnlFind);
    btnFindPrevious->SetBounds(272, 3, 72, 24);
    btnFindPrevious->SetCaption("前を検索");
    btnFindPrevious->SetTabOrder(2);
    btnFindPrevious->SetAccessibleName("前を検索");
    chkFindCase->SetName("chkFindCase");
    chkFindCase->SetParent(pnlFind);
    chkFindCase->SetBounds(352, 6, 180, 18);
    chkFindCase->SetCaption("大文字と小文字を区別(&C)");
    chkFindCase->SetTabOrder(3);
    chkFindCase->SetAccessibleName("大文字と小文字を区別");
    lblFindStatus->SetName("lblFindStatus");
    lblFindStatus->SetParent(pnlFind);
    lblFindStatus->SetBounds(536, 8, 92, 16);
    lblFindStatus->SetAnchors(akLeft | akTop | akRight);
    lblFindStatus->SetAccessibleName("検索の結果");
    btnFindClose->SetName("btnFindClose");
    btnFindClose->SetParent(pnlFind);
    btnFindClose->SetBounds(632, 3, 22, 24);
    btnFindClose->SetAnchors(akTop | akRight);
    btnFindClose->SetCaption("×");
    btnFindClose->SetTabOrder(4);
    btnFindClose->SetAccessibleName("検索バーを閉じる");
}

// The menu bar: File, Edit and Settings, their entries, shortcuts and the select-all action.
void TfrmMain::BuildMenus() {
    mnuFile->SetCaption("ﾌｧｲﾙ(&F)");
    mnuSave->SetCaption("名前を付けて保存(&S)");
    mnuSave->SetShortCut(16467);
    N1->SetCaption("-");
    mnuExit->SetCaption("終了(&Q)");
    mnuEdit->SetCaption("編集(&E)");
    mnuCmdClear->SetCaption("入力したコマンドをクリア(&C)");
    mnuMemoClear->SetCaption("結果をクリア(&M)");
    mnuMemoClear->SetShortCut(16466);
    N2->SetCaption("-");
    mnuSetting->SetCaption("設定(&S)");
    mnuSettingCmdSave->SetCaption("入力したコマンドを終了時に保存(&S)");
    mnuSettingDefaultLoad->SetCaption("基本コマンドを起動時に読み込む(&L)");
    mnuSettingAddLoad->SetCaption("入力したコマンドを起動時に読み込む(&R)");
    mnuSettingWardWrap->SetCaption("表示を右端で折り返す(&W)");
    mnuSettingAuto->SetCaption("オートコンプリートを使用する(&A)");
    N3->SetCaption("-");
    mnuEditFind->SetCaption("検索(&F)...");
    mnuEditFind->SetShortCut(ShortCut('F', ssCtrl));
    mnuEditFindNext->SetCaption("次を検索(&N)");
    mnuEditFindNext->SetShortCut(ShortCut(VK_F3, 0));
    mnuEditFindPrevious->SetCaption("前を検索(&P)");
    mnuEditFindPrevious->SetShortCut(ShortCut(VK_F3, ssShift));
    N4->SetCaption("-");
    // Ctrl+Break, which no other control uses; Esc too while a run goes on (FormKeyDown).
    mnuEditStop->SetCaption("実行中のコマンドを中止(&T)");
    mnuEditStop->SetShortCut(ShortCut(VK_CANCEL, ssCtrl));
    mnuEditStop->SetEnabled(false);
    mnuSettingLive->SetCaption("実行中に出力を表示する(&O)");
    mnuSettingColor->SetCaption("色付きで出力させる(&C)");

    EditSelectAll1->SetCategory("編集");
    EditSelectAll1->SetCaption("すべてを選択(&A)");
    EditSelectAll1->SetHint("すべてを選択|ドキュメント全体を選択する");
    EditSelectAll1->SetShortCut(16449);
    ActionList1->AddAction(EditSelectAll1);
    mnuEditSelectAll->SetAction(EditSelectAll1);

    mnuFile->Add(mnuSave);
    mnuFile->Add(N1);
    mnuFile->Add(mnuExit);
    mnuEdit->Add(mnuCmdClear);
    mnuEdit->Add(mnuMemoClear);
    mnuEdit->Add(N2);
    mnuEdit->Add(mnuEditSelectAll);
    mnuEdit->Add(N3);
    mnuEdit->Add(mnuEditFind);
    mnuEdit->Add(mnuEditFindNext);
    mnuEdit->Add(mnuEditFindPrevious);
    mnuEdit->Add(N4);
    mnuEdit->Add(mnuEditStop);
    mnuSetting->Add(mnuSettingCmdSave);
    mnuSetting->Add(mnuSettingDefaultLoad);
    mnuSetting->Add(mnuSettingAddLoad);
    mnuSetting->Add(mnuSettingWardWrap);
    mnuSetting->Add(mnuSettingAuto);
    mnuSetting->Add(mnuSettingLive);
    mnuSetting->Add(mnuSettingColor);
    mnuMain->Items()->Add(mnuFile);
    mnuMain->Items()->Add(mnuEdit);
    mnuMain->Items()->Add(mnuSetting);
    SetMenu(mnuMain);
}

// Every component's events to the handlers below.
void TfrmMain::ConnectEvents() {
    OnCreate = [this](TObject *s) { FormCreate(s); };
    OnShow = [this](TObject *s) { FormShow(s); };
    OnCloseQuery = [this](TObject *s, bool &c) { FormCloseQuery(s, c); };
    btnRun->OnClick = [this](TObject *s) { btnRunClick(s); };
    cmbCmd->OnEnter = [this](TObject *s) { cmbCmdEnter(s); };
    cmbCmd->OnKeyDown = [this](TObject *s, WORD &k, TShiftState sh) { cmbCmdKeyDown(s, k, sh); };
    cmbCmd->OnKeyPress = [this](TObject *s, char &k) { cmbCmdKeyPress(s, k); };
    FileDropTarget1->OnFileDrop = [this](TObject *s, TDragContext &c) {
        FileDropTarget1FileDrop(s, c);
    };
    mnuSave->OnClick = [this](TObject *s) { mnuSaveClick(s); };
    mnuExit->OnClick = [this](TObject *s) { mnuExitClick(s); };
    mnuCmdClear->OnClick = [this](TObject *s) { mnuCmdClearClick(s); };
    mnuMemoClear->OnClick = [this](TObject *s) { mnuMemoClearClick(s); };
    mnuSetting->OnClick = [this](TObject *s) { mnuSettingClick(s); };
    mnuSettingCmdSave->OnClick = [this](TObject *s) { mnuSettingCmdSaveClick(s); };
    mnuSettingDefaultLoad->OnClick = [this](TObject *s) { mnuSettingDefaultLoadClick(s); };
    mnuSettingAddLoad->OnClick = [this](TObject *s) { mnuSettingAddLoadClick(s); };
    mnuSettingWardWrap->OnClick = [this](TObject *s) { mnuSettingWardWrapClick(s); };
    mnuSettingAuto->OnClick = [this](TObject *s) { mnuSettingAutoClick(s); };
    SetKeyPreview(true);
    OnKeyDown = [this](TObject *s, WORD &k, TShiftState sh) { FormKeyDown(s, k, sh); };
    mnuEditStop->OnClick = [this](TObject *s) { mnuEditStopClick(s); };
    mnuEditFind->OnClick = [this](TObject *s) { mnuEditFindClick(s); };
    mnuEditFindNext->OnClick = [this](TObject *s) { mnuEditFindNextClick(s); };
    mnuEditFindPrevious->OnClick = [this](TObject *s) { mnuEditFindPreviousClick(s); };
    btnFindNext->OnClick = [this](TObject *s) { mnuEditFindNextClick(s); };
    btnFindPrevious->OnClick = [this](TObject *s) { mnuEditFindPreviousClick(s); };
    btnFindClose->OnClick = [this](TObject *s) { btnFindCloseClick(s); };
    edtFind->OnKeyDown = [this](TObject *s, WORD &k, TShiftState sh) { edtFindKeyDown(s, k, sh); };
    mnuSettingLive->OnClick = [this](TObject *s) { mnuSettingLiveClick(s); };
    mnuSettingColor->OnClick = [this](TObject *s) { mnuSettingColorClick(s); };
}

// ---- Command dispatcher ----

void TfrmMain::btnRunClick(TObject *) {
    FHistorySaveFailed = false;
    ExecuteCommandLine();
    UpdateCaption();
}

void TfrmMain::UpdateCaption() {
    const AnsiString caption = GetCurrentDir() + " - " + kProductName;
    Application->SetTitle(caption);
    FIdleCaption = caption;
    ShowRunState();
}

AnsiString TfrmMain::CommandText() const {
    // A line with a character the system's code page cannot hold exactly is not run: its bytes
    // would be another command ("del café.txt" deleting cafe.txt, "☃" a wildcard "?"). It stays
    // in the box, to be mended, and reaches neither the history nor the list file.
    char32_t unheld = 0;
    AnsiString text = cmbCmd->CheckedText(unheld);
    if (unheld)
        throw ECodePageError::Command(unheld);
    return text;
}

void TfrmMain::ExecuteCommandLine() {
    const AnsiString command = CommandText();
    const AnsiString lowered = LowerAscii(command);
    const AnsiString trimmed = TrimControl(lowered);

    // The tests use the lowered text. The directory argument is cut from it at the same byte
    // offsets; where file names are case-sensitive it is cut from the text as typed, since a
    // lowered name would name another folder (lowering keeps every byte's position).
    const AnsiString &argumentSource = CaseSensitiveFileNames() ? command : lowered;

    if (trimmed.empty()) {
        AddOutput(Prompt());
        return;
    }
    if (lowered == "cls") {
        mnuMemoClearClick(this);
        return;
    }
    if (lowered.size() == 2 && lowered[1] == ':') {
        ChDir(argumentSource);
        AddOutput(Prompt());
        return;
    }
    // Where the shells take a leading "~" for the home folder, so does the program's own cd.
    if (StartsWith(lowered, "cd ")) {
        ChDir(ExpandHomeFolder(argumentSource.substr(3)));
        AddOutput(Prompt());
        return;
    }
    if (StartsWith(lowered, "chdir ")) {
        ChDir(ExpandHomeFolder(argumentSource.substr(6)));
        AddOutput(Prompt());
        return;
    }

    RunInterpreter(command);
}

namespace {

// The colour the error stream's text is drawn in where the program asks for none (0xRRGGBB): a
// dark red, read apart from the plain text and from a program's own bright red.
constexpr std::int32_t kErrorFore = 0xA00000;

std::int32_t PlainForeOf(TRunStream stream) {
    return stream == TRunStream::Error ? kErrorFore : TTextStyle::kViewText;
}

const char *StreamName(TRunStream stream) {
    return stream == TRunStream::Error ? "標準エラー出力" : "標準出力";
}

} // namespace

void TfrmMain::AddRunOutput(std::string_view text, std::uint64_t leftOut, TRunStream stream) {
    if (EscapesRaw()) {
        AddOutput(text);
    } else {
        TTerminalText terminal(FTerminalStyles, LineBreak());
        terminal.SetPlainFore(PlainForeOf(stream));
        AddShownOutput(terminal.FeedAll(text));
    }
    AddLeftOutNotice(leftOut, StreamName(stream));
}

bool TfrmMain::EscapesRaw() const {
    return LowerAscii(FEscapes) == "raw";
}

void TfrmMain::DefineNewStyles() {
    for (const int style : FTerminalStyles.TakeNew())
        MemoConsole->DefineStyle(style, FTerminalStyles.Look(style));
}

void TfrmMain::AddShownOutput(const TShownText &shown) {
    ++FViewWrites;
    DefineNewStyles();
    const std::string_view text = shown.Text;
    if (MemoConsole->IsEmpty() || MemoConsole->EndsWithLineBreak()) {
        MemoConsole->AppendText(text, LineBreak());
        MemoConsole->ApplyStyles(*shown.Runs, text.size() + LineBreak().size());
    } else {
        MemoConsole->AppendText(LineBreak(), text);
        MemoConsole->ApplyStyles(*shown.Runs, text.size());
    }
}

void TfrmMain::ShowLiveText(const TShownText &shown) {
    DefineNewStyles();
    if (shown.RewriteLastLine)
        MemoConsole->ReplaceLastLine(shown.Text);
    else if (!shown.Text.empty())
        MemoConsole->AppendText(shown.Text);
    MemoConsole->ApplyStyles(*shown.Runs, shown.Text.size());
}

void TfrmMain::AddLeftOutNotice(std::uint64_t leftOut, const char *streamName) {
    if (leftOut == 0)
        return;
    // Where the output was cut, a line says so and how much was left out, in the view's own
    // code page.
    AddOutput(Utf8ToAnsi(
        "（出力が上限 (" + std::to_string(FOutputLimitMB) + " MB、" +
        GroupedDigits(OutputLimitBytes() / kBytesPerLine) + " 行) を超えたため、" + streamName +
        "のここから先 " + GroupedDigits(leftOut) +
        " バイトを省きました。上限は設定ファイルの [option] OutputLimit で変えられます）"));
}

std::uint64_t TfrmMain::OutputLimitBytes() const {
    return static_cast<std::uint64_t>(FOutputLimitMB) * 1024 * 1024;
}

int TfrmMain::NextOutputLine() const {
    const int lines = MemoConsole->LineCount();
    return MemoConsole->IsEmpty() || MemoConsole->EndsWithLineBreak() ? lines - 1 : lines;
}

void TfrmMain::AddOutput(std::string_view text) {
    ++FViewWrites;
    // A lone CR at the end is the line's break already (the view takes a CR as one): the line
    // break added after the text stands in its place, so that no empty line follows.
    if (!text.empty() && text.back() == '\r')
        text.remove_suffix(1);
    // The line break goes in with the text, not after it: no copy of a large text to join them,
    // and no separate insertion after a large block.
    if (MemoConsole->IsEmpty() || MemoConsole->EndsWithLineBreak())
        MemoConsole->AppendText(text, LineBreak());
    else
        MemoConsole->AppendText(LineBreak(), text);
}

// ---- Runs of the interpreter: live output, stopping, the window while they go on ----

void TfrmMain::RunInterpreter(const AnsiString &command) {
    const AnsiString commandLine = InterpreterPrefix() + command;
    const int typedLine = NextOutputLine();
    AddOutput(command);
    // The typed line is seen before the child starts, not only once it has ended.
    MemoConsole->Repaint();
    TRunOutput result;
    TRunControl control;
    // The system's own interpreter, never a program of its name in the current folder.
    control.Program = InterpreterProgram();
    // Live, what the child writes goes to the end of the view as it arrives, held to the view's
    // share of the limit (its lines) as the blocks of a run that is not live are; what that cuts
    // is counted with what the run's limit left out. A run started meanwhile (from the Run
    // button) writes to the end of the view too, and this run's output waits in its pipes until
    // that run is over: the view only grows at its end, in the order things happened.
    const bool live = mnuSettingLive->Checked();
    // The live text starts on a line of its own and ends with a line break of its own, as the
    // blocks do: the typed line before it and the prompt after it keep their lines.
    if (live && !MemoConsole->EndsWithLineBreak())
        MemoConsole->AppendText(LineBreak());
    control.LineLimit = OutputLimitBytes() / kBytesPerLine;
    if (mnuSettingColor->Checked())
        control.Environment = {"FORCE_COLOR=1", "CLICOLOR_FORCE=1"};
    // Live, both streams go through one filter, as they share one screen in a terminal: a
    // progress line the child writes over and over is the view's last line, written anew.
    const bool raw = EscapesRaw();
    TTerminalText terminal(FTerminalStyles, LineBreak());
    std::uint64_t writesSeen = FViewWrites;
    const auto showLive = [&](auto feed) {
        if (FViewWrites != writesSeen) {
            // Something else went to the view after this run's last line.
            terminal.LineMovedOff();
            if (!MemoConsole->IsEmpty() && !MemoConsole->EndsWithLineBreak())
                MemoConsole->AppendText(LineBreak());
        }
        ShowLiveText(feed());
        writesSeen = ++FViewWrites;
    };
    if (live)
        control.OnOutput = [&](TRunStream stream, std::string_view text) {
            if (raw) {
                ++FViewWrites;
                MemoConsole->AppendText(text);
                return;
            }
            // The one filter keeps what a piece left unfinished (a CR whose LF comes next, a
            // sequence cut in two); only the colour of plain text follows the stream.
            terminal.SetPlainFore(PlainForeOf(stream));
            showLive([&] { return terminal.Feed(text); });
        };
    FRunningCommands.push_back({command, &control});
    const TBlockId block =
        FBlocks.Start(typedLine, NextOutputLine(), std::chrono::steady_clock::now());
    ShowBlock(FBlocks.Find(block));
    // The block is settled on every way out: finished once the run is over (at its prompt, or
    // where the view ends when something failed after the run), dropped when the run never got
    // to its end (its child could not start): such a line has no status.
    bool ran = false;
    int promptLine = -1;
    TScopeGuard settle([&] {
        if (!ran) {
            if (const TBlock *gone = FBlocks.Find(block)) {
                MemoConsole->SetLineMark(gone->Line, TLineMark::None);
                MemoConsole->SetLineNote(gone->Line, "");
            }
            FBlocks.Remove(block);
        } else {
            ShowBlock(
                FBlocks.Finish(block, result.End, promptLine >= 0 ? promptLine : NextOutputLine()));
        }
    });
    ShowRunState();
    {
        // The run leaves the list of runs going on however it ends.
        TScopeGuard ended([this] {
            FRunningCommands.pop_back();
            ShowRunState();
        });
        RunRedirected(commandLine, result, OutputLimitBytes(), control);
        ran = true;
    }
    // The history gets the line that ran, even when the box was changed during the run.
    cmbCmd->Items().Add(command);
    if (live) {
        // The live text stands in for the two blocks.
        if (!raw)
            showLive([&] { return terminal.Finish(); });
        if (!MemoConsole->EndsWithLineBreak())
            MemoConsole->AppendText(LineBreak());
        AddLeftOutNotice(result.OutputLeftOut, StreamName(TRunStream::Output));
        AddLeftOutNotice(result.ErrorLeftOut, StreamName(TRunStream::Error));
    } else {
        AddRunOutput(result.Output, result.OutputLeftOut, TRunStream::Output);
        AddRunOutput(result.Error, result.ErrorLeftOut, TRunStream::Error);
    }
    promptLine = NextOutputLine();
    AddOutput(Prompt());
    stbStatus->SetSimpleText(RunSummaryText(result.End));
}

void TfrmMain::ShowBlock(const TBlock *block) {
    if (!block)
        return;
    static constexpr TLineMark kMarks[] = {TLineMark::Running, TLineMark::Success,
                                           TLineMark::Failure, TLineMark::Stopped};
    MemoConsole->SetLineMark(block->Line, kMarks[static_cast<int>(MarkOf(*block))]);
    MemoConsole->SetLineNote(block->Line,
                             Utf8ToAnsi(AnnotationText(*block, std::chrono::steady_clock::now())));
}

void TfrmMain::TickRunningBlocks() {
    // Once a second at most: the words beside a running command tell its time in whole seconds.
    const auto now = std::chrono::steady_clock::now();
    if (now - FLastTick < std::chrono::seconds(1) || !FBlocks.AnyRunning())
        return;
    FLastTick = now;
    for (const TBlock &block : FBlocks.Items())
        if (block.Running)
            ShowBlock(&block);
}

void TfrmMain::ShowRunState() {
    const bool running = !FRunningCommands.empty();
    // The caption tells the folder the runs go on in; it is back to the idle one when the
    // outermost has ended.
    SetCaption(running ? Utf8ToAnsi("実行中: ") + GetCurrentDir() + " - " + kProductName
                       : FIdleCaption);
    MemoConsole->SetCursor(running ? crAppStart : crDefault);
    mnuEditStop->SetEnabled(running);
}

void TfrmMain::StopInnermostRun() {
    if (!FRunningCommands.empty())
        FRunningCommands.back().Control->Stop();
}

void TfrmMain::mnuEditStopClick(TObject *) {
    StopInnermostRun();
}

void TfrmMain::FormKeyDown(TObject *, WORD &Key, TShiftState Shift) {
    if ((Key == VK_UP || Key == VK_DOWN) && (Shift & (ssShift | ssCtrl | ssAlt)) == ssCtrl &&
        !FindBarFocused()) {
        GoToTypedLine(Key == VK_UP);
        Key = 0;
        return;
    }
    // Esc stops a run from wherever the focus is in the window, except where it has a use of
    // its own: the find bar closes with it, an open drop-down list folds up.
    if (Key != VK_ESCAPE || (Shift & (ssShift | ssCtrl | ssAlt)) || FRunningCommands.empty() ||
        FindBarFocused() || cmbCmd->DroppedDown())
        return;
    StopInnermostRun();
    Key = 0;
}

void TfrmMain::GoToTypedLine(bool previous) {
    // From the caret's line: a typed line the caret is on counts as passed, so that the key
    // pressed again goes on to the next one.
    const int from = MemoConsole->CaretLine();
    const std::optional<int> line =
        previous ? FBlocks.PreviousTypedLine(from) : FBlocks.NextTypedLine(from);
    if (line)
        MemoConsole->GoToLineStart(*line);
}

void TfrmMain::mnuSettingColorClick(TObject *) {
    mnuSettingColor->SetChecked(!mnuSettingColor->Checked());
    // Written to the settings file from now on, even when turned off again.
    FColorInFile = true;
}

void TfrmMain::mnuSettingLiveClick(TObject *) {
    mnuSettingLive->SetChecked(!mnuSettingLive->Checked());
    // Written to the settings file from now on, even when turned off again.
    FLiveInFile = true;
}

// ---- Finding in the view ----

void TfrmMain::ShowFindBar() {
    if (!pnlFind->Visible()) {
        TWinControl *focused = ActiveControl();
        FFocusBeforeFind = focused && focused->Parent() != pnlFind ? focused : MemoConsole;
        pnlFind->SetVisible(true);
    }
    edtFind->SetFocus();
    edtFind->SelectAll();
}

void TfrmMain::HideFindBar() {
    if (!pnlFind->Visible())
        return;
    const bool hadFocus = FindBarFocused();
    pnlFind->SetVisible(false);
    lblFindStatus->SetCaption("");
    if (hadFocus)
        (FFocusBeforeFind ? FFocusBeforeFind : MemoConsole)->SetFocus();
}

bool TfrmMain::FindBarFocused() const {
    const TWinControl *focused = ActiveControl();
    return pnlFind->Visible() && focused && focused->Parent() == pnlFind;
}

void TfrmMain::mnuEditFindClick(TObject *) {
    ShowFindBar();
}

void TfrmMain::mnuEditFindNextClick(TObject *) {
    FindInView(true);
}

void TfrmMain::mnuEditFindPreviousClick(TObject *) {
    FindInView(false);
}

void TfrmMain::btnFindCloseClick(TObject *) {
    HideFindBar();
}

void TfrmMain::edtFindKeyDown(TObject *, WORD &Key, TShiftState Shift) {
    if (Key == VK_RETURN) {
        FindInView(!(Shift & ssShift));
        Key = 0;
    } else if (Key == VK_ESCAPE) {
        HideFindBar();
        Key = 0;
    }
}

void TfrmMain::FindInView(bool forward) {
    const AnsiString pattern = edtFind->Text();
    // With nothing to look for, the bar opens to be given something; so it does for F3 while it
    // is closed, where its message can be seen.
    if (pattern.empty() || !pnlFind->Visible()) {
        ShowFindBar();
        if (pattern.empty())
            return;
    }
    const AnsiString text = MemoConsole->Text();
    const bool matchCase = chkFindCase->Checked();
    const std::size_t selStart = static_cast<std::size_t>(MemoConsole->SelStart());
    const std::size_t selEnd = selStart + static_cast<std::size_t>(MemoConsole->SelLength());
    // From the caret: after the selection going forward (a match just found is passed over),
    // before it going back; then once round from the other end.
    std::size_t at = forward ? FindTextForward(text, pattern, selEnd, matchCase)
                             : FindTextBackward(text, pattern, selStart, matchCase);
    const bool wrapped = at == AnsiString::npos;
    if (wrapped)
        at = forward ? FindTextForward(text, pattern, 0, matchCase)
                     : FindTextBackward(text, pattern, text.size(), matchCase);
    if (at == AnsiString::npos) {
        lblFindStatus->SetCaption("見つかりません");
        return;
    }
    MemoConsole->SetSelStart(static_cast<int>(at));
    MemoConsole->SetSelLength(static_cast<int>(pattern.size()));
    MemoConsole->ScrollCaretIntoView();
    lblFindStatus->SetCaption(!wrapped  ? ""
                              : forward ? "先頭から続けました"
                                        : "末尾から続けました");
}

// ---- Recalling the history ----

void TfrmMain::RecallHistory(WORD &Key, TShiftState Shift) {
    if ((Shift & (ssShift | ssCtrl | ssAlt)) || cmbCmd->DroppedDown())
        return;
    TStrings &items = cmbCmd->Items();
    const int count = items.Count();
    if (count == 0)
        return;
    const AnsiString text = cmbCmd->Text();
    // The entry the text is: the current one when it holds the text, else the newest that does
    // (the line just run is the newest entry).
    int at = cmbCmd->ItemIndex();
    if (at < 0 || at >= count || items[at] != text)
        for (at = count - 1; at >= 0 && items[at] != text; --at) {
        }
    if (at < 0) {
        // Any other text, or none: Up brings back the newest entry, as a shell's history does;
        // Down is the box's own.
        if (Key == VK_UP) {
            cmbCmd->SetItemIndex(count - 1);
            Key = 0;
        }
        return;
    }
    // On an entry, the box's own step to the one before or after it, the first and the last
    // staying where they are. It is taken here, where both builds do it alike: the system's
    // box steps from its list's own idea of the current entry, and Qt's does not step at all
    // without a current entry.
    const int next = Key == VK_UP ? std::max(at - 1, 0) : std::min(at + 1, count - 1);
    cmbCmd->SetItemIndex(next);
    Key = 0;
}

// ---- Command box ----

void TfrmMain::cmbCmdKeyDown(TObject *Sender, WORD &Key, TShiftState Shift) {
    if (Key == VK_UP || Key == VK_DOWN) {
        RecallHistory(Key, Shift);
        return;
    }
    if (Key != VK_RETURN)
        return;
    if (LowerAscii(cmbCmd->Text()) == "exit") {
        Close();
        return;
    }
    btnRun->SetFocus();
    // The focus goes back to the box on every way out, a failed run included: else the next
    // letters typed would go to the Run button, and Space would run the failed line again.
    TScopeGuard focusBack([this] { cmbCmd->SetFocus(); });
    btnRunClick(Sender);
}

void TfrmMain::cmbCmdKeyPress(TObject *, char &Key) {
    if (Key == '\r')
        Key = 0;
}

void TfrmMain::cmbCmdEnter(TObject *) {
    cmbCmd->SetSelStart(0);
    cmbCmd->SetSelLength(static_cast<int>(cmbCmd->Text().size()));
}

// ---- Menus ----

void TfrmMain::mnuExitClick(TObject *) {
    Close();
}

void TfrmMain::mnuCmdClearClick(TObject *) {
    cmbCmd->SetText("");
    cmbCmd->Items().Clear();
}

void TfrmMain::mnuMemoClearClick(TObject *) {
    MemoConsole->SetText("");
    ++FViewWrites;
    // The view holds no colour any more: the looks are numbered afresh, unless a run going on
    // still writes with the numbers it has.
    if (FRunningCommands.empty())
        FTerminalStyles.Reset();
    FBlocks.Clear();
}

void TfrmMain::mnuSettingClick(TObject *) {
    mnuSettingWardWrap->SetChecked(MemoConsole->WordWrap());
    mnuSettingAuto->SetChecked(cmbCmd->AutoComplete());
}

void TfrmMain::mnuSettingCmdSaveClick(TObject *) {
    mnuSettingCmdSave->SetChecked(!mnuSettingCmdSave->Checked());
}

void TfrmMain::mnuSettingDefaultLoadClick(TObject *) {
    mnuSettingDefaultLoad->SetChecked(!mnuSettingDefaultLoad->Checked());
}

void TfrmMain::mnuSettingAddLoadClick(TObject *) {
    mnuSettingAddLoad->SetChecked(!mnuSettingAddLoad->Checked());
}

void TfrmMain::mnuSettingWardWrapClick(TObject *) {
    MemoConsole->SetWordWrap(!MemoConsole->WordWrap());
    ApplyScrollBarRule();
}

void TfrmMain::mnuSettingAutoClick(TObject *) {
    cmbCmd->SetAutoComplete(!cmbCmd->AutoComplete());
}

void TfrmMain::ApplyScrollBarRule() {
    MemoConsole->SetScrollBars(MemoConsole->WordWrap() ? ssVertical : ssBoth);
}

// ---- Saving the output ----

void TfrmMain::mnuSaveClick(TObject *) {
    const AnsiString savedDir = GetCurrentDir();
    SaveDialog1->SetFilter("ﾃｷｽﾄ(*.txt)|*.txt|全てのファイル(*.*)|*.*");
    // The directory goes back on every way out (the dialog may change it); the first failure is
    // the one reported.
    TScopeGuard directoryBack([&savedDir] { ChDir(savedDir); });
    if (SaveDialog1->Execute()) {
        const AnsiString fileName = DefaultFileExt(SaveDialog1->FileName(), ".txt");
        WriteFileBytes(fileName, MemoConsole->Text());
    }
}

// ---- Dropped files ----

void TfrmMain::FileDropTarget1FileDrop(TObject *, TDragContext &) {
    const TStrings &files = *FileDropTarget1->DroppedFiles();
    // Every name is checked before the text changes, so a refused drop leaves it as it was.
    AnsiString appended;
    for (int i = 0; i < files.Count(); ++i)
        appended += " \"" + QuoteDroppedPath(files[i]) + "\"";
    // The box's text goes back in with the names: a character of it the code page cannot hold
    // would come back as the default character, so the drop is refused instead.
    char32_t unheld = 0;
    const AnsiString text = cmbCmd->CheckedText(unheld);
    if (unheld)
        throw ECodePageError::CommandForDrop(unheld);
    cmbCmd->SetText(text + appended);
}

// ---- Settings file ----

void TfrmMain::LoadSettings() {
    if (!HandleAllocated() || !SettingsKept())
        return;
    TIniFile ini(SettingsFileName());
    SetTop(ini.ReadInteger("Form", "Top", 0));
    SetLeft(ini.ReadInteger("Form", "Left", 0));
    // The default size is the design's, 800 x 600 at 96 pixels per inch, made for the screen's
    // density as the layout inside is; bounds in the file are the screen's pixels, as saved. A
    // size too small to use (below a quarter of the default) takes the default, so that bounds a
    // settings file got wrong never leave the user a title bar or a sliver.
    const auto usable = [](int value, int first) { return value < first / 4 ? first : value; };
    const int height = ScaledToDensity(600), width = ScaledToDensity(800);
    SetHeight(usable(ini.ReadInteger("Form", "Height", height), height));
    SetWidth(usable(ini.ReadInteger("Form", "Width", width), width));
    mnuSettingCmdSave->SetChecked(ini.ReadBool("menu", "CmdSave", true));
    mnuSettingAddLoad->SetChecked(ini.ReadBool("menu", "AddLoad", false));
    mnuSettingDefaultLoad->SetChecked(ini.ReadBool("menu", "DefaultLoad", true));
    MemoConsole->SetWordWrap(ini.ReadBool("option", "WardWrap", false));
    cmbCmd->SetAutoComplete(ini.ReadBool("option", "Auto", false));
    FLiveInFile = !ini.ReadString("option", "Live", "").empty();
    mnuSettingLive->SetChecked(ini.ReadBool("option", "Live", false));
    FColorInFile = !ini.ReadString("option", "ForceColor", "").empty();
    mnuSettingColor->SetChecked(ini.ReadBool("option", "ForceColor", false));
    FEscapes = ini.ReadString("option", "Escapes", "");
    FOutputLimitInFile = !ini.ReadString("option", "OutputLimit", "").empty();
    FOutputLimitMB =
        HeldOutputLimitMB(ini.ReadInteger("option", "OutputLimit", kDefaultOutputLimitMB));
    FNotifyAfterInFile = !ini.ReadString("option", "NotifyAfter", "").empty();
    FNotifyAfterSeconds =
        std::max(0, ini.ReadInteger("option", "NotifyAfter", kDefaultNotifyAfterSeconds));
    ApplyScrollBarRule();
}

void TfrmMain::SaveSettings() {
    if (!HandleAllocated() || !SettingsKept())
        return;
    // Saving the settings never stops a close and shows nothing: a failure goes to the standard
    // error stream only, for whoever looks there. The file is written once, whole, at the end,
    // so a failure leaves the old one as it was.
    AnsiString fileName = "quellun.ini";
    try {
        fileName = SettingsFileName();
        TIniFile ini(fileName);
        ini.WriteInteger("Form", "Top", Top());
        ini.WriteInteger("Form", "Left", Left());
        ini.WriteInteger("Form", "Height", Height());
        ini.WriteInteger("Form", "Width", Width());
        ini.WriteBool("menu", "CmdSave", mnuSettingCmdSave->Checked());
        ini.WriteBool("menu", "DefaultLoad", mnuSettingDefaultLoad->Checked());
        ini.WriteBool("menu", "AddLoad", mnuSettingAddLoad->Checked());
        ini.WriteBool("option", "WardWrap", MemoConsole->WordWrap());
        ini.WriteBool("option", "Auto", cmbCmd->AutoComplete());
        // A file that never named the limit stays without it while it is the default.
        if (FOutputLimitInFile || FOutputLimitMB != kDefaultOutputLimitMB)
            ini.WriteInteger("option", "OutputLimit", FOutputLimitMB);
        // Likewise [option] Live: written once the file had it or the user turned it on.
        if (FLiveInFile)
            ini.WriteBool("option", "Live", mnuSettingLive->Checked());
        if (FColorInFile)
            ini.WriteBool("option", "ForceColor", mnuSettingColor->Checked());
        // [option] Escapes has no menu entry: kept as the file has it.
        if (!FEscapes.empty())
            ini.WriteString("option", "Escapes", FEscapes);
        // [option] NotifyAfter as the limit: only once the file had it or it is not the default.
        if (FNotifyAfterInFile || FNotifyAfterSeconds != kDefaultNotifyAfterSeconds)
            ini.WriteInteger("option", "NotifyAfter", FNotifyAfterSeconds);
        ini.UpdateFile();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "quellun: 設定ファイル %s を保存できません: %s\n", fileName.c_str(),
                     FailureText(e).c_str());
    }
}

// ---- Command lists ----

std::optional<std::vector<AnsiString>> TfrmMain::ReadListFile(const AnsiString &fileName) {
    if (!SettingsKept())
        return std::nullopt;
    AnsiString path = SettingsFolder() + fileName;
    // The basic commands are never written: a list an administrator put beside an installed
    // program serves every user who has none of their own.
    if (!FileExists(path) && fileName == "default.ini" && !SettingsPlace().ExeFolder.empty())
        path = SettingsPlace().ExeFolder + fileName;
    if (!FileExists(path))
        return std::nullopt;
    return TStrings::ParseText(ReadFileBytes(path));
}

void TfrmMain::SaveListFile(const AnsiString &fileName, const TStrings &list) {
    // Commands can hold secrets: a new list is its owner's alone, as the shells keep their
    // histories. An existing one keeps whatever permissions it was given. Where no folder has a
    // name the code page holds, nothing is saved (the start said so).
    if (!SettingsKept())
        return;
    list.SaveToFile(SettingsFolder() + fileName, nfPrivate);
}

// ---- Start-up and shut-down ----

void TfrmMain::FormCreate(TObject *) {
    // Saves that a killed copy of the program left half done would pile up beside the files.
    if (SettingsKept()) {
        RemoveAbandonedTemps(SettingsFileName());
        RemoveAbandonedTemps(SettingsFolder() + "cmdList.ini");
    }
    SaveDialog1->SetInitialDir(SettingsPlace().ExeFolder);
    LoadSettings();
    LoadHistory();
    // A folder the code page cannot name is said once, through the error display, after
    // everything else has started.
    if (SettingsPlace().Notice)
        throw Exception(*SettingsPlace().Notice);
}

void TfrmMain::LoadHistory() {
    // What the list will hold, built here and handed to the box in one step: the list as it is
    // (empty at start), replaced by the basic commands, followed by the entered ones not yet in
    // it. Until the entered commands are read, cmdList.ini counts as unread (a failing
    // default.ini skips the merge).
    FEnteredListUnread = mnuSettingAddLoad->Checked();
    TStrings &items = cmbCmd->Items();
    std::vector<AnsiString> history;
    for (int i = 0; i < items.Count(); ++i)
        history.push_back(items[i]);
    if (mnuSettingDefaultLoad->Checked())
        if (std::optional<std::vector<AnsiString>> basic = ReadListFile("default.ini"))
            history = std::move(*basic);
    if (mnuSettingAddLoad->Checked()) {
        std::optional<std::vector<AnsiString>> read;
        try {
            read = ReadListFile("cmdList.ini");
        } catch (...) {
            // The basic commands read so far stay in the box.
            items.Clear();
            items.AddStrings(std::move(history));
            throw;
        }
        FEnteredListUnread = false;
        std::vector<AnsiString> entered = std::move(read).value_or(std::vector<AnsiString>());
        // An entry is skipped when the history, as it grows, already holds it with letters
        // compared without regard to case.
        MergeHistory(history, entered);
    }
    items.Clear();
    items.AddStrings(std::move(history));
}

void TfrmMain::FormShow(TObject *) {
    btnRun->SetFocus();
    MemoConsole->SetText("");
    cmbCmd->SetText("");
    const AnsiString argument = FirstProgramArgument();
    if (!argument.empty()) {
        const AnsiString longPath = ToLongPath(argument);
        ChDir(ExtractFilePath(longPath));
    }
    AddOutput(Prompt());
    cmbCmd->SetFocus();
}

void TfrmMain::FormCloseQuery(TObject *, bool &) {
    SaveSettings();
    if (!mnuSettingCmdSave->Checked() || !SettingsKept())
        return;
    const AnsiString path = SettingsFolder() + "cmdList.ini";
    if (FEnteredListUnread && FileExists(path)) {
        std::fprintf(stderr, "quellun: %s は起動時に読めなかったため、上書きしません\n",
                     path.c_str());
        return;
    }
    try {
        SaveListFile("cmdList.ini", HistoryToSave());
        FHistorySaveFailed = false;
    } catch (const std::exception &e) {
        // The user can always leave: asked from outside (a termination signal, the end of the
        // session), or asked again after being told, the program ends without the file. The
        // failure then goes to the log.
        if (Application->EndingFromOutside() || FHistorySaveFailed) {
            std::fprintf(stderr, "quellun: 入力したコマンドを %s に保存できません: %s\n",
                         path.c_str(), FailureText(e).c_str());
            return;
        }
        FHistorySaveFailed = true;
        throw Exception(HistorySaveFailureText(e, path));
    }
}

TStringList TfrmMain::HistoryToSave() const {
    TStringList history;
    history.Assign(cmbCmd->Items());
    // A command still running when the window closes is saved with the entry its run adds
    // when it ends, which is after this save: the close ends its child and then the program.
    // Runs started inside another run end first, so they come first.
    for (auto it = FRunningCommands.rbegin(); it != FRunningCommands.rend(); ++it)
        history.Add(it->Command);
    return history;
}
