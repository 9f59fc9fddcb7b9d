// The program entry: the application object, the main window, the message loop.
#include "app/uMain.h"
#include "console/ConsoleReDirect.h"
#include "oledrop/OleDnD.h"
#include "oledrop/com/ComTypes.h"

int main(int argc, char **argv) {
    // The drop-target units start OLE for this thread before anything else.
    OleDnDInitialize();
    Application->Initialize(argc, argv);
    // An exception raised inside a drag event reaches the error display like any other.
    ComExceptionHandler = [](const std::exception &e) { Application->HandleException(e); };
    std::vector<AnsiString> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    SetProgramArguments(std::move(args));
    // While a child runs, the window keeps handling its messages.
    SetDefaultMessagePump([] { Application->ProcessMessages(); });
    // Closing the window during a run ends the running child instead of waiting for it.
    SetRunCancellation([] { return Application->Terminated(); });
    Application->CreateForm(frmMain);
    Application->Run();
    OleDnDFinalize();
    return 0;
}
