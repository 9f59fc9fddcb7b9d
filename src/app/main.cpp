// The program entry: the application object, the main window, the message loop.
#include "app/uMain.h"
#include "oledrop/OleDnD.h"

int main(int argc, char **argv) {
    InitializeProgram(argc, argv);
    SetProgramArguments(ProgramArgumentsFrom(argc, argv));
    Application->CreateForm(frmMain);
    Application->Run();
    OleDnDFinalize();
    return 0;
}
