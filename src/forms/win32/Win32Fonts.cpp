// Fonts of the forms on Windows: the face the form names at its pixel height, with the Shift-JIS
// character set; where that face is not installed, an installed face of the same pitch that can
// draw Japanese takes its place (the system's mapper alone may pick one that cannot).
#include "Win32Native.h"

#include <cwchar>
#include <map>
#include <utility>
#include <vector>

namespace {

struct TFace {
    std::wstring Name;
    bool FixedPitch;
};

int CALLBACK CollectFace(const LOGFONTW *font, const TEXTMETRICW *metric, DWORD, LPARAM param) {
    auto *faces = reinterpret_cast<std::vector<TFace> *>(param);
    // Faces starting with "@" are the same fonts turned for vertical writing.
    if (font->lfFaceName[0] == L'@')
        return 1;
    // The bit is set for faces that are NOT of fixed pitch.
    faces->push_back({font->lfFaceName, !(metric->tmPitchAndFamily & TMPF_FIXED_PITCH)});
    return 1;
}

// The installed faces with the Shift-JIS character set, or all faces named `name`.
std::vector<TFace> Faces(BYTE charSet, const std::wstring &name = {}) {
    LOGFONTW wanted{};
    wanted.lfCharSet = charSet;
    std::wcsncpy(wanted.lfFaceName, name.c_str(), LF_FACESIZE - 1);
    std::vector<TFace> faces;
    const TWindowDC screen;
    ::EnumFontFamiliesExW(screen.Get(), &wanted, &CollectFace, reinterpret_cast<LPARAM>(&faces),
                          0);
    return faces;
}

// The Japanese system faces the forms name: the "P" ones are proportional.
bool NamesFixedPitch(const AnsiString &name) {
    return name == "ＭＳ ゴシック" || name == "MS Gothic" || name == "ＭＳ 明朝" ||
           name == "MS Mincho";
}

std::wstring InstalledFace(const AnsiString &name) {
    const std::wstring wide = w32::WideFromUtf8(name);
    if (wide.empty() || !Faces(DEFAULT_CHARSET, wide).empty())
        return wide;
    // Another face of the same pitch that has the Shift-JIS character set; a Gothic (sans-serif)
    // one where there is a choice, as the faces named are.
    const bool fixed = NamesFixedPitch(name);
    std::wstring fallback;
    for (const TFace &face : Faces(SHIFTJIS_CHARSET)) {
        if (face.FixedPitch != fixed)
            continue;
        if (face.Name.find(L"Gothic") != std::wstring::npos ||
            face.Name.find(L"ゴシック") != std::wstring::npos)
            return face.Name;
        if (fallback.empty())
            fallback = face.Name;
    }
    return fallback;
}

} // namespace

namespace w32 {

HFONT FontFor(const TFont &font) {
    static std::map<std::pair<AnsiString, int>, HFONT> made;
    const auto key = std::make_pair(font.Name, font.Height);
    if (const auto it = made.find(key); it != made.end())
        return it->second;
    LOGFONTW lf{};
    // A negative height is the character height, without the internal leading.
    lf.lfHeight = -font.Height;
    lf.lfCharSet = SHIFTJIS_CHARSET;
    lf.lfQuality = DEFAULT_QUALITY;
    lf.lfPitchAndFamily =
        static_cast<BYTE>(NamesFixedPitch(font.Name) ? FIXED_PITCH | FF_MODERN : VARIABLE_PITCH);
    std::wcsncpy(lf.lfFaceName, InstalledFace(font.Name).c_str(), LF_FACESIZE - 1);
    HFONT hfont = ::CreateFontIndirectW(&lf);
    if (!hfont)
        hfont = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    made.emplace(key, hfont);
    return hfont;
}

} // namespace w32
