// Drop-effect conversions and clipboard format names.
#include "OleDnDUtils.h"

TDropEffects EffectToDropEffects(DWORD effect) {
    // Example: DROPEFFECT_COPY | DROPEFFECT_LINK gives [ekCopy, ekLink], the byte 2 | 8 = 10.
    TDropEffects result;
    if (effect & DROPEFFECT_COPY)
        result.Include(ekCopy);
    if (effect & DROPEFFECT_MOVE)
        result.Include(ekMove);
    if (effect & DROPEFFECT_LINK)
        result.Include(ekLink);
    return result;
}

DWORD DropEffectsToEffect(TDropEffects effects) {
    // Example: [ekMove, ekLink] gives DROPEFFECT_MOVE | DROPEFFECT_LINK, the word 2 | 4 = 6.
    DWORD result = DROPEFFECT_NONE;
    if (effects.Contains(ekCopy))
        result |= DROPEFFECT_COPY;
    if (effects.Contains(ekMove))
        result |= DROPEFFECT_MOVE;
    if (effects.Contains(ekLink))
        result |= DROPEFFECT_LINK;
    return result;
}

TDropEffect KeyStateToDropEffect(std::uint8_t keyState) {
    const bool shift = (keyState & MK_SHIFT) != 0;
    const bool ctrl = (keyState & MK_CONTROL) != 0;
    // Both keys are tested first, since otherwise Shift alone would already return move.
    if (shift && ctrl)
        return ekLink;
    if (shift)
        return ekMove;
    return ekCopy;
}

// Rows follow ClipFormatIds one for one, so a name's index gives its id; reordering one table
// without the other pairs names with the wrong ids.
const char *const ClipFormatNames[ClipFormatCount] = {
    "CF_BITMAP",
    "CF_DIB",
    "CF_DIF",
    "CF_DSPBITMAP",
    "CF_DSPENHMETAFILE",
    "CF_DSPMETAFILEPICT",
    "CF_DSPTEXT",
    "CF_ENHMETAFILE",
    "CF_HDROP",
    "CF_LOCALE",
    "CF_MAX",
    "CF_METAFILEPICT",
    "CF_OEMTEXT",
    "CF_OWNERDISPLAY",
    "CF_PALETTE",
    "CF_PENDATA",
    "CF_RIFF",
    "CF_SYLK",
    "CF_TEXT",
    "CF_TIFF",
    "CF_UNICODETEXT",
    "CF_WAVE",
};

const CLIPFORMAT ClipFormatIds[ClipFormatCount] = {
    2, 8, 5, 130, 142, 131, 129, 14, 15, 16, 17, 3, 7, 128, 9, 10, 11, 4, 1, 6, 13, 12,
};

const char *const ShellFormatNames[ShellFormatCount] = {
    "Shell IDList Array",
    "Shell Object Offsets",
    "Net Resource",
    "FileGroupDescriptor",
    "FileGroupDescriptorW",
    "FileContents",
    "FileName",
    "FileNameW",
    "PrinterFriendlyName",
    "FileNameMap",
    "FileNameMapW",
    "UniformResourceLocator",
    "Rich Text Format",
    "Embed Source",
    "Embedded Object",
    "Link Source",
    "Object Descriptor",
    "Link Source Descriptor",
};

CLIPFORMAT ClipFormatFromName(const AnsiString &name) {
    // Only names starting with the three characters CF_ are searched; a CF_ name missing from the
    // table falls through and is registered like any other.
    if (name.compare(0, 3, "CF_") == 0) {
        for (int row = 0; row < ClipFormatCount; ++row) {
            if (name == ClipFormatNames[row])
                return ClipFormatIds[row];
        }
    }
    // The registered id is cut to 16 bits to fit CLIPFORMAT, and a failed registration gives 0.
    // Example: FileName does not start with CF_, so every call registers it, and registering the
    // same name again gives the same id.
    return static_cast<CLIPFORMAT>(RegisterClipboardFormatA(name.c_str()) & 0xFFFF);
}
