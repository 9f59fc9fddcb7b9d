// The program entry: the application object, the main window, the message loop.
#include "app/uMain.h"
#include "oledrop/OleDnD.h"

int main(int argc, char **argv) {
    InitializeProgram(argc, argv);
    std::vector<AnsiString> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    SetProgramArguments(std::move(args));
    Application->CreateForm(frmMain);
    Application->Run();
    OleDnDFinalize();
    return 0;
}
