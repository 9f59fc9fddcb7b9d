// The main window's layout and every handler of its components.
#include "uMain.h"

#include "console/ConsoleReDirect.h"
#include "oledrop/com/ComTypes.h"
#include "rtl/FileStreams.h"
#include "rtl/IniFiles.h"
#include "rtl/SysUtils.h"

#include <cstdio>
#include <unordered_set>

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
    // While a child runs, the window keeps handling its messages.
    SetDefaultMessagePump([] { Application->ProcessMessages(); });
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

// The settings file's own name: the executable's, with the extension ".ini".
static AnsiString SettingsName() {
    return ExtractFileName(ChangeFileExt(ExeFileName(), ".ini"));
}

AnsiString SettingsFolder() {
    // Chosen once, so that the start reads and the close writes the same files.
    static const AnsiString folder =
        ChooseSettingsFolder(ExeFolder(), SettingsName(), UserSettingsFolder(kProductName));
    return folder;
}

AnsiString SettingsFileName() {
    return SettingsFolder() + SettingsName();
}

TfrmMain::TfrmMain(TComponent *AOwner) : TForm(AOwner) {
    SetName("frmMain");
    SetCaption(kProductName);
    SetFont(WindowFont());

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

    // Layout, in design pixels.
    SetBounds(194, 107, 666, 533);

    Panel1->SetParent(this);
    Panel1->SetAlign(alTop);
    Panel1->SetBounds(0, 0, 658, 41);
    Panel1->SetCaption("Panel1");
    Panel1->SetTabOrder(1);

    MemoConsole->SetParent(this);
    MemoConsole->SetAlign(alClient);
    MemoConsole->SetBounds(0, 41, 658, 446);
    MemoConsole->SetFont(ConsoleFont());
    MemoConsole->SetScrollBars(ssBoth);
    MemoConsole->SetWordWrap(true);
    MemoConsole->SetText(LineBreak());
    MemoConsole->SetTabOrder(0);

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
    CoolBar1->AddBand(cmbCmd, 20, 571);

    btnRun->SetParent(Panel2);
    btnRun->SetBounds(8, 9, 65, 26);
    btnRun->SetCaption("実行");
    btnRun->SetTabOrder(0);

    // Menus.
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
    mnuSetting->Add(mnuSettingCmdSave);
    mnuSetting->Add(mnuSettingDefaultLoad);
    mnuSetting->Add(mnuSettingAddLoad);
    mnuSetting->Add(mnuSettingWardWrap);
    mnuSetting->Add(mnuSettingAuto);
    mnuMain->Items()->Add(mnuFile);
    mnuMain->Items()->Add(mnuEdit);
    mnuMain->Items()->Add(mnuSetting);
    SetMenu(mnuMain);

    FileDropTarget1->SetControl(cmbCmd);

    // Events.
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
}

// ---- Command dispatcher ----

void TfrmMain::btnRunClick(TObject *) {
    ExecuteCommandLine();
    UpdateCaption();
}

void TfrmMain::UpdateCaption() {
    const AnsiString caption = GetCurrentDir() + " - " + kProductName;
    Application->SetTitle(caption);
    SetCaption(caption);
}

void TfrmMain::ExecuteCommandLine() {
    const AnsiString command = cmbCmd->Text();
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
    if (StartsWith(lowered, "cd ")) {
        ChDir(argumentSource.substr(3));
        AddOutput(Prompt());
        return;
    }
    if (StartsWith(lowered, "chdir ")) {
        ChDir(argumentSource.substr(6));
        AddOutput(Prompt());
        return;
    }

    const AnsiString commandLine = InterpreterPrefix() + command;
    AddOutput(command);
    AnsiString output, error;
    FRunningCommands.push_back(command);
    try {
        RunRedirected(commandLine, output, error);
    } catch (...) {
        FRunningCommands.pop_back();
        throw;
    }
    FRunningCommands.pop_back();
    // The history gets the line that ran, even when the box was changed during the run.
    cmbCmd->Items().Add(command);
    AddOutput(output);
    AddOutput(error);
    AddOutput(Prompt());
}

void TfrmMain::AddOutput(const AnsiString &text) {
    if (MemoConsole->IsEmpty() || MemoConsole->EndsWithLineBreak())
        MemoConsole->AppendText(text + LineBreak());
    else
        MemoConsole->AppendText(LineBreak() + text);
}

// ---- Command box ----

