// Qt backend of the standard controls: TMemo on Scintilla's Qt widget (its set-up and use are
// ScintillaView.cpp's; here its creation, font and messages), TComboBox on an editable
// QComboBox with Qt's own completion, insertion and Enter handling switched off, TButton on
// QPushButton. Byte positions of the line edits are converted to and from character positions
// here.
#include "QtNative.h"
#include "QtSciView.h"

#include "forms/Forms.h"
#include "forms/StdCtrls.h"
#include "rtl/SysUtils.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStyleHints>

#include <Scintilla.h>
#include <ScintillaEditBase.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>

using namespace qtb;

// TMemo

namespace {

TSciView *ViewOf(const TMemo *memo) {
    return static_cast<TSciView *>(WidgetOf(const_cast<TMemo *>(memo)));
}

std::uint32_t Bgr(const QColor &c) {
    return static_cast<std::uint32_t>(c.red()) | static_cast<std::uint32_t>(c.green()) << 8 |
           static_cast<std::uint32_t>(c.blue()) << 16;
}

// The widget's font on the view's default style: face, size in points (hundredths, from the
// pixels the form asks for at the screen's density) and weight.
void ApplyFont(ScintillaEditBase *view) {
    const QFont f = view->font();
    const QByteArray face = f.family().toUtf8();
    int hundredths = 0;
    if (f.pixelSize() > 0)
        hundredths =
            f.pixelSize() * 72 * SC_FONT_SIZE_MULTIPLIER / std::max(view->logicalDpiY(), 1);
    else if (f.pointSizeF() > 0)
        hundredths = static_cast<int>(f.pointSizeF() * SC_FONT_SIZE_MULTIPLIER);
    if (hundredths > 0)
        view->send(SCI_STYLESETSIZEFRACTIONAL, STYLE_DEFAULT, hundredths);
    view->send(SCI_STYLESETFONT, STYLE_DEFAULT, reinterpret_cast<sptr_t>(face.constData()));
    view->send(SCI_STYLESETWEIGHT, STYLE_DEFAULT, f.weight());
}

} // namespace

std::intptr_t TMemo::Sci(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) const {
    return ViewOf(this)->send(message, wParam, lParam);
}

TMemo::TViewColours TMemo::NativeColours() const {
    const QPalette p = QApplication::palette("QPlainTextEdit");
    return {Bgr(p.color(QPalette::Active, QPalette::Text)),
            Bgr(p.color(QPalette::Active, QPalette::Base)),
            Bgr(p.color(QPalette::Active, QPalette::Highlight)),
            Bgr(p.color(QPalette::Active, QPalette::HighlightedText))};
}

int TMemo::NativeCodePage() const {
    return SC_CP_UTF8;
}

void TMemo::NativeHoldRedraw(bool) {
    // The Qt layer paints only when the window is next served, and sets its scroll bars without
    // drawing them: nothing to hold.
}

void TMemo::CreateHandle() {
    auto *w = new TSciView([this] {
        ApplyFont(ViewOf(this));
        DefineStyles();
    });
    InstallViewAccessibility();
    // A memo takes no drops: files or text dragged onto it are refused, and only a control
    // registered as a drop target accepts them. (The component would insert them as text.)
    w->setAcceptDrops(false);
    w->viewport()->setAcceptDrops(false);
    // The frame a text field has.
    w->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    FNative->widget = w;
    FNative->client = w;
    SetUpView();
    ApplyFont(w);
    DefineStyles();
    NativeApplyOptions();
    AttachNative();
}

// TComboBox

namespace {

QComboBox *ComboOf(const TComboBox *box) {
    return static_cast<QComboBox *>(WidgetOf(const_cast<TComboBox *>(box)));
}

// Changing the list leaves the edited text, its selection and "no current entry" as they were:
// the list of a Windows combo box and its edit field are independent, while QComboBox would
// show the first entry added to an empty list, or the next one when the current is removed.
class TKeepEdit {
public:
    explicit TKeepEdit(QComboBox *combo)
        : FCombo(combo), FText(combo->lineEdit()->text()), FIndex(combo->currentIndex()),
          FCursor(combo->lineEdit()->cursorPosition()),
          FSelStart(combo->lineEdit()->selectionStart()),
          FSelLength(static_cast<int>(combo->lineEdit()->selectedText().size())) {}
    ~TKeepEdit() {
        QLineEdit *edit = FCombo->lineEdit();
        if (FIndex == -1 && FCombo->currentIndex() != -1)
            FCombo->setCurrentIndex(-1);
        if (edit->text() != FText) {
            edit->setText(FText);
            if (FSelStart >= 0)
                edit->setSelection(FSelStart, FSelLength);
            else
                edit->setCursorPosition(FCursor);
        }
    }
    TKeepEdit(const TKeepEdit &) = delete;
    TKeepEdit &operator=(const TKeepEdit &) = delete;

private:
    QComboBox *FCombo;
    QString FText;
    int FIndex, FCursor, FSelStart, FSelLength;
};

} // namespace

