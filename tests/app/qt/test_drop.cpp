// Files dragged onto the window: appended to the command line as quoted paths when dropped on
// the command box, refused everywhere else. The drags are Qt's own events, built here as the
// window system delivers them to the widgets, so these tests belong to the Qt build: they hold
// the bridge from Qt's drag events to the drop target.
#include "AppHarness.h"
#include "forms/qt/QtNative.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace {

using qtb::WidgetOf;

struct DragResult {
    bool enterAccepted = false;
    bool moveAccepted = false;
    Qt::DropAction enterAction = Qt::IgnoreAction;
};

// Drags `mime` over `target` and drops it there, as the window system would deliver it.
DragResult DragAndDrop(QWidget *target, QMimeData *mime, Qt::DropActions actions = Qt::CopyAction,
                       Qt::KeyboardModifiers mods = Qt::NoModifier) {
    DragResult r;
    const QPoint at(target->width() / 2, target->height() / 2);
    QDragEnterEvent enter(at, actions, mime, Qt::LeftButton, mods);
    QApplication::sendEvent(target, &enter);
    r.enterAccepted = enter.isAccepted();
    r.enterAction = enter.dropAction();
    QDragMoveEvent move(at, actions, mime, Qt::LeftButton, mods);
    QApplication::sendEvent(target, &move);
    r.moveAccepted = move.isAccepted();
    if (r.enterAccepted) {
        QDropEvent drop(QPointF(at), actions, mime, Qt::LeftButton, mods);
        QApplication::sendEvent(target, &drop);
    } else {
        QDragLeaveEvent leave;
        QApplication::sendEvent(target, &leave);
    }
    QApplication::processEvents();
    return r;
}

QMimeData *FilesMime(const std::vector<fs::path> &files) {
    auto *mime = new QMimeData;
    QList<QUrl> urls;
    for (const fs::path &f : files)
        urls << QUrl::fromLocalFile(QString::fromStdString(f.string()));
    mime->setUrls(urls);
    return mime;
}

} // namespace

TEST_F(AppTest, DroppedFilesAreAppendedAsQuotedPaths) {
    const fs::path one = startDir / "one.txt", two = startDir / "two words.txt";
    WriteFile(one, "1");
    WriteFile(two, "2");
    StartWindow();
    frmMain->cmbCmd->SetText("cat");
    std::unique_ptr<QMimeData> mime(FilesMime({one, two}));
    const DragResult r = DragAndDrop(WidgetOf(frmMain->cmbCmd), mime.get());
    EXPECT_TRUE(r.enterAccepted);
    EXPECT_EQ(r.enterAction, Qt::CopyAction);
    EXPECT_EQ(frmMain->cmbCmd->Text(), "cat \"" + one.string() + "\" \"" + two.string() + "\"");
    // Dropping again appends; nothing ran and the history is untouched.
    DragAndDrop(WidgetOf(frmMain->cmbCmd), mime.get());
    EXPECT_EQ(frmMain->cmbCmd->Text(), "cat \"" + one.string() + "\" \"" + two.string() + "\" \"" +
                                           one.string() + "\" \"" + two.string() + "\"");
    EXPECT_TRUE(History().empty());
}

TEST_F(AppTest, ADroppedNameReachesTheShellUnchanged) {
    const fs::path odd = startDir / "a b $HOME \"q\" `x` back\\slash.txt";
    WriteFile(odd, "content");
    StartWindow();
    frmMain->cmbCmd->SetText("printf '%s\\n'");
    std::unique_ptr<QMimeData> mime(FilesMime({odd}));
    DragAndDrop(WidgetOf(frmMain->cmbCmd), mime.get());
    const std::string line = frmMain->cmbCmd->Text();
    TypeAndEnter(line);
    const std::string view = frmMain->MemoConsole->Text();
    EXPECT_NE(view.find("\n" + odd.string() + "\n"), std::string::npos) << view;
}

TEST_F(AppTest, ANameWithALineBreakIsRefusedAndTheLineStays) {
    const fs::path bad = startDir / "two\nlines";
    WriteFile(bad, "x");
    StartWindow();
    frmMain->cmbCmd->SetText("ls");
    std::unique_ptr<QMimeData> mime(FilesMime({startDir / "ok", bad}));
    DragAndDrop(WidgetOf(frmMain->cmbCmd), mime.get());
    EXPECT_EQ(frmMain->cmbCmd->Text(), "ls");
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_TRUE(Boxes()[0].StopIcon);
    EXPECT_TRUE(Boxes()[0].OnlyOk);
}

TEST_F(AppTest, DragsElsewhereOrWithoutFilesAreRefused) {
    const fs::path one = startDir / "one.txt";
    WriteFile(one, "1");
    StartWindow();
    std::unique_ptr<QMimeData> files(FilesMime({one}));
    // The view's drags arrive at its viewport, the part that shows the text.
    auto *memo = static_cast<QAbstractScrollArea *>(WidgetOf(frmMain->MemoConsole));
    for (QWidget *target :
         {static_cast<QWidget *>(memo), memo->viewport(), WidgetOf(frmMain->btnRun)}) {
        SCOPED_TRACE(target->metaObject()->className());
        const std::string viewBefore = frmMain->MemoConsole->Text();
        const DragResult r = DragAndDrop(target, files.get());
        EXPECT_FALSE(r.enterAccepted);
        EXPECT_EQ(frmMain->MemoConsole->Text(), viewBefore);
    }
    std::unique_ptr<QMimeData> text(new QMimeData);
    text->setText("just text");
    const DragResult r = DragAndDrop(WidgetOf(frmMain->cmbCmd), text.get());
    EXPECT_FALSE(r.enterAccepted);
    EXPECT_EQ(frmMain->cmbCmd->Text(), "");
    EXPECT_TRUE(frmMain->FileDropTarget1->DroppedFiles()->Count() == 0);
}
