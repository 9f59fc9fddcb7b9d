// Qt backend of TWinControl: one QWidget per control, created on first use, placed in the
// parent's widget; focus, keys and resizing delivered to the control as messages; and the
// application-wide key filter that gives menu shortcuts the first look at every key.
#include "QtNative.h"

#include "forms/Forms.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCursor>
#include <QFontDatabase>
#include <QVariant>

#include <algorithm>

namespace {
const char *const ControlProperty = "quellunControl";
} // namespace

namespace qtb {

TWinControl *ControlOf(const QObject *o) {
    while (o) {
        const QVariant v = o->property(ControlProperty);
        if (v.isValid())
            return reinterpret_cast<TWinControl *>(v.value<quintptr>());
        // A window of its own (a dialog over a form) belongs to no control of the form.
        if (o->isWidgetType() && static_cast<const QWidget *>(o)->isWindow())
            return nullptr;
        o = o->parent();
    }
    return nullptr;
}

WORD VirtualKey(const QKeyEvent *e) {
    const int k = e->key();
    // Ctrl+Pause comes from X11 and Wayland as the keysym Break, for which Qt has no key.
    constexpr quint32 kKeysymBreak = 0xff6b;
    if ((k == 0 || k == Qt::Key_unknown) && e->nativeVirtualKey() == kKeysymBreak)
        return VK_CANCEL;
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9))
        return static_cast<WORD>(k);
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return static_cast<WORD>(VK_F1 + (k - Qt::Key_F1));
    switch (k) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return VK_TAB;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Pause:
        // Ctrl with Pause is Break, as the keyboard driver of Windows reports it.
        return (e->modifiers() & Qt::ControlModifier) ? VK_CANCEL : VK_PAUSE;
    case Qt::Key_Cancel:
        return VK_CANCEL;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Insert:
        return VK_INSERT;
    case Qt::Key_Delete:
        return VK_DELETE;
    case Qt::Key_Shift:
        return VK_SHIFT;
    case Qt::Key_Control:
        return VK_CONTROL;
    case Qt::Key_Alt:
        return VK_MENU;
    default:
        return 0;
    }
}

TShiftState ShiftOf(Qt::KeyboardModifiers m) {
    TShiftState s = 0;
    if (m & Qt::ShiftModifier)
        s |= ssShift;
    if (m & Qt::ControlModifier)
        s |= ssCtrl;
    if (m & Qt::AltModifier)
        s |= ssAlt;
    return s;
}

AnsiString CharOf(const QKeyEvent *e) {
    // The text of one character only (a surrogate pair is one); the key decides the rest.
    const QString t = e->text();
    const bool one = !t.isEmpty() && t.size() <= 2 && (t.size() == 1 || t[0].isHighSurrogate());
    return KeyCharacter(VirtualKey(e), ShiftOf(e->modifiers()), one ? FromQ(t) : AnsiString());
}

QString MapFontFamily(const AnsiString &name) {
    const QString family = ToQ(name);
    if (QFontDatabase::families().contains(family))
        return family;
    // The Japanese system faces of the window, when they are missing, are replaced by the IPA
    // faces of the same kind (proportional and fixed pitch).
    if (name == "ＭＳ Ｐゴシック" || name == "MS PGothic")
        return QStringLiteral("IPAPGothic");
    if (name == "ＭＳ ゴシック" || name == "MS Gothic")
        return QStringLiteral("IPAGothic");
    return family;
}

QFont MakeFont(const TFont &font, const QFont &base) {
    QFont f(base);
    if (!font.Name.empty())
        f.setFamilies({MapFontFamily(font.Name)});
    if (font.Height > 0)
        f.setPixelSize(font.Height);
    return f;
}

