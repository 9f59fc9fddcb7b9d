// The output view's widget on Linux: Scintilla's Qt widget, read by assistive technologies
// through an accessible text interface of its own (QtViewAccessible.cpp).
#pragma once

#include <ScintillaEditBase.h>

#include <QEvent>

#include <functional>
#include <utility>

namespace qtb {

// The component's widget, whose font (which the form sets) is the component's default style:
// `fontChanged` gives it to the component each time it changes.
class TSciView : public ScintillaEditBase {
public:
    explicit TSciView(std::function<void()> fontChanged) : FFontChanged(std::move(fontChanged)) {}

protected:
    void changeEvent(QEvent *e) override {
        ScintillaEditBase::changeEvent(e);
        if (e->type() == QEvent::FontChange && FFontChanged)
            FFontChanged();
    }

private:
    std::function<void()> FFontChanged;
};

// Makes the views readable as text by assistive technologies (once for the program): their
// text, caret, selection, the extents and colours of their characters, and notices of text
// coming in and of the caret moving.
void InstallViewAccessibility();

} // namespace qtb
