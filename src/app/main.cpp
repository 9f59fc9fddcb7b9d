// The program entry: the application object, the main window, the message loop.
#include "app/uMain.h"
#include "console/ConsoleReDirect.h"

int main(int argc, char **argv) {
    Application->Initialize(argc, argv);
    std::vector<AnsiString> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    SetProgramArguments(std::move(args));
    // While a child runs, the window keeps handling its messages.
    SetDefaultMessagePump([] { Application->ProcessMessages(); });
    Application->CreateForm(frmMain);
    Application->Run();
    return 0;
}
