// Panels: plain containers that group and align other controls. Their caption is kept but
// hidden behind their children, as on the main window.
#pragma once

#include "Controls.h"

class TPanel : public TWinControl {
public:
    explicit TPanel(TComponent *AOwner);
    ~TPanel() override;

    const AnsiString &Caption() const { return FCaption; }
    void SetCaption(const AnsiString &caption) { FCaption = caption; }
    bool CanFocus() const override { return false; }

protected:
    void CreateHandle() override;

private:
    AnsiString FCaption;
};