void TComboBox::NativeInsertItems(int index, const AnsiString *items, int count) {
    QComboBox *c = ComboOf(this);
    const int before = c->count();
    TKeepEdit keep(c);
    if (count == 1) {
        c->insertItem(index, ToQ(items[0]));
    } else {
        QStringList list;
        list.reserve(count);
        for (int i = 0; i < count; ++i)
            list.append(ToQ(items[i]));
        c->insertItems(index, list);
    }
    if (c->count() != before + count)
        throw EStringListError();
}

void TComboBox::NativeDeleteItem(int index) {
    QComboBox *c = ComboOf(this);
    TKeepEdit keep(c);
    c->removeItem(index);
}

void TComboBox::NativeClearItems() {
    QComboBox *c = ComboOf(this);
    TKeepEdit keep(c);
    c->clear();
}

namespace qtb {

void SteadyCaretForLength(qsizetype length) {
    // The blink is the application's setting: the other text fields hold short texts.
    static const int blink = QGuiApplication::styleHints()->cursorFlashTime();
    QGuiApplication::styleHints()->setCursorFlashTime(length > kSteadyCaretLength ? 0 : blink);
}

} // namespace qtb

void TComboBox::CreateHandle() {
    auto *w = new QComboBox;
    w->setEditable(true);
    // The list holds exactly what the program puts there.
    w->setInsertPolicy(QComboBox::NoInsert);
    w->setDuplicatesEnabled(true);
    w->setCompleter(nullptr);
    w->setMaxVisibleItems(FDropDownCount);
    // Every entry is one line in the box's font, so the drop-down takes every row's size from
    // the first: asking each of many thousand entries for its size made the first opening slow.
    if (auto *list = qobject_cast<QListView *>(w->view()))
        list->setUniformItemSizes(true);
    QLineEdit *edit = w->lineEdit();
    // No length limit of its own (QLineEdit's default cuts a line at 32,767 characters).
    edit->setMaxLength(std::numeric_limits<int>::max());
    // Enter and leaving the field must not make QComboBox pick an entry matching the text (it
    // would replace the typed letter case with the entry's).
    QObject::disconnect(edit, &QLineEdit::returnPressed, w, nullptr);
    QObject::disconnect(edit, &QLineEdit::editingFinished, w, nullptr);
    // Drags are for the combo box widget itself (the drop target watches that one), not for the
    // line edit inside it.
    edit->setAcceptDrops(false);
    w->setAcceptDrops(true);
    // Qt draws the whole line at every blink of the caret: a line of a hundred thousand
    // characters cost a few percent of a core while the window sat idle. The caret holds still
    // while the box holds a long line.
    QObject::connect(edit, &QLineEdit::textChanged, edit,
                     [](const QString &text) { qtb::SteadyCaretForLength(text.size()); });
    FNative->widget = w;
    FNative->client = w;
    FNative->keyTarget = edit;
    // Enter has done its work in OnKeyDown/OnKeyPress; QComboBox's own use of it is off.
    FNative->keyHook = [](QKeyEvent *e) {
        return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    };
    w->setCurrentIndex(-1);
    edit->clear();
    AttachNative();
}

AnsiString TComboBox::Text() const {
    return FromQ(ComboOf(this)->lineEdit()->text());
}

AnsiString TComboBox::CheckedText(char32_t &unheld) const {
    const QString text = ComboOf(this)->lineEdit()->text();
    unheld = FirstUnheld(text);
    return FromQ(text);
}

void TComboBox::SetText(const AnsiString &text) {
    ComboOf(this)->lineEdit()->setText(ToQ(text));
}

int TComboBox::ItemIndex() const {
    return ComboOf(this)->currentIndex();
}

void TComboBox::SetItemIndex(int index) {
    QComboBox *c = ComboOf(this);
    c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
}

namespace {
int SelStartChars(const QLineEdit *edit) {
    return edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
}
} // namespace

int TComboBox::SelStart() const {
    const QLineEdit *edit = ComboOf(this)->lineEdit();
    return Utf8Length(QStringView(edit->text()).left(SelStartChars(edit)));
}

