// OLE drop-target registration over Qt: a registered widget's drag events become the calls
// OLE would make on its IDropTarget, with the dragged local files offered as CF_HDROP.
#include "oledrop/com/ComStandIn.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <map>
#include <memory>

namespace {

// A local file's path as the bytes the file system knows it by. The URL carries them
// percent-encoded; QUrl's own decoding into text would turn a name that is not UTF-8 into
// another name.
std::string LocalPathBytes(const QUrl &url) {
    std::string path =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
    // A file on another host is named as a network path, as QUrl::toLocalFile names it.
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
        path = "//" + host.toStdString() + path;
    return path;
}

// The local files among the dragged URLs, in the source's order.
std::vector<std::string> LocalFiles(const QMimeData *mime) {
    std::vector<std::string> files;
    if (!mime || !mime->hasUrls())
        return files;
    for (const QUrl &url : mime->urls()) {
        if (url.isLocalFile())
            files.push_back(LocalPathBytes(url));
    }
    return files;
}

DWORD KeyState(const QDropEvent *event) {
    DWORD keys = 0;
    const Qt::KeyboardModifiers mods = event->modifiers();
    const Qt::MouseButtons buttons = event->buttons();
    if (mods & Qt::ShiftModifier)
        keys |= MK_SHIFT;
    if (mods & Qt::ControlModifier)
        keys |= MK_CONTROL;
    if (mods & Qt::AltModifier)
        keys |= MK_ALT;
    if (buttons & Qt::LeftButton)
        keys |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        keys |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        keys |= MK_MBUTTON;
    return keys;
}

DWORD EffectWord(Qt::DropActions actions) {
    DWORD effect = DROPEFFECT_NONE;
    if (actions & Qt::CopyAction)
        effect |= DROPEFFECT_COPY;
    if (actions & Qt::MoveAction)
        effect |= DROPEFFECT_MOVE;
    if (actions & Qt::LinkAction)
        effect |= DROPEFFECT_LINK;
    return effect;
}

POINTL ScreenPoint(QWidget *widget, const QDropEvent *event) {
    const QPoint p = widget->mapToGlobal(event->position().toPoint());
    return POINTL{p.x(), p.y()};
}

// Accepts the event with the action the target chose, or ignores it when it chose none.
void Answer(QDropEvent *event, HRESULT hr, DWORD effect) {
    effect &= DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    if (FAILED(hr) || effect == DROPEFFECT_NONE) {
        event->ignore();
        return;
    }
    if (effect & EffectWord(event->proposedAction())) {
        event->acceptProposedAction();
        return;
    }
    if (effect & DROPEFFECT_COPY)
        event->setDropAction(Qt::CopyAction);
    else if (effect & DROPEFFECT_MOVE)
        event->setDropAction(Qt::MoveAction);
    else
        event->setDropAction(Qt::LinkAction);
    event->accept();
}

struct TRegistration {
    ComPtr<IDropTarget> Target;
    // True between a DragEnter the target was given and its DragLeave or Drop.
    bool InDrag = false;
    // The watch on the widget's destruction, which ends the registration.
    QMetaObject::Connection Destroyed;
};

// The one filter object: it holds the registrations and turns drag events into target calls.
class TDropBridge : public QObject {
public:
    HRESULT Register(QWidget *widget, IDropTarget *target) {
        if (FRegistrations.count(widget))
            return DRAGDROP_E_ALREADYREGISTERED;
        TRegistration &reg = FRegistrations[widget];
        reg.Target = ComPtr<IDropTarget>(target);
        reg.Destroyed =
            connect(widget, &QObject::destroyed, this, [this, widget] { Forget(widget); });
        widget->setAcceptDrops(true);
        // Children that take drops themselves (the line edit of a combo box) would keep the
        // drags from the registered widget; as under OLE, a child without a registration of
        // its own leaves them to its parent.
        for (QWidget *child : widget->findChildren<QWidget *>())
            child->setAcceptDrops(false);
        widget->installEventFilter(this);
        return S_OK;
    }

    HRESULT Revoke(QWidget *widget) {
        if (!FRegistrations.count(widget))
            return DRAGDROP_E_NOTREGISTERED;
        widget->removeEventFilter(this);
        widget->setAcceptDrops(false);
        Forget(widget);
        return S_OK;
    }