void TfrmMain::cmbCmdKeyDown(TObject *Sender, WORD &Key, TShiftState) {
    if (Key != VK_RETURN)
        return;
    if (LowerAscii(cmbCmd->Text()) == "exit") {
        Close();
        return;
    }
    btnRun->SetFocus();
    try {
        btnRunClick(Sender);
    } catch (...) {
        // The focus goes back to the box on every way out, a failed run included: else the next
        // letters typed would go to the Run button, and Space would run the failed line again.
        cmbCmd->SetFocus();
        throw;
    }
    cmbCmd->SetFocus();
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
    try {
        if (SaveDialog1->Execute()) {
            const AnsiString fileName = DefaultFileExt(SaveDialog1->FileName(), ".txt");
            WriteFileBytes(fileName, MemoConsole->Text());
        }
    } catch (...) {
        // The directory goes back on every way out; the first failure is the one reported.
        try {
            ChDir(savedDir);
        } catch (...) {
        }
        throw;
    }
    ChDir(savedDir);
}

// ---- Dropped files ----

void TfrmMain::FileDropTarget1FileDrop(TObject *, TDragContext &) {
    const TStrings &files = *FileDropTarget1->DroppedFiles();
    // Every name is checked before the text changes, so a refused drop leaves it as it was.
    AnsiString appended;
    for (int i = 0; i < files.Count(); ++i)
        appended += " \"" + QuoteDroppedPath(files[i]) + "\"";
    cmbCmd->SetText(cmbCmd->Text() + appended);
}

// ---- Settings file ----

void TfrmMain::LoadSettings() {
    if (!frmMain || !frmMain->HandleAllocated())
        return;
    TIniFile ini(SettingsFileName());
    frmMain->SetTop(ini.ReadInteger("Form", "Top", 0));
    frmMain->SetLeft(ini.ReadInteger("Form", "Left", 0));
    frmMain->SetHeight(ini.ReadInteger("Form", "Height", 600));
    frmMain->SetWidth(ini.ReadInteger("Form", "Width", 800));
    mnuSettingCmdSave->SetChecked(ini.ReadBool("menu", "CmdSave", true));
    mnuSettingAddLoad->SetChecked(ini.ReadBool("menu", "AddLoad", false));
    mnuSettingDefaultLoad->SetChecked(ini.ReadBool("menu", "DefaultLoad", true));
    MemoConsole->SetWordWrap(ini.ReadBool("option", "WardWrap", false));
    cmbCmd->SetAutoComplete(ini.ReadBool("option", "Auto", false));
    ApplyScrollBarRule();
}

void TfrmMain::SaveSettings() {
    if (!HandleAllocated())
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
        ini.UpdateFile();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "quellun: 設定ファイル %s を保存できません: %s\n", fileName.c_str(),
                     FailureText(e).c_str());
    }
}

// ---- Command lists ----

void TfrmMain::LoadListFile(const AnsiString &fileName, TStrings &list) {
    const AnsiString path = SettingsFolder() + fileName;
    if (FileExists(path))
        list.LoadFromFile(path);
}

void TfrmMain::SaveListFile(const AnsiString &fileName, const TStrings &list) {
    // Commands can hold secrets: a new list is its owner's alone, as the shells keep their
    // histories. An existing one keeps whatever permissions it was given.
    list.SaveToFile(SettingsFolder() + fileName, nfPrivate);
}

// ---- Start-up and shut-down ----

void TfrmMain::FormCreate(TObject *) {
    SaveDialog1->SetInitialDir(ExeFolder());
    LoadSettings();
    if (mnuSettingDefaultLoad->Checked())
        LoadListFile("default.ini", cmbCmd->Items());
    if (mnuSettingAddLoad->Checked()) {
        TStringList entered;
        LoadListFile("cmdList.ini", entered);
        TStrings &history = cmbCmd->Items();
        // An entry is skipped when the history, as it grows, already holds it with letters
        // compared without regard to case. A set of the lowered items answers that at once,
        // where a search of the list for each entry would slow the start of a long history.
        std::unordered_set<AnsiString> present;
        for (int i = 0; i < history.Count(); ++i)
            present.insert(LowerAscii(history[i]));
        const int count = entered.Count();
        for (int i = 0; i < count; ++i)
            if (present.insert(LowerAscii(entered[i])).second)
                history.Add(entered[i]);
    }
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
    if (mnuSettingCmdSave->Checked())
        SaveListFile("cmdList.ini", HistoryToSave());
}

TStringList TfrmMain::HistoryToSave() const {
    TStringList history;
    history.Assign(cmbCmd->Items());
    // A command still running when the window closes is saved with the entry its run adds
    // when it ends, which is after this save: the close ends its child and then the program.
    // Runs started inside another run end first, so they come first.
    for (auto it = FRunningCommands.rbegin(); it != FRunningCommands.rend(); ++it)
        history.Add(*it);
    return history;
}
