// A program whose main returns with its window shown and without ever running the main loop, as
// a program that gives up early does: the program's own application object still holds the
// window when the process ends. GuiTest runs it and expects a clean end.
#include "forms/ComCtrls.h"
#include "forms/Forms.h"
#include "forms/Menus.h"
#include "forms/StdCtrls.h"

#include <cstdio>

namespace {

class TProbeForm : public TForm {
public:
    explicit TProbeForm(TComponent *owner) : TForm(owner) {
        auto *memo = new TMemo(this);
        memo->SetParent(this);
        memo->SetAlign(alClient);
        auto *bar = new TCoolBar(this);
        bar->SetParent(this);
        bar->SetAlign(alTop);
        auto *box = new TComboBox(this);
        bar->AddBand(box, 20, 300);
        auto *menu = new TMainMenu(this);
        auto *file = new TMenuItem(this);
        file->SetCaption("ﾌｧｲﾙ(&F)");
        menu->Items()->Add(file);
        SetMenu(menu);
    }
};

} // namespace

int main(int argc, char **argv) {
    Application->Initialize(argc, argv);
    TProbeForm *form = nullptr;
    Application->CreateForm(form);
    form->Show();
    std::puts("main left without Run");
    return 0;
}
