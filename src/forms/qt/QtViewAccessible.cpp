// The output view as assistive technologies read it on Linux: Scintilla's Qt widget has no
// accessible interface of its own, so the view gets one here, read as Qt reads its own text
// fields (AT-SPI through Qt's bridge): its text, character count, caret and selection, the text at
// an offset by character, word and line, the extents of a character on the screen, the colour
// and weight of the text there, and notices of text coming in or going and of the caret moving.
//
// Offsets are Qt's: UTF-16 code units of the text as ToQ gives it (a byte that is no UTF-8 is
// one unit, as the component counts it too). The component keeps the offset of every line's
// start itself (its line character index), so that an offset is found from a line, not from
// the start of the text.
#include "QtNative.h"
#include "QtSciView.h"

#include <Scintilla.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QScrollBar>

#include <algorithm>

namespace qtb {

namespace {

// Qt's own rules for the text at, before and after an offset (by character, word, sentence,
// line), applied to a few lines of the view around the offset instead of the whole text.
class TTextPiece : public QAccessibleTextInterface {
public:
    explicit TTextPiece(QString text) : FText(std::move(text)) {}
    // Only the text is read by the boundary rules; the piece has no caret, selection or place on
    // the screen of its own.
    void selection(int, int *start, int *end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override { return FText.mid(start, end - start); }
    int characterCount() const override { return static_cast<int>(FText.size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int *start, int *end) const override {
        *start = *end = 0;
        return {};
    }

private:
    QString FText;
};

QString Rgb(sptr_t bgr) {
    return QStringLiteral("rgb(%1,%2,%3)")
        .arg(bgr & 0xFF)
        .arg((bgr >> 8) & 0xFF)
        .arg((bgr >> 16) & 0xFF);
}

class TViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TViewAccessible(TSciView *view) : QAccessibleWidget(view, QAccessible::EditableText) {
        QObject::connect(view, &ScintillaEditBase::notify, view,
                         [this](Scintilla::NotificationData *scn) { Notified(*scn); });
        // Qt may make the interface while no assistive technology listens (for a change of
        // name): the view then goes on without notices of changes, and without the line
        // character index, which costs a pass over every insertion.
        if (QAccessible::isActive())
            Listen();
    }

    void *interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.multiLine = true;
        s.editable = true;
        s.selectableText = true;
        return s;
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return text(0, characterCount());
        return QAccessibleWidget::text(t);
    }

