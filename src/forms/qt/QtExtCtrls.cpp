// Qt backend of the containers: panels and the cool bar are plain frames; their children are
// placed by the shared alignment code.
#include "QtNative.h"

#include "forms/ComCtrls.h"
#include "forms/ExtCtrls.h"

#include <QFrame>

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
