// The data-object reader.
#include "DataObjects.h"

#include "rtl/SysUtils.h"

#include <string>

namespace {

FORMATETC MakeFormatEtc(CLIPFORMAT format, DWORD tymed) {
    FORMATETC f{};
    f.cfFormat = format;
    f.ptd = nullptr;
    f.dwAspect = DVASPECT_CONTENT;
    f.lindex = -1;
    f.tymed = tymed;
    return f;
}

} // namespace

TDataObjectReader::TDataObjectReader(IDataObject *dataObject) : FDataObject(dataObject) {}

TDataObjectReader::~TDataObjectReader() = default;

HGLOBAL TDataObjectReader::GetDataHandle(CLIPFORMAT format, DWORD tymed) {
    if (!FDataObject)
        return nullptr;
    FORMATETC formatEtc = MakeFormatEtc(format, tymed);
    ReleaseMedium();
    STGMEDIUM medium{};
    if (FDataObject->GetData(&formatEtc, &medium) != S_OK)
        return nullptr;
    FMedium = medium;
    FHasMedium = true;
    return FMedium.hGlobal;
}

bool TDataObjectReader::HasFormat(CLIPFORMAT format) {
    // Callers always give a data object; without one nothing is offered.
    if (!FDataObject)
        return false;
    FORMATETC formatEtc = MakeFormatEtc(format, TYMED_HGLOBAL);
    return FDataObject->QueryGetData(&formatEtc) == S_OK;
}

void TDataObjectReader::ReleaseMedium() {
    if (!FHasMedium)
        return;
    FHasMedium = false;
    ReleaseStgMedium(&FMedium);
}

void TDataObjectReader::ReadFileNames(TStrings &list) {
    HGLOBAL handle = GetDataHandle(CF_HDROP, TYMED_HGLOBAL);
    if (!handle)
        return;
    HDROP drop = static_cast<HDROP>(handle);
    // The drop handle is freed on every way out, the failure of an addition included; after
    // that the reader holds no medium.
    struct TFinish {
        TDataObjectReader &Reader;
        HDROP Drop;
        ~TFinish() {
            DragFinish(Drop);
            Reader.FHasMedium = false;
        }
    } finish{*this, drop};

    const UINT count = DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        // Each name whole, in the system's code page. One the code page cannot hold exactly
        // would put another file's name on the command line (its bytes name "cafe.txt" for
        // "café.txt"): the drop is refused, as names that cmd.exe would change are.
        char32_t unheld = 0;
        std::string utf8;
        const std::string name = DragQueryFileName(drop, i, unheld, utf8);
        if (unheld)
            throw ECodePageError::DroppedName(unheld, utf8);
        list.Add(name);
    }
}
