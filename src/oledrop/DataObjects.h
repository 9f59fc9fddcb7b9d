// A short-lived reader over one OLE data object: asks whether a format is offered on global
// memory and reads the list of dropped files. One reader serves one task and is freed after it.
#pragma once

#include "forms/Controls.h"
#include "oledrop/com/ComTypes.h"
#include "rtl/Classes.h"

class TDataObjectReader : public TObject {
public:
    // Takes a counted reference of its own to the data object.
    explicit TDataObjectReader(IDataObject *dataObject);
    // Releases the data object only; a user of GetDataHandle calls ReleaseMedium first.
    ~TDataObjectReader() override;
    TDataObjectReader(const TDataObjectReader &) = delete;
    TDataObjectReader &operator=(const TDataObjectReader &) = delete;

    // Reads the format on the medium kind into Medium; gives its handle, or null when nothing
    // was read. A medium read before is released first.
    HGLOBAL GetDataHandle(CLIPFORMAT format, DWORD tymed);
    // True when the data object offers the format on global memory.
    bool HasFormat(CLIPFORMAT format);
    void ReleaseMedium();
    // Appends the dropped files' paths, whole and in the source's order; leaves the list as it
    // was when the data object offers no file list.
    void ReadFileNames(TStrings &list);

    bool HasMedium() const { return FHasMedium; }
    const STGMEDIUM &Medium() const { return FMedium; }

private:
    ComPtr<IDataObject> FDataObject;
    STGMEDIUM FMedium{};
    bool FHasMedium = false;
};
