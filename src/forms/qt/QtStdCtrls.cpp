// Qt backend of the standard controls: TMemo on QPlainTextEdit, TComboBox on an editable
// QComboBox with Qt's own completion, insertion and Enter handling switched off, TButton on
// QPushButton. Byte positions are converted to and from character positions here.
#include "QtNative.h"

#include "forms/Forms.h"
#include "forms/StdCtrls.h"
#include "rtl/SysUtils.h"

#include <QAbstractItemView>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>

#include <limits>
#include <memory>

using namespace qtb;

// TMemo

namespace {

QPlainTextEdit *EditOf(const TMemo *memo) {
    return static_cast<QPlainTextEdit *>(WidgetOf(const_cast<TMemo *>(memo)));
}

// The text with the document's block and line separators as "\n", so that positions in it are
// the document's positions.
QString PlainText(const QPlainTextEdit *edit) {
    QString t = edit->document()->toRawText();
    for (QChar &c : t)
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = QLatin1Char('\n');
    return t;
}

// Takes documents the view no longer shows and deletes them on a thread of its own: deleting the
// blocks of tens of megabytes of text takes the window tens of milliseconds, while a new empty
// document takes none. A child of the view, so that the view's end waits for the last deletion.
// A thread that deletes one document. (QThread::create would bring in std::future, whose
// thread-local state makes the program need the dynamic loader by name.)
class TDocumentDeletion : public QThread {
public:
    explicit TDocumentDeletion(QTextDocument *document) : FDocument(document) {}

protected:
    void run() override { delete FDocument; }

private:
    QTextDocument *FDocument;
};

class TDocumentDisposer : public QObject {
public:
    // Found among the view's children by this name (the class has no meta-object of its own for
    // findChild to tell it by).
    static constexpr const char *kName = "quellunDocumentDisposer";

    explicit TDocumentDisposer(QObject *parent) : QObject(parent) { setObjectName(kName); }
    ~TDocumentDisposer() override { Join(); }

    void Dispose(QTextDocument *document) {
        Join();
        // An object without a thread may be deleted from any thread.
        document->setParent(nullptr);
        document->moveToThread(nullptr);
        FWorker = std::make_unique<TDocumentDeletion>(document);
        FWorker->start(QThread::LowPriority);
    }

private:
    void Join() {
        if (FWorker)
            FWorker->wait();
    }
    std::unique_ptr<QThread> FWorker;
};

// Gives the view a new document in place of a large one, with what the view had set on it.
void ReplaceDocument(QPlainTextEdit *edit) {
    QTextDocument *old = edit->document();
    auto *disposer = static_cast<TDocumentDisposer *>(
        edit->findChild<QObject *>(TDocumentDisposer::kName, Qt::FindDirectChildrenOnly));
    if (!disposer)
        disposer = new TDocumentDisposer(edit);
    // Taken from its owner first: the view would delete a document it owns as it lets it go.
    old->setParent(nullptr);
    auto *fresh = new QTextDocument(edit);
    fresh->setDocumentLayout(new QPlainTextDocumentLayout(fresh));
    fresh->setDefaultFont(old->defaultFont());
    fresh->setDocumentMargin(old->documentMargin());
    fresh->setMaximumBlockCount(old->maximumBlockCount());
    edit->setDocument(fresh);
    // Set after: the view decides it anew for a document it is given.
    fresh->setUndoRedoEnabled(old->isUndoRedoEnabled());
    disposer->Dispose(old);
}

// From this many characters on, the view's text is replaced by a new document rather than
// removed from its own.
constexpr int kReplaceDocumentFrom = 64 * 1024;

} // namespace

void TMemo::CreateHandle() {
    auto *w = new QPlainTextEdit;
    w->setTabChangesFocus(true);
    // A memo takes no drops: files or text dragged onto it are refused, and only a control
    // registered as a drop target accepts them. (Qt's editor would paste them as text.)
    w->setAcceptDrops(false);
    w->viewport()->setAcceptDrops(false);
    FNative->widget = w;
    FNative->client = w;
    NativeApplyOptions();
    AttachNative();
}

void TMemo::NativeApplyOptions() {
    if (!HandleAllocated())
        return;
    auto *w = static_cast<QPlainTextEdit *>(FNative->widget.data());
    w->setLineWrapMode(FWordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    const bool h = FScrollBars == ssHorizontal || FScrollBars == ssBoth;
    const bool v = FScrollBars == ssVertical || FScrollBars == ssBoth;
    w->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    w->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // Qt's editor draws the selection of an unfocused view in the inactive colours; a hidden one
    // is drawn in the colours of the text around it.
    QPalette palette;
    if (FHideSelection) {
        palette = QApplication::palette(w);
        palette.setColor(QPalette::Inactive, QPalette::Highlight,
                         palette.color(QPalette::Inactive, QPalette::Base));
        palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                         palette.color(QPalette::Inactive, QPalette::Text));
    }
    w->setPalette(palette);
}

