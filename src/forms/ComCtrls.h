// The cool bar: a container with bands; each band holds one control, laid out across the bar
// after a small gripper. The status bar: a line of words along the window's bottom edge.
#pragma once

#include "Controls.h"

#include <vector>

class TCoolBar : public TWinControl {
public:
    explicit TCoolBar(TComponent *AOwner);
    ~TCoolBar() override;

    // Adds a band holding `control` (which becomes a child of the bar), at least `minHeight`
    // high and `width` wide.
    void AddBand(TWinControl *control, int minHeight, int width);
    int BandCount() const { return static_cast<int>(FBands.size()); }
    // The control a band holds; null once that control has gone.
    TWinControl *BandControl(int index) const { return FBands[index].Control; }

    void AlignControls() override;
    // The bands' widths and heights scale with the layout.
    void ScaleBy(int multiplier, int divider) override;
    bool CanFocus() const override { return false; }
    // A band whose control goes away keeps its place, empty.
    void Notification(TComponent *AComponent, TOperation Operation) override;

    // Left edge of a band's control: room for the band's gripper, as designed; it scales with
    // the layout (BandIndent()).
    static constexpr int GripperWidth = 9;
    // Room left of a band's control (the gripper) and right of it, at the layout's scale now.
    int BandIndent() const { return FBandIndent; }
    int BandEndGap() const { return FBandEndGap; }

protected:
    void CreateHandle() override;

private:
    struct TBand {
        TWinControl *Control;
        int MinHeight;
        int Width;
    };
    std::vector<TBand> FBands;
    int FBandIndent = GripperWidth;
    int FBandEndGap = 4;
};

// A bar that shows one line of words (SimpleText, UTF-8 text of the program), such as how the
// last command went. It takes no focus; a screen reader finds it as a status bar, under its
// accessible name, and reads its text.
class TStatusBar : public TWinControl {
public:
    explicit TStatusBar(TComponent *AOwner);
    ~TStatusBar() override;

    const AnsiString &SimpleText() const { return FSimpleText; }
    void SetSimpleText(const AnsiString &text);
    const AnsiString &AccessibleName() const { return FAccessibleName; }
    void SetAccessibleName(const AnsiString &name);
    bool CanFocus() const override { return false; }

protected:
    void CreateHandle() override;

private:
    // Backend: the native bar takes the text and the name as they are now.
    void NativeApplyTexts();
    AnsiString FSimpleText;
    AnsiString FAccessibleName;
};