bool TControlFilter::eventFilter(QObject *watched, QEvent *event) {
    TWinControl *ctl = Control;
    if (!ctl)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn:
        // A drop-down list or a menu taking the keyboard for a moment is no change of focus.
        if (static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
            ctl->FocusChanged(true);
        break;
    case QEvent::FocusOut:
        if (static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
            ctl->FocusChanged(false);
        break;
    case QEvent::KeyPress: {
        // A key a child did not want travels on to the parents; only the focused control
        // handles it.
        QWidget *fw = QApplication::focusWidget();
        if (fw && ControlOf(fw) != ctl)
            break;
        auto *ke = static_cast<QKeyEvent *>(event);
        WORD vk = VirtualKey(ke);
        if (ctl->KeyStroke(vk, ShiftOf(ke->modifiers()), CharOf(ke)) &&
            !(ctl->Native()->keyHook && ctl->Native()->keyHook(ke)))
            break;
        ke->accept();
        return true;
    }
    case QEvent::Resize:
        if (ctl->Native() && watched == ctl->Native()->client.data())
            CallGuarded([&] { ctl->AlignControls(); });
        break;
    default:
        break;
    }
    return false;
}

namespace {

// Menu shortcuts come first, whichever control has the focus, as accelerators do on Windows:
// a key that is a shortcut of the form's menu never reaches the focused widget.
class TShortcutFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        auto *ke = static_cast<QKeyEvent *>(event);
        auto *form = dynamic_cast<TForm *>(ControlOf(static_cast<QWidget *>(watched)->window()));
        if (!form || !form->IsShortCut(VirtualKey(ke), ShiftOf(ke->modifiers())))
            return false;
        ke->accept();
        return true;
    }
};

} // namespace

void InstallShortcutFilter() {
    if (!qApp || qApp->property("quellunShortcutFilter").toBool())
        return;
    qApp->installEventFilter(new TShortcutFilter(qApp));
    qApp->setProperty("quellunShortcutFilter", true);
}

} // namespace qtb

using namespace qtb;

TWinControl::TNative *TWinControl::NewNative() {
    return new TNative;
}

void TWinControl::TNativeDeleter::operator()(TNative *native) const {
    delete native;
}

HWND TWinControl::NativeHandle() const {
    return FNative->widget.data();
}

bool TWinControl::HandleAllocated() const {
    return FNative && FNative->widget;
}

void TWinControl::CreateHandle() {
    auto *w = new QWidget;
    FNative->widget = w;
    FNative->client = w;
    AttachNative();
}