void TMemo::ScrollCaretIntoView() {
    EditOf(this)->ensureCursorVisible();
}

AnsiString TMemo::Text() const {
    return FromQ(PlainText(EditOf(this)));
}

void TMemo::NativeSetText(const AnsiString &text) {
    QPlainTextEdit *edit = EditOf(this);
    if (edit->document()->characterCount() >= kReplaceDocumentFrom)
        ReplaceDocument(edit);
    edit->setPlainText(ToQ(text));
}

int TMemo::GetTextLen() const {
    return Utf8Length(PlainText(EditOf(this)));
}

bool TMemo::IsEmpty() const {
    return EditOf(this)->document()->isEmpty();
}

void TMemo::NativeAppend(std::string_view first, std::string_view second) {
    QPlainTextEdit *edit = EditOf(this);
    QString q = ToQ(first);
    if (!second.empty())
        q += ToQ(second);
    QTextDocument *doc = edit->document();
    QTextCursor c(doc);
    c.movePosition(QTextCursor::End);
    // The layout tells the view of every change at once, and the view then lays out the last
    // screenful of lines again to fit its scroll bar: as costly as a slice of a few hundred
    // lines, for each slice. The view is told once, in NativeShowAppended, instead.
    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    const bool wasBlocked = layout->blockSignals(true);
    c.insertText(q);
    layout->blockSignals(wasBlocked);
}

void TMemo::NativeShowAppended(bool caretToEnd) {
    QPlainTextEdit *edit = EditOf(this);
    QTextDocument *doc = edit->document();
    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    emit layout->documentSizeChanged(layout->documentSize());
    // Painting the text costs as much as a few hundred lines of appending: the view is painted
    // again only when the lines appended since it was last told reach into what it shows (its
    // scroll bar is painted anyway).
    const char *const kShownBlocks = "quellunShownBlocks";
    const int shown = edit->property(kShownBlocks).toInt();
    const int lastVisible =
        edit->cursorForPosition(QPoint(0, edit->viewport()->height())).block().blockNumber();
    if (lastVisible + 1 >= shown)
        edit->viewport()->update();
    edit->setProperty(kShownBlocks, caretToEnd ? 0 : doc->blockCount());
    if (!caretToEnd)
        return;
    QTextCursor c(edit->document());
    c.movePosition(QTextCursor::End);
    edit->setTextCursor(c);
    edit->ensureCursorVisible();
}

bool TMemo::EndsWithLineBreak() const {
    const QTextDocument *doc = EditOf(this)->document();
    const QTextBlock last = doc->lastBlock();
    if (doc->blockCount() > 1 && last.length() == 1)
        return true;
    const QString t = last.text();
    return !t.isEmpty() && t.back() == QChar::LineSeparator;
}

int TMemo::LineCount() const {
    return EditOf(this)->document()->blockCount();
}

int TMemo::SelStart() const {
    QPlainTextEdit *edit = EditOf(this);
    const int pos = edit->textCursor().selectionStart();
    return Utf8Length(QStringView(PlainText(edit)).left(pos));
}

void TMemo::SetSelStart(int value) {
    QPlainTextEdit *edit = EditOf(this);
    QTextCursor c = edit->textCursor();
    c.setPosition(PosFromBytes(PlainText(edit), std::max(value, 0)));
    edit->setTextCursor(c);
}

int TMemo::SelLength() const {
    QPlainTextEdit *edit = EditOf(this);
    const QTextCursor c = edit->textCursor();
    const QString t = PlainText(edit);
    return Utf8Length(
        QStringView(t).mid(c.selectionStart(), c.selectionEnd() - c.selectionStart()));
}

void TMemo::SetSelLength(int value) {
    QPlainTextEdit *edit = EditOf(this);
    QTextCursor c = edit->textCursor();
    const QString t = PlainText(edit);
    const int start = c.selectionStart();
    const int startBytes = Utf8Length(QStringView(t).left(start));
    const int end = PosFromBytes(t, startBytes + std::max(value, 0));
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    edit->setTextCursor(c);
}

AnsiString TMemo::SelText() const {
    QPlainTextEdit *edit = EditOf(this);
    const QTextCursor c = edit->textCursor();
    const QString t = PlainText(edit);
    return FromQ(QStringView(t).mid(c.selectionStart(), c.selectionEnd() - c.selectionStart()));
}

void TMemo::SelectAll() {
    EditOf(this)->selectAll();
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