    // The text.
    QString text(int startOffset, int endOffset) const override {
        const sptr_t start = PositionOf(startOffset), end = PositionOf(endOffset);
        if (end <= start)
            return {};
        const auto *bytes = reinterpret_cast<const char *>(
            Sci(SCI_GETRANGEPOINTER, static_cast<uptr_t>(start), end - start));
        return ToQ(std::string_view(bytes, static_cast<std::size_t>(end - start)));
    }
    int characterCount() const override { return OffsetOf(Sci(SCI_GETLENGTH)); }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int *start,
                         int *end) const override {
        return AroundLine(offset, type, start, end, &QAccessibleTextInterface::textAtOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int *start,
                             int *end) const override {
        return AroundLine(offset, type, start, end, &QAccessibleTextInterface::textBeforeOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int *start,
                            int *end) const override {
        return AroundLine(offset, type, start, end, &QAccessibleTextInterface::textAfterOffset);
    }

    // The caret and the selection.
    int cursorPosition() const override { return OffsetOf(Sci(SCI_GETCURRENTPOS)); }
    void setCursorPosition(int position) override {
        Sci(SCI_GOTOPOS, static_cast<uptr_t>(PositionOf(position)));
    }
    int selectionCount() const override {
        return Sci(SCI_GETSELECTIONSTART) != Sci(SCI_GETSELECTIONEND) ? 1 : 0;
    }
    void selection(int index, int *start, int *end) const override {
        *start = *end = 0;
        if (index != 0 || selectionCount() == 0)
            return;
        *start = OffsetOf(Sci(SCI_GETSELECTIONSTART));
        *end = OffsetOf(Sci(SCI_GETSELECTIONEND));
    }
    void setSelection(int index, int start, int end) override {
        if (index == 0)
            addSelection(start, end);
    }
    void addSelection(int start, int end) override {
        Sci(SCI_SETSELECTION, static_cast<uptr_t>(PositionOf(end)), PositionOf(start));
    }
    void removeSelection(int index) override {
        if (index == 0)
            Sci(SCI_SETEMPTYSELECTION, static_cast<uptr_t>(Sci(SCI_GETCURRENTPOS)));
    }

    // Where characters are on the screen.
    QRect characterRect(int offset) const override {
        const sptr_t pos = PositionOf(offset);
        const int x = static_cast<int>(Sci(SCI_POINTXFROMPOSITION, 0, pos));
        const int y = static_cast<int>(Sci(SCI_POINTYFROMPOSITION, 0, pos));
        const sptr_t next = Sci(SCI_POSITIONAFTER, static_cast<uptr_t>(pos));
        int width = 0;
        if (next > pos && Sci(SCI_POINTYFROMPOSITION, 0, next) == y)
            width = static_cast<int>(Sci(SCI_POINTXFROMPOSITION, 0, next)) - x;
        if (width <= 0)
            width =
                static_cast<int>(Sci(SCI_TEXTWIDTH, STYLE_DEFAULT, reinterpret_cast<sptr_t>(" ")));
        const int height = static_cast<int>(
            Sci(SCI_TEXTHEIGHT,
                static_cast<uptr_t>(Sci(SCI_LINEFROMPOSITION, static_cast<uptr_t>(pos)))));
        const QPoint topLeft = View()->viewport()->mapToGlobal(QPoint(x, y));
        return QRect(topLeft, QSize(width, height));
    }
    int offsetAtPoint(const QPoint &point) const override {
        const QPoint p = View()->viewport()->mapFromGlobal(point);
        const sptr_t pos = Sci(SCI_CHARPOSITIONFROMPOINTCLOSE, static_cast<uptr_t>(p.x()), p.y());
        return pos < 0 ? -1 : OffsetOf(pos);
    }
    void scrollToSubstring(int startIndex, int endIndex) override {
        Sci(SCI_SCROLLRANGE, static_cast<uptr_t>(PositionOf(endIndex)), PositionOf(startIndex));
    }

    // The colour and weight of the text at an offset, over the run of the same style in its
    // line.
    QString attributes(int offset, int *startOffset, int *endOffset) const override {
        const sptr_t length = Sci(SCI_GETLENGTH);
        const sptr_t pos = std::min(PositionOf(offset), length);
        const sptr_t line = Sci(SCI_LINEFROMPOSITION, static_cast<uptr_t>(pos));
        const sptr_t lineStart = Sci(SCI_POSITIONFROMLINE, static_cast<uptr_t>(line));
        const sptr_t lineEnd =
            Sci(SCI_POSITIONFROMLINE, static_cast<uptr_t>(line + 1)) < 0
                ? length
                : std::max(Sci(SCI_POSITIONFROMLINE, static_cast<uptr_t>(line + 1)), pos);
        const sptr_t style = Sci(SCI_GETSTYLEAT, static_cast<uptr_t>(pos));
        sptr_t from = pos, to = pos;
        while (from > lineStart && Sci(SCI_GETSTYLEAT, static_cast<uptr_t>(from - 1)) == style)
            --from;
        while (to < lineEnd && Sci(SCI_GETSTYLEAT, static_cast<uptr_t>(to)) == style)
            ++to;
        *startOffset = OffsetOf(from);
        *endOffset = OffsetOf(std::max(to, pos));
        char face[256] = {};
        Sci(SCI_STYLEGETFONT, static_cast<uptr_t>(style), reinterpret_cast<sptr_t>(face));
        const double points =
            static_cast<double>(Sci(SCI_STYLEGETSIZEFRACTIONAL, static_cast<uptr_t>(style))) /
            SC_FONT_SIZE_MULTIPLIER;
        return QStringLiteral("font-family:\"%1\";font-size:%2pt;font-weight:%3;color:%4;"
                              "background-color:%5;")
            .arg(QString::fromUtf8(face))
            .arg(points)
            .arg(Sci(SCI_STYLEGETWEIGHT, static_cast<uptr_t>(style)))
            .arg(Rgb(Sci(SCI_STYLEGETFORE, static_cast<uptr_t>(style))))
            .arg(Rgb(Sci(SCI_STYLEGETBACK, static_cast<uptr_t>(style))));
    }

private:
    TSciView *View() const { return static_cast<TSciView *>(widget()); }
    sptr_t Sci(unsigned message, uptr_t w = 0, sptr_t l = 0) const {
        return View()->send(message, w, l);
    }
    // Once something reads the view, the component tells of every insertion and removal (the
    // view asks for no notices while nothing reads it).
    void Listen() const {
        Sci(SCI_SETMODEVENTMASK, SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT | SC_MOD_BEFOREDELETE);
    }
    // The component keeps the line character index per document: a new document (a large text
    // cleared) starts without it. Asked for only once something reads the view.
    void NeedIndex() const {
        if (!(Sci(SCI_GETLINECHARACTERINDEX) & SC_LINECHARACTERINDEX_UTF16)) {
            Sci(SCI_ALLOCATELINECHARACTERINDEX, SC_LINECHARACTERINDEX_UTF16);
            Listen();
        }
    }
    // The offset of a byte position, and the byte position of an offset (the end of the text
    // for one past it).
    int OffsetOf(sptr_t pos) const {
        NeedIndex();
        const sptr_t line = Sci(SCI_LINEFROMPOSITION, static_cast<uptr_t>(pos));
        const sptr_t lineStart = Sci(SCI_POSITIONFROMLINE, static_cast<uptr_t>(line));
        return static_cast<int>(
            Sci(SCI_INDEXPOSITIONFROMLINE, static_cast<uptr_t>(line), SC_LINECHARACTERINDEX_UTF16) +
            Sci(SCI_COUNTCODEUNITS, static_cast<uptr_t>(lineStart), pos));
    }
    sptr_t PositionOf(int offset) const {
        NeedIndex();
        if (offset <= 0)
            return 0;
        const sptr_t line = Sci(SCI_LINEFROMINDEXPOSITION, static_cast<uptr_t>(offset),
                                SC_LINECHARACTERINDEX_UTF16);
        const sptr_t lineStart = Sci(SCI_POSITIONFROMLINE, static_cast<uptr_t>(line));
        const sptr_t within = offset - Sci(SCI_INDEXPOSITIONFROMLINE, static_cast<uptr_t>(line),
                                           SC_LINECHARACTERINDEX_UTF16);
        const sptr_t pos =
            Sci(SCI_POSITIONRELATIVECODEUNITS, static_cast<uptr_t>(lineStart), within);
        // Past the end, the component answers 0.
        return pos == 0 && within > 0 ? Sci(SCI_GETLENGTH) : pos;
    }

    // One of Qt's boundary rules, on the line that holds `offset` with the lines on each side.
    using TBoundaryRule = QString (QAccessibleTextInterface::*)(int, QAccessible::TextBoundaryType,
                                                                int *, int *) const;
    QString AroundLine(int offset, QAccessible::TextBoundaryType type, int *start, int *end,
                       TBoundaryRule rule) const {
        if (type == QAccessible::NoBoundary)
            return (static_cast<const QAccessibleTextInterface *>(this)->*rule)(offset, type, start,
                                                                                end);
        const sptr_t lines = Sci(SCI_GETLINECOUNT);
        const sptr_t line = Sci(SCI_LINEFROMPOSITION, static_cast<uptr_t>(PositionOf(offset)));
        const sptr_t first = std::max<sptr_t>(0, line - 1);
        const sptr_t from = Sci(SCI_POSITIONFROMLINE, static_cast<uptr_t>(first));
        const sptr_t to = line + 2 < lines
                              ? Sci(SCI_POSITIONFROMLINE, static_cast<uptr_t>(line + 2))
                              : Sci(SCI_GETLENGTH);
        const int base = OffsetOf(from);
        const TTextPiece piece(text(base, OffsetOf(to)));
        const QString found = (piece.*rule)(offset - base, type, start, end);
        if (*start >= 0)
            *start += base;
        if (*end >= 0)
            *end += base;
        return found;
    }

    void Notified(const Scintilla::NotificationData &scn) {
        if (!QAccessible::isActive())
            return;
        QObject *view = View();
        switch (static_cast<int>(scn.nmhdr.code)) {
        case SCN_MODIFIED: {
            const int flags = static_cast<int>(scn.modificationType);
            const sptr_t pos = static_cast<sptr_t>(scn.position);
            const std::size_t length = static_cast<std::size_t>(scn.length);
            if (flags & SC_MOD_INSERTTEXT) {
                QAccessibleTextInsertEvent e(
                    view, OffsetOf(pos),
                    ToQ(std::string_view(scn.text ? scn.text : "", scn.text ? length : 0)));
                QAccessible::updateAccessibility(&e);
            } else if (flags & SC_MOD_BEFOREDELETE) {
                FRemovedAt = OffsetOf(pos);
                FRemoved = text(FRemovedAt, OffsetOf(pos + static_cast<sptr_t>(length)));
            } else if (flags & SC_MOD_DELETETEXT) {
                QAccessibleTextRemoveEvent e(view, FRemovedAt, FRemoved);
                QAccessible::updateAccessibility(&e);
                FRemoved.clear();
            }
            break;
        }
        case SCN_UPDATEUI:
            if (static_cast<int>(scn.updated) & SC_UPDATE_SELECTION) {
                QAccessibleTextCursorEvent e(view, cursorPosition());
                QAccessible::updateAccessibility(&e);
            }
            break;
        default:
            break;
        }
    }

    int FRemovedAt = 0;
    QString FRemoved;
};

QAccessibleInterface *ViewAccessible(const QString &, QObject *object) {
    if (auto *view = dynamic_cast<TSciView *>(object))
        return new TViewAccessible(view);
    return nullptr;
}

} // namespace

void InstallViewAccessibility() {
    static const bool installed = (QAccessible::installFactory(ViewAccessible), true);
    (void)installed;
}

} // namespace qtb
