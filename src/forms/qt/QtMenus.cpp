// Qt backend of menus: a QAction per entry (a QMenu once it has sub-entries). Shortcuts are
// shown in the entry's text only; the keys themselves reach TMainMenu::IsShortCut through the
// application-wide key filter, so no QShortcut competes with the focused widget.
#include "QtNative.h"

#include "forms/Forms.h"
#include "forms/Menus.h"

using namespace qtb;

void TMenuItem::TNativeDeleter::operator()(TNative *native) const {
    delete native;
}

void TMenuItem::NativeInit() {
    FNative.reset(new TNative);
    FNative->action = std::make_unique<QAction>();
    QAction *a = FNative->action.get();
    QObject::connect(a, &QAction::triggered, a, [this] {
        // Qt flips the mark of a checkable entry by itself; here only the program sets it.
        FNative->action->setChecked(FChecked);
        CallGuarded([this] { Click(); });
    });
    NativeUpdate();
}

void TMenuItem::NativeUpdate() {
    QAction *a = FNative->action.get();
    a->setSeparator(IsLine());
    QString text = ToQ(FCaption);
    // The text after a tab is drawn in the shortcut column of the menu.
    if (FShortCut)
        text += QLatin1Char('\t') + ToQ(ShortCutToText(FShortCut));
    // A separator's "-" is its kind, not a text to draw beside the line.
    a->setText(IsLine() ? QString() : text);
    a->setEnabled(FEnabled);
    a->setCheckable(FChecked);
    a->setChecked(FChecked);
    if (FNative->menu)
        FNative->menu->setTitle(ToQ(FCaption));
}

void TMenuItem::NativeInsert(TMenuItem *item) {
    if (!FNative->menu) {
        FNative->menu = std::make_unique<QMenu>();
        QMenu *menu = FNative->menu.get();
        menu->setTitle(ToQ(FCaption));
        QObject::connect(menu, &QMenu::aboutToShow, menu,
                         [this] { CallGuarded([this] { DoPopup(); }); });
        FNative->action->setMenu(menu);
    }
    FNative->menu->addAction(item->FNative->action.get());
}

void TMenuItem::NativeRemove(TMenuItem *item) {
    if (FNative->menu && item->FNative)
        FNative->menu->removeAction(item->FNative->action.get());
}
