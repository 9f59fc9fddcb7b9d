// The toolkit-independent part of the component framework: ownership, notices, states and
// the message path of a control. The native windows are the backend's (qt/, win32/).
#include "Controls.h"

#include <algorithm>

TComponent::TComponent(TComponent *AOwner) {
    if (AOwner) {
        if (AOwner->FComponentState & csLoading)
            FComponentState |= csLoading;
        if (AOwner->FComponentState & csDesigning)
            FComponentState |= csDesigning;
        AOwner->InsertComponent(this);
    }
}

TComponent::~TComponent() {
    FComponentState |= csDestroying;
    if (FOwner)
        FOwner->RemoveComponent(this);
    // The newest first, so that a component never outlives one created before it by the same
    // owner. Each one removes itself from the list as it goes.
    while (!FComponents.empty()) {
        TComponent *c = FComponents.back();
        delete c;
    }
}

void TComponent::SetLoading(bool value) {
    if (value)
        FComponentState |= csLoading;
    else
        FComponentState &= ~csLoading;
}

void TComponent::SetDesigning(bool value) {
    if (value)
        FComponentState |= csDesigning;
    else
        FComponentState &= ~csDesigning;
}

void TComponent::Loaded() { FComponentState &= ~csLoading; }

void TComponent::Notification(TComponent *AComponent, TOperation Operation) {
    // A copy: a component may remove others while it hears of a removal.
    std::vector<TComponent *> owned = FComponents;
    for (TComponent *c : owned) {
        if (std::find(FComponents.begin(), FComponents.end(), c) != FComponents.end())
            c->Notification(AComponent, Operation);
    }
}

void TComponent::InsertComponent(TComponent *c) {
    FComponents.push_back(c);
    c->FOwner = this;
    Notification(c, opInsert);
}

void TComponent::RemoveComponent(TComponent *c) {
    Notification(c, opRemove);
    auto it = std::find(FComponents.begin(), FComponents.end(), c);
    if (it != FComponents.end())
        FComponents.erase(it);
    c->FOwner = nullptr;
}

TControl::TControl(TComponent *AOwner) : TComponent(AOwner) {
    WindowProc = [this](TMessage &m) { WndProc(m); };
}

TControl::~TControl() = default;

void TControl::WndProc(TMessage &) {}

LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam) {
    TMessage m{Msg, WParam, LParam, 0};
    if (WindowProc)
        WindowProc(m);
    return m.Result;
}
