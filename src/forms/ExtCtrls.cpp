// Panels (toolkit-independent part).
#include "ExtCtrls.h"

TPanel::TPanel(TComponent *AOwner) : TWinControl(AOwner) {}

TPanel::~TPanel() = default;
