// The main window: the command box with its history, the Run button and the output view, the
// built-in commands, the settings file and the command lists, start-up and close; stopping a run,
// the view following one live, the find bar, and the status bar with the last run's end.
#pragma once

#include "app/AppPlatform.h"
#include "app/Blocks.h"
#include "app/TerminalText.h"
#include "console/ConsoleReDirect.h"
#include "forms/ActnList.h"
#include "forms/ComCtrls.h"
#include "forms/Dialogs.h"
#include "forms/ExtCtrls.h"
#include "forms/Forms.h"
#include "forms/Menus.h"
#include "forms/StdCtrls.h"
#include "oledrop/OleDnD.h"
#include "rtl/Classes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

class TfrmMain : public TForm {
public:
    explicit TfrmMain(TComponent *AOwner);

    // The window's components, in their declared order.
    TMemo *MemoConsole;
    TPanel *Panel1;
    TCoolBar *CoolBar1;
    TComboBox *cmbCmd;
    TPanel *Panel2;
    TButton *btnRun;
    TMainMenu *mnuMain;
    TMenuItem *mnuFile;
    TMenuItem *mnuEdit;
    TMenuItem *mnuSave;
    TMenuItem *N1;
    TMenuItem *mnuExit;
    TMenuItem *mnuSetting;
    TMenuItem *mnuSettingCmdSave;
    TMenuItem *mnuCmdClear;
    TMenuItem *mnuMemoClear;
    TMenuItem *mnuSettingDefaultLoad;
    TSaveDialog *SaveDialog1;
    TFileDropTarget *FileDropTarget1;
    TMenuItem *N2;
    TMenuItem *mnuEditSelectAll;
    TActionList *ActionList1;
    TEditSelectAll *EditSelectAll1;
    TMenuItem *mnuSettingWardWrap;
    TMenuItem *mnuSettingAuto;
    TMenuItem *mnuSettingAddLoad;
    // Stopping a run, finding in the view, and the view following a run live.
    TMenuItem *N3;
    TMenuItem *mnuEditFind;
    TMenuItem *mnuEditFindNext;
    TMenuItem *mnuEditFindPrevious;
    TMenuItem *N4;
    TMenuItem *mnuEditStop;
    TMenuItem *mnuSettingLive;
    // Asks the children for their colours (FORCE_COLOR=1, CLICOLOR_FORCE=1).
    TMenuItem *mnuSettingColor;
    TPanel *pnlFind;
    TLabel *lblFind;
    TEdit *edtFind;
    TButton *btnFindNext;
    TButton *btnFindPrevious;
    TCheckBox *chkFindCase;
    TLabel *lblFindStatus;
    TButton *btnFindClose;
    // Under the view: how the last run ended, in words.
    TStatusBar *stbStatus;

    // Event handlers.
    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
    void FormCloseQuery(TObject *Sender, bool &CanClose);
    void btnRunClick(TObject *Sender);
    void cmbCmdEnter(TObject *Sender);
    void cmbCmdKeyDown(TObject *Sender, WORD &Key, TShiftState Shift);
    void cmbCmdKeyPress(TObject *Sender, char &Key);
    void FileDropTarget1FileDrop(TObject *aSender, TDragContext &aContext);
    void mnuSaveClick(TObject *Sender);
    void mnuExitClick(TObject *Sender);
    void mnuCmdClearClick(TObject *Sender);
    void mnuMemoClearClick(TObject *Sender);
    void mnuSettingClick(TObject *Sender);
    void mnuSettingCmdSaveClick(TObject *Sender);
    void mnuSettingDefaultLoadClick(TObject *Sender);
    void mnuSettingAddLoadClick(TObject *Sender);
    void mnuSettingWardWrapClick(TObject *Sender);
    void mnuSettingAutoClick(TObject *Sender);
    void FormKeyDown(TObject *Sender, WORD &Key, TShiftState Shift);
    // While runs go on, the words beside each running command anew, once a second (called
    // whenever the window handles its events during a run).
    void TickRunningBlocks();
    // Ctrl+Up, Ctrl+Down: the view's caret to the start of the previous or next typed line.
    void GoToTypedLine(bool previous);
    void mnuEditStopClick(TObject *Sender);
    void mnuEditFindClick(TObject *Sender);
    void mnuEditFindNextClick(TObject *Sender);
    void mnuEditFindPreviousClick(TObject *Sender);
    void edtFindKeyDown(TObject *Sender, WORD &Key, TShiftState Shift);
    void btnFindCloseClick(TObject *Sender);
    void mnuSettingLiveClick(TObject *Sender);
    void mnuSettingColorClick(TObject *Sender);

    // Each run of the interpreter as a block of the view (Blocks.h).
    const TBlocks &Blocks() const { return FBlocks; }
    // [option] NotifyAfter: a run at least this many seconds long is told of when it ends unseen;
    // 0: never.
    int NotifyAfterSeconds() const { return FNotifyAfterSeconds; }

private:
    // The designed window, in the parts a reader looks for: the components and their names,
    // the bar with the command box and the Run button, the view, the find bar, the menus, and
    // the events wired to the handlers.
    void CreateComponents();
    void LayOutBands();
    void LayOutView();
    void LayOutFindBar();
    void LayOutStatusBar();
    void BuildMenus();
    void ConnectEvents();