void TWinControl::NativeBind() {
    QWidget *w = FNative->widget;
    w->setProperty(ControlProperty, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
    auto *filter = new TControlFilter(this, w);
    FNative->filter = filter;
    w->installEventFilter(filter);
    if (FNative->keyTarget && FNative->keyTarget != w)
        FNative->keyTarget->installEventFilter(filter);
    if (FNative->client && FNative->client != w)
        FNative->client->installEventFilter(filter);
}

void TWinControl::NativeSetCursor() {
    if (!HandleAllocated())
        return;
    // A scroll area shows its content, and its pointer, in its viewport.
    QWidget *w = FNative->widget;
    if (auto *area = qobject_cast<QAbstractScrollArea *>(w))
        w = area->viewport();
    // The widget's own pointer (an I-beam over text) is kept while another one is shown; a null
    // one when it had none of its own and took its parent's.
    const char *const kOwnCursor = "quellunOwnCursor";
    if (FCursor == crDefault) {
        const QVariant own = w->property(kOwnCursor);
        if (!own.isValid())
            return; // it shows its own already
        w->setProperty(kOwnCursor, QVariant());
        if (own.isNull())
            w->unsetCursor();
        else
            w->setCursor(own.value<QCursor>());
        return;
    }
    if (!w->property(kOwnCursor).isValid())
        w->setProperty(kOwnCursor, w->testAttribute(Qt::WA_SetCursor)
                                       ? QVariant::fromValue(w->cursor())
                                       : QVariant(QMetaType::fromType<QCursor>()));
    w->setCursor(Qt::BusyCursor);
}

void TWinControl::NativeDestroy() {
    QWidget *w = FNative->widget;
    if (FNative->filter)
        FNative->filter->Control = nullptr;
    FNative->widget = nullptr;
    FNative->client = nullptr;
    FNative->keyTarget = nullptr;
    FNative->keyHook = nullptr;
    FNative->filter = nullptr;
    if (w) {
        w->setProperty(ControlProperty, QVariant());
        delete w;
    }
}

void TWinControl::NativeSetParent() {
    QWidget *w = FNative->widget;
    QWidget *pw = nullptr;
    if (FParent) {
        FParent->Handle();
        pw = FParent->FNative->client;
    }
    if (w->parentWidget() != pw)
        w->setParent(pw);
}

void TWinControl::NativeSetBounds() {
    if (!HandleAllocated())
        return;
    if (auto *form = dynamic_cast<TForm *>(this)) {
        form->NativePlaceWindow();
        return;
    }
    FNative->widget->setGeometry(FLeft, FTop, FWidth, FHeight);
}

void TWinControl::NativeSetVisible() {
    if (!HandleAllocated() || dynamic_cast<TForm *>(this))
        return;
    // A control without a parent has no place to show in: its widget would be a window.
    if (FParent)
        FNative->widget->setVisible(FVisible);
}

void TWinControl::NativeApplyFont() {
    if (!HandleAllocated() || FParentFont)
        return;
    QWidget *w = FNative->widget;
    w->setFont(MakeFont(FFont, w->font()));
}

void TWinControl::NativeApplyAccessibleName() {
    if (!HandleAllocated())
        return;
    FNative->widget->setAccessibleName(ToQ(FAccessibleName));
    // A combo box's line edit is what has the keyboard and what a screen reader reads.
    if (FNative->keyTarget && FNative->keyTarget != FNative->widget)
        FNative->keyTarget->setAccessibleName(ToQ(FAccessibleName));
}

void TWinControl::NativeTabOrderChanged() {
    TForm *form = GetParentForm(this);
    if (!form || !form->HandleAllocated())
        return;
    std::vector<TWinControl *> controls;
    form->GetTabOrderList(controls);
    std::vector<QWidget *> chain;
    for (TWinControl *c : controls)
        if (c->HandleAllocated())
            chain.push_back(c->Native()->widget);
    // While a form is being built, a control may not have reached the form's window yet; its
    // place in the chain is set again once it has.
    for (std::size_t i = 1; i < chain.size(); ++i)
        if (chain[i - 1]->window() == chain[i]->window())
            QWidget::setTabOrder(chain[i - 1], chain[i]);
}

int TWinControl::ClientWidth() const {
    return FWidth;
}
int TWinControl::ClientHeight() const {
    return FHeight;
}

void TWinControl::Repaint() {
    QWidget *w = WidgetOf(this);
    // A scroll area paints in its viewport; repainting the frame alone would not show new text.
    if (auto *area = qobject_cast<QAbstractScrollArea *>(w))
        area->viewport()->repaint();
    w->repaint();
}

void TWinControl::NativeSetFocus(bool byTab) {
    QWidget *w = WidgetOf(this);
    QWidget *window = w->window();
    if (window->isVisible() && QApplication::activeWindow() != window) {
        window->activateWindow();
        // Offscreen and under a window manager alike, the activation must be there now, so that
        // the focus (and OnEnter) is there when SetFocus returns.
        if (QApplication::activeWindow() != window) {
            QT_WARNING_PUSH
            QT_WARNING_DISABLE_DEPRECATED
            QApplication::setActiveWindow(window);
            QT_WARNING_POP
        }
    }
    w->setFocus(byTab ? Qt::TabFocusReason : Qt::OtherFocusReason);
}

bool TWinControl::Focused() const {
    if (!HandleAllocated())
        return false;
    QWidget *fw = QApplication::focusWidget();
    return fw && (fw == FNative->widget || fw == FNative->keyTarget);
}

TWinControl *FindFocusedControl() {
    QWidget *fw = QApplication::focusWidget();
    return fw ? ControlOf(fw) : nullptr;
}