    bool IsRegistered(QWidget *widget) const { return FRegistrations.count(widget) != 0; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::DragLeave:
        case QEvent::Drop:
            break;
        case QEvent::ChildPolished: {
            // A child added after the registration leaves its drags to us as well.
            auto *child = static_cast<QChildEvent *>(event)->child();
            if (child && child->isWidgetType() && FRegistrations.count(watched))
                static_cast<QWidget *>(child)->setAcceptDrops(false);
            return false;
        }
        default:
            return false;
        }
        auto *widget = static_cast<QWidget *>(watched);
        if (!FRegistrations.count(widget))
            return false;
        try {
            HandleDragEvent(widget, event);
        } catch (...) {
            // Nothing may cross Qt's event loop; the drag is refused.
            event->ignore();
            ReportComException();
        }
        return true;
    }

private:
    void HandleDragEvent(QWidget *widget, QEvent *event) {
        switch (event->type()) {
        case QEvent::DragEnter: {
            auto *e = static_cast<QDragEnterEvent *>(event);
            // A drag that Qt never closed: close it as OLE would, before the new one.
            Leave(widget);
            EnterOrClose(widget, e);
            break;
        }
        case QEvent::DragMove: {
            auto *e = static_cast<QDragMoveEvent *>(event);
            if (!Registration(widget) || !Registration(widget)->InDrag) {
                EnterOrClose(widget, e);
                break;
            }
            ComPtr<IDropTarget> target = Registration(widget)->Target;
            DWORD effect = EffectWord(e->possibleActions());
            HRESULT hr = target->DragOver(KeyState(e), ScreenPoint(widget, e), &effect);
            Answer(e, hr, effect);
            break;
        }
        case QEvent::DragLeave:
            Leave(widget);
            event->accept();
            break;
        case QEvent::Drop: {
            auto *e = static_cast<QDropEvent *>(event);
            TRegistration *reg = Registration(widget);
            if (!reg || !reg->InDrag) {
                // OLE never drops without an enter first.
                EnterOrClose(widget, e);
            }
            reg = Registration(widget);
            if (!reg || !reg->InDrag) {
                e->ignore();
                break;
            }
            reg->InDrag = false;
            ComPtr<IDropTarget> target = reg->Target;
            ComPtr<IDataObject> data = CreateFileListDataObject(LocalFiles(e->mimeData()));
            DWORD effect = EffectWord(e->possibleActions());
            HRESULT hr = target->Drop(data.Get(), KeyState(e), ScreenPoint(widget, e), &effect);
            // A drop is always handled here, also when the target reports no effect (the
            // program tells the source so by design): the event is accepted with
            // Qt::IgnoreAction, so that Qt offers it to no other widget and the source learns
            // that nothing was copied or moved.
            effect &= DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
            if (SUCCEEDED(hr) && effect != DROPEFFECT_NONE) {
                Answer(e, hr, effect);
            } else {
                e->setDropAction(Qt::IgnoreAction);
                e->accept();
            }
            break;
        }
        default:
            break;
        }
    }

    // Gives the target its DragEnter; true when it chose an effect.
    bool Enter(QWidget *widget, QDropEvent *e) {
        TRegistration *reg = Registration(widget);
        if (!reg)
            return false;
        ComPtr<IDropTarget> target = reg->Target;
        ComPtr<IDataObject> data = CreateFileListDataObject(LocalFiles(e->mimeData()));
        DWORD effect = EffectWord(e->possibleActions());
        reg->InDrag = true;
        HRESULT hr = target->DragEnter(data.Get(), KeyState(e), ScreenPoint(widget, e), &effect);
        Answer(e, hr, effect);
        return e->isAccepted();
    }

    // Qt sends no more events of a drag to a widget that ignored its enter, so a refused enter
    // ends the target's drag at once: it always sees an enter, then a leave or a drop.
    void EnterOrClose(QWidget *widget, QDropEvent *e) {
        if (!Enter(widget, e))
            Leave(widget);
    }

    void Leave(QWidget *widget) {
        TRegistration *reg = Registration(widget);
        if (!reg || !reg->InDrag)
            return;
        reg->InDrag = false;
        ComPtr<IDropTarget> target = reg->Target;
        target->DragLeave();
    }

    // Looked up anew after every call into a target, which may revoke the registration.
    TRegistration *Registration(QWidget *widget) {
        auto it = FRegistrations.find(widget);
        return it == FRegistrations.end() ? nullptr : &it->second;
    }

    void Forget(QWidget *widget) {
        auto it = FRegistrations.find(widget);
        if (it == FRegistrations.end())
            return;
        // Out of the table first: releasing the target may call back into us.
        disconnect(it->second.Destroyed);
        ComPtr<IDropTarget> target = std::move(it->second.Target);
        FRegistrations.erase(it);
    }

    std::map<QObject *, TRegistration> FRegistrations;
};

TDropBridge &Bridge() {
    static TDropBridge bridge;
    return bridge;
}

} // namespace

HRESULT RegisterDragDrop(HWND hwnd, IDropTarget *pDropTarget) {
    if (!IsOleInitialized())
        return CO_E_NOTINITIALIZED;
    if (!hwnd)
        return DRAGDROP_E_INVALIDHWND;
    if (!pDropTarget)
        return E_INVALIDARG;
    return Bridge().Register(static_cast<QWidget *>(hwnd), pDropTarget);
}

HRESULT RevokeDragDrop(HWND hwnd) {
    if (!hwnd)
        return DRAGDROP_E_INVALIDHWND;
    return Bridge().Revoke(static_cast<QWidget *>(hwnd));
}

bool IsDragDropRegistered(HWND hwnd) {
    return hwnd && Bridge().IsRegistered(static_cast<QWidget *>(hwnd));
}

BOOL ScreenToClient(HWND hWnd, POINT *lpPoint) {
    if (!hWnd || !lpPoint)
        return FALSE;
    const QPoint p = static_cast<QWidget *>(hWnd)->mapFromGlobal(QPoint(lpPoint->x, lpPoint->y));
    lpPoint->x = p.x();
    lpPoint->y = p.y();
    return TRUE;
}