    void UpdateCaption();
    // The command box's line as it is to run; raises ECodePageError for a character the system's
    // code page cannot hold exactly.
    AnsiString CommandText() const;
    void ExecuteCommandLine();
    void AddOutput(std::string_view text);
    // The line of the view where the text of the next AddOutput begins.
    int NextOutputLine() const;
    // One stream of a run into the view; a line tells how much of it was left out, where it was
    // cut by the run's limits. The error stream's text is drawn in a colour of its own.
    void AddRunOutput(std::string_view text, std::uint64_t leftOut, TRunStream stream);
    // A block as a terminal shows it (TTerminalText), on lines of its own as AddOutput puts it.
    void AddShownOutput(const TShownText &shown);
    // What a live run's filter made of its latest piece, at the end of the view.
    void ShowLiveText(const TShownText &shown);
    // The looks the filters numbered since last asked, to the view.
    void DefineNewStyles();
    // What a run keeps, from [option] OutputLimit.
    std::uint64_t OutputLimitBytes() const;
    void LoadSettings();
    void SaveSettings();
    // The entries of a command list in the folder of the settings file; none when it is not
    // there.
    std::optional<std::vector<AnsiString>> ReadListFile(const AnsiString &fileName);
    // The command box's list at start: the basic commands and the entered ones, as the menus
    // say, in one step.
    void LoadHistory();
    void SaveListFile(const AnsiString &fileName, const TStrings &list);
    // The scroll bars follow word wrap: vertical only while wrapping, both otherwise.
    void ApplyScrollBarRule();
    // The history as it is saved at close: the box's items, then the commands still running.
    TStringList HistoryToSave() const;

    // A run of the interpreter: the command, and what stops it and takes its output live.
    struct TRunningCommand {
        AnsiString Command;
        TRunControl *Control;
    };
    // Runs the line through the interpreter: its output, live or in blocks, and the prompt.
    void RunInterpreter(const AnsiString &command);
    // One stream's notice of what the run's limit left out of it, when anything was.
    void AddLeftOutNotice(std::uint64_t leftOut, const char *streamName);
    // The caption, the pointer over the view and the stop entry, as the runs going on have them.
    void ShowRunState();
    // Asks the innermost run going on to stop.
    void StopInnermostRun();
    // Up in the command box brings back the newest entry when the text is none of them.
    void RecallHistory(WORD &Key, TShiftState Shift);
    void ShowFindBar();
    void HideFindBar();
    bool FindBarFocused() const;
    // Selects the next (or previous) match of the find bar's text in the view from the caret,
    // going round the end once; the bar tells what came of it.
    void FindInView(bool forward);

    // The commands whose runs are going on, the outermost first (a run may start inside
    // another one's wait).
    std::vector<TRunningCommand> FRunningCommands;
    // The caption while no run goes on.
    AnsiString FIdleCaption = "Quellun";
    // The control that had the focus when the find bar opened, to have it back when it closes.
    TWinControl *FFocusBeforeFind = nullptr;
    // [option] Live: whether the settings file named it, or the user turned it on.
    bool FLiveInFile = false;
    // [option] ForceColor: whether the settings file named it, or the user turned it on.
    bool FColorInFile = false;
    // [option] Escapes as the settings file has it ("raw": the output's bytes as they came;
    // else shown as a terminal would show them).
    AnsiString FEscapes;
    bool EscapesRaw() const;
    // The looks of the output's colours, numbered for the view.
    TTerminalStyles FTerminalStyles;
    // Counts what is written to the view, so that a live run sees when its last line is no
    // longer the view's (another run or a command wrote after it).
    std::uint64_t FViewWrites = 0;
    // [option] OutputLimit in megabytes, and whether the settings file named it.
    int FOutputLimitMB = 64;
    bool FOutputLimitInFile = false;
    // [option] NotifyAfter in seconds, and whether the settings file named it.
    int FNotifyAfterSeconds = 10;
    bool FNotifyAfterInFile = false;
    // The runs of the interpreter in the view.
    TBlocks FBlocks;
    std::chrono::steady_clock::time_point FLastTick;
    // The block's mark and words beside its typed line in the view.
    void ShowBlock(const TBlock *block);
    // cmdList.ini was to be merged at start and could not be read: this session's history does
    // not hold what it holds, so it is not written over at the close.
    bool FEnteredListUnread = false;
    // The last close failed to save the history and told the user that closing again ends the
    // program all the same; a run in between takes that back.
    bool FHistorySaveFailed = false;
};

extern TfrmMain *frmMain;

// What the program entry does before it creates the window: OLE for this thread, the
// application object, and the runner and drop target wired to the application (the message
// pump, the end of runs when the program ends, the error display for drag events).
void InitializeProgram(int &argc, char **argv);

// The program arguments after the program name; the first non-empty one names the start folder.
void SetProgramArguments(std::vector<AnsiString> args);
// The first non-empty program argument, or empty when there is none.
AnsiString FirstProgramArgument();

// The most output a run keeps, in megabytes ([option] OutputLimit), for a program whose pointers
// have `pointerBytes` bytes: what its address space can hold at a run's peak (1024 for 64-bit
// programs, 256 for 32-bit ones).
int MostOutputLimitMB(std::size_t pointerBytes = sizeof(void *));
// A value of [option] OutputLimit held to the range a run can keep: 1 to MostOutputLimitMB.
int HeldOutputLimitMB(int configured, std::size_t pointerBytes = sizeof(void *));

// The folder of the settings file and the command lists: beside the executable, or the user's
// own folder when an installed program cannot write beside itself (ChooseSettingsFolder).
AnsiString SettingsFolder();
// False when neither folder has a name the system's code page holds exactly (Windows): the
// settings and lists are then neither read nor written.
bool SettingsKept();
// The settings file: the executable's name with the extension ".ini", in SettingsFolder().
AnsiString SettingsFileName();
