// The cool bar's band layout and the status bar's texts (toolkit-independent).
#include "ComCtrls.h"

#include <algorithm>

TCoolBar::TCoolBar(TComponent *AOwner) : TWinControl(AOwner) {}

TCoolBar::~TCoolBar() = default;

TStatusBar::TStatusBar(TComponent *AOwner) : TWinControl(AOwner) {}

TStatusBar::~TStatusBar() = default;

void TStatusBar::SetSimpleText(const AnsiString &text) {
    FSimpleText = text;
    // A bar put into a window that already had its own gets one of its own here: nothing else
    // asks for it, and the text is for the user to see now.
    if (!HandleAllocated() && Parent() && Parent()->HandleAllocated())
        Handle();
    else if (HandleAllocated())
        NativeApplyTexts();
}

void TStatusBar::SetAccessibleName(const AnsiString &name) {
    FAccessibleName = name;
    if (HandleAllocated())
        NativeApplyTexts();
}

void TCoolBar::AddBand(TWinControl *control, int minHeight, int width) {
    FBands.push_back({control, minHeight, width});
    if (control) {
        control->SetAlign(alNone);
        control->SetParent(this);
    }
    AlignControls();
}

void TCoolBar::Notification(TComponent *AComponent, TOperation Operation) {
    TWinControl::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    for (TBand &band : FBands)
        if (band.Control == AComponent)
            band.Control = nullptr;
}

void TCoolBar::AlignControls() {
    if (FAligning)
        return;
    TWinControl::AlignControls();
    FAligning = true;
    // One row of bands; each band's control sits after the gripper and fills the band, the last
    // band taking what is left of the bar's width.
    int x = 0;
    const int cw = ClientWidth();
    // A band whose control has gone (or moved elsewhere) keeps its place, empty.
    for (std::size_t i = 0; i < FBands.size(); ++i) {
        TBand &band = FBands[i];
        const bool last = i + 1 == FBands.size();
        const int bandWidth = last && cw > 0 ? std::max(cw - x, 0) : band.Width;
        if (band.Control && band.Control->Parent() == this) {
            const int left = x + FBandIndent;
            const int width = std::max(bandWidth - FBandIndent - FBandEndGap, 0);
            const int height = std::max(band.Control->Height(), band.MinHeight);
            band.Control->SetBounds(left, 0, width, height);
        }
        x += bandWidth;
    }
    FAligning = false;
}

void TCoolBar::ScaleBy(int multiplier, int divider) {
    if (divider != 0 && multiplier != divider) {
        for (TBand &band : FBands) {
            band.MinHeight = MulDivRounded(band.MinHeight, multiplier, divider);
            band.Width = MulDivRounded(band.Width, multiplier, divider);
        }
        // The gripper's room grows with the rest, so that the band's control keeps its place.
        FBandIndent = MulDivRounded(FBandIndent, multiplier, divider);
        FBandEndGap = MulDivRounded(FBandEndGap, multiplier, divider);
    }
    TWinControl::ScaleBy(multiplier, divider);
}
