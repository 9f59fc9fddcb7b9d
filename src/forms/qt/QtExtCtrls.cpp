// Qt backend of the containers: panels and the cool bar are plain frames; their children are
// placed by the shared alignment code. The status bar is Qt's, its text in a label inside.
#include "QtNative.h"

#include "forms/ComCtrls.h"
#include "forms/ExtCtrls.h"

#include <QFrame>
#include <QLabel>
#include <QStatusBar>

void TPanel::CreateHandle() {
    auto *w = new QFrame;
    // The caption lies behind the children on the window, so it is not drawn at all.
    w->setFrameStyle(QFrame::Panel | QFrame::Raised);
    w->setFocusPolicy(Qt::NoFocus);
    FNative->widget = w;
    FNative->client = w;
    AttachNative();
}

void TCoolBar::CreateHandle() {
    auto *w = new QFrame;
    w->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    w->setFocusPolicy(Qt::NoFocus);
    FNative->widget = w;
    FNative->client = w;
    AttachNative();
}

void TStatusBar::CreateHandle() {
    auto *bar = new QStatusBar;
    // The bar lies along the view, not in the window's corner: no grip for resizing.
    bar->setSizeGripEnabled(false);
    bar->setFocusPolicy(Qt::NoFocus);
    // The text is a label of the bar, which a screen reader reads as the bar's content (and is
    // told of when it changes); the bar's own name says what it is.
    auto *label = new QLabel;
    label->setObjectName("text");
    label->setTextFormat(Qt::PlainText);
    label->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(label, 1);
    FNative->widget = bar;
    FNative->client = bar;
    AttachNative();
    NativeApplyTexts();
}

void TStatusBar::NativeApplyTexts() {
    auto *bar = static_cast<QStatusBar *>(FNative->widget.data());
    bar->setAccessibleName(qtb::ToQ(FAccessibleName));
    if (auto *label = bar->findChild<QLabel *>("text"))
        label->setText(qtb::ToQ(FSimpleText));
}