void TComboBox::SetSelStart(int value) {
    QLineEdit *edit = ComboOf(this)->lineEdit();
    edit->setCursorPosition(PosFromBytes(edit->text(), std::max(value, 0)));
}

int TComboBox::SelLength() const {
    return Utf8Length(ComboOf(this)->lineEdit()->selectedText());
}

void TComboBox::SetSelLength(int value) {
    QLineEdit *edit = ComboOf(this)->lineEdit();
    const QString t = edit->text();
    const int start = SelStartChars(edit);
    const int startBytes = Utf8Length(QStringView(t).left(start));
    const int end = PosFromBytes(t, startBytes + std::max(value, 0));
    if (end > start)
        edit->setSelection(start, end - start);
    else
        edit->setCursorPosition(start);
}

AnsiString TComboBox::SelText() const {
    return FromQ(ComboOf(this)->lineEdit()->selectedText());
}

void TComboBox::SetDropDownCount(int value) {
    FDropDownCount = value;
    if (HandleAllocated())
        ComboOf(this)->setMaxVisibleItems(value);
}

void TComboBox::SetItemHeight(int value) {
    FItemHeight = value;
}

bool TComboBox::DroppedDown() const {
    if (!HandleAllocated())
        return false;
    const QAbstractItemView *view = ComboOf(this)->view();
    return view && view->isVisible();
}

void TComboBox::SetDroppedDown(bool value) {
    QComboBox *c = ComboOf(this);
    if (value)
        c->showPopup();
    else
        c->hidePopup();
}

// TButton

void TButton::CreateHandle() {
    auto *w = new QPushButton(ToQ(FCaption));
    w->setAutoDefault(false);
    QObject::connect(w, &QPushButton::clicked, w, [this] { CallGuarded([this] { Click(); }); });
    FNative->widget = w;
    FNative->client = w;
    // Enter clicks the focused button, as Space does.
    FNative->keyHook = [w](QKeyEvent *e) {
        if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter)
            return false;
        w->click();
        return true;
    };
    AttachNative();
}

void TButton::SetCaption(const AnsiString &caption) {
    FCaption = caption;
    if (HandleAllocated())
        static_cast<QPushButton *>(FNative->widget.data())->setText(ToQ(caption));
}

// TEdit

namespace {
QLineEdit *LineEditOf(const TEdit *edit) {
    return static_cast<QLineEdit *>(WidgetOf(const_cast<TEdit *>(edit)));
}
} // namespace

void TEdit::CreateHandle() {
    auto *w = new QLineEdit;
    w->setMaxLength(std::numeric_limits<int>::max());
    FNative->widget = w;
    FNative->client = w;
    // Enter and Escape have done their work in OnKeyDown; they go no further (a parent would
    // take Enter for its default button).
    FNative->keyHook = [](QKeyEvent *e) {
        return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter ||
               e->key() == Qt::Key_Escape;
    };
    AttachNative();
}

AnsiString TEdit::Text() const {
    return FromQ(LineEditOf(this)->text());
}

void TEdit::SetText(const AnsiString &text) {
    LineEditOf(this)->setText(ToQ(text));
}

AnsiString TEdit::SelText() const {
    return FromQ(LineEditOf(this)->selectedText());
}

void TEdit::SelectAll() {
    LineEditOf(this)->selectAll();
}

// TCheckBox

void TCheckBox::CreateHandle() {
    auto *w = new QCheckBox(ToQ(FCaption));
    w->setChecked(FChecked);
    QObject::connect(w, &QCheckBox::clicked, w,
                     [this](bool checked) { CallGuarded([&] { Clicked(checked); }); });
    FNative->widget = w;
    FNative->client = w;
    AttachNative();
}

void TCheckBox::SetCaption(const AnsiString &caption) {
    FCaption = caption;
    if (HandleAllocated())
        static_cast<QCheckBox *>(FNative->widget.data())->setText(ToQ(caption));
}

void TCheckBox::SetChecked(bool value) {
    FChecked = value;
    if (HandleAllocated())
        static_cast<QCheckBox *>(FNative->widget.data())->setChecked(value);
}

// TLabel

void TLabel::CreateHandle() {
    auto *w = new QLabel(ToQ(FCaption));
    w->setTextFormat(Qt::PlainText);
    w->setFocusPolicy(Qt::NoFocus);
    FNative->widget = w;
    FNative->client = w;
    AttachNative();
}

void TLabel::SetCaption(const AnsiString &caption) {
    FCaption = caption;
    if (HandleAllocated())
        static_cast<QLabel *>(FNative->widget.data())->setText(ToQ(caption));
}
