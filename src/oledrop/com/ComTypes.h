// The COM, OLE and shell declarations the drop-target units call. On Windows they are the
// system's own; elsewhere this header declares a small stand-in with the same names and numbers,
// implemented over Qt's drag events (see ComStandIn.h for the parts only the stand-in has).
#pragma once

#include "forms/PlatformTypes.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <utility>

#ifdef _WIN32
#include <windows.h>

#include <ole2.h>
#include <shellapi.h>
#else

// ---- Basic types and results ---------------------------------------------------------------

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;
using LONG = std::int32_t;
using BOOL = int;
using BYTE = std::uint8_t;
using LPSTR = char *;
using LPCSTR = const char *;
using LPVOID = void *;
using CLIPFORMAT = WORD;
using HGLOBAL = void *;
using HDROP = void *;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// COM methods use the platform's calling convention on Windows; here there is only one.
#define STDMETHODCALLTYPE

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT DV_E_FORMATETC = static_cast<HRESULT>(0x80040064u);
constexpr HRESULT DV_E_TYMED = static_cast<HRESULT>(0x80040069u);
constexpr HRESULT DRAGDROP_E_NOTREGISTERED = static_cast<HRESULT>(0x80040100u);
constexpr HRESULT DRAGDROP_E_ALREADYREGISTERED = static_cast<HRESULT>(0x80040101u);
constexpr HRESULT DRAGDROP_E_INVALIDHWND = static_cast<HRESULT>(0x80040102u);
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);

constexpr bool SUCCEEDED(HRESULT hr) {
    return hr >= 0;
}
constexpr bool FAILED(HRESULT hr) {
    return hr < 0;
}

struct POINT {
    LONG x;
    LONG y;
};
struct POINTL {
    LONG x;
    LONG y;
};

// ---- Interface ids -----------------------------------------------------------------------

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
using IID = GUID;
using REFIID = const IID &;

inline bool operator==(const GUID &a, const GUID &b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return false;
    return true;
}
inline bool IsEqualIID(REFIID a, REFIID b) {
    return a == b;
}

// The well-known ids {xxxxxxxx-0000-0000-C000-000000000046} of the interfaces we use.
inline constexpr IID IID_IUnknown = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IDataObject = {
    0x0000010E, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IDropTarget = {
    0x00000122, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// ---- Interfaces ---------------------------------------------------------------------------

// Interfaces are destroyed through Release only, never by delete; hence no virtual destructor.
struct IUnknown {
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **ppvObject) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;

protected:
    ~IUnknown() = default;
};

// Global memory: a movable block that is locked to reach its bytes.
constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

HGLOBAL GlobalAlloc(UINT uFlags, std::size_t dwBytes);
LPVOID GlobalLock(HGLOBAL hMem);
BOOL GlobalUnlock(HGLOBAL hMem);
std::size_t GlobalSize(HGLOBAL hMem);
// Gives null on success, the block itself when it could not be freed.
HGLOBAL GlobalFree(HGLOBAL hMem);

// Clipboard formats with fixed ids.
constexpr CLIPFORMAT CF_TEXT = 1;
constexpr CLIPFORMAT CF_UNICODETEXT = 13;
constexpr CLIPFORMAT CF_HDROP = 15;

constexpr DWORD DVASPECT_CONTENT = 1;
constexpr DWORD TYMED_NULL = 0;
constexpr DWORD TYMED_HGLOBAL = 1;

struct DVTARGETDEVICE;

struct FORMATETC {
    CLIPFORMAT cfFormat;
    DVTARGETDEVICE *ptd;
    DWORD dwAspect;
    LONG lindex;
    DWORD tymed;
};

struct STGMEDIUM {
    DWORD tymed;
    union {
        HGLOBAL hGlobal;
        void *pstm; // other medium kinds are not used here
    };
    IUnknown *pUnkForRelease;
};

// Only the methods the program calls; the stand-in's data objects implement these.
struct IDataObject : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetData(FORMATETC *pformatetcIn, STGMEDIUM *pmedium) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC *pformatetc) = 0;

protected:
    ~IDataObject() = default;
};

constexpr DWORD DROPEFFECT_NONE = 0;
constexpr DWORD DROPEFFECT_COPY = 1;
constexpr DWORD DROPEFFECT_MOVE = 2;
constexpr DWORD DROPEFFECT_LINK = 4;
constexpr DWORD DROPEFFECT_SCROLL = 0x80000000u;

constexpr DWORD MK_LBUTTON = 0x0001;
constexpr DWORD MK_RBUTTON = 0x0002;
constexpr DWORD MK_SHIFT = 0x0004;
constexpr DWORD MK_CONTROL = 0x0008;
constexpr DWORD MK_MBUTTON = 0x0010;
constexpr DWORD MK_ALT = 0x0020;

struct IDropTarget : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE DragEnter(IDataObject *pDataObj, DWORD grfKeyState, POINTL pt,
                                                DWORD *pdwEffect) = 0;
    virtual HRESULT STDMETHODCALLTYPE DragOver(DWORD grfKeyState, POINTL pt, DWORD *pdwEffect) = 0;
    virtual HRESULT STDMETHODCALLTYPE DragLeave() = 0;
    virtual HRESULT STDMETHODCALLTYPE Drop(IDataObject *pDataObj, DWORD grfKeyState, POINTL pt,
                                           DWORD *pdwEffect) = 0;

protected:
    ~IDropTarget() = default;
};

// ---- Functions ----------------------------------------------------------------------------

// The header of a CF_HDROP block: pFiles is the offset of the file names from the block's
// start; the names follow, each ending with NUL, the list with one more NUL.
struct DROPFILES {
    DWORD pFiles;
    POINT pt;
    BOOL fNC;
    BOOL fWide;
};

// iFile 0xFFFFFFFF gives the count; a null buffer gives the name's length without its NUL;
// otherwise the name is copied, cut to cch - 1 characters and a NUL, and the copied length given.
UINT DragQueryFileA(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch);
void DragFinish(HDROP hDrop);
void ReleaseStgMedium(STGMEDIUM *pmedium);

// Ids from 0xC000 upward; the same id for the same name, letters compared without regard to
// case; 0 for an empty name or when the ids run out.
UINT RegisterClipboardFormatA(LPCSTR lpszFormat);

HRESULT OleInitialize(LPVOID pvReserved);
void OleUninitialize();

// Drags over hwnd (a QWidget*) reach the target; the registration holds a reference to it
// until RevokeDragDrop or the widget's destruction.
HRESULT RegisterDragDrop(HWND hwnd, IDropTarget *pDropTarget);
HRESULT RevokeDragDrop(HWND hwnd);

BOOL ScreenToClient(HWND hWnd, POINT *lpPoint);

#endif // !_WIN32

// ---- Shared by both builds ----------------------------------------------------------------

// A counted COM reference: released when the holder lets go.
template <class T> class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes a new reference of its own.
    explicit ComPtr(T *p) : FPtr(p) {
        if (FPtr)
            FPtr->AddRef();
    }
    ComPtr(const ComPtr &other) : ComPtr(other.FPtr) {}
    ComPtr(ComPtr &&other) noexcept : FPtr(std::exchange(other.FPtr, nullptr)) {}
    ~ComPtr() { Reset(); }

    ComPtr &operator=(const ComPtr &other) {
        if (this != &other)
            ComPtr(other).Swap(*this);
        return *this;
    }
    ComPtr &operator=(ComPtr &&other) noexcept {
        ComPtr(std::move(other)).Swap(*this);
        return *this;
    }
    ComPtr &operator=(std::nullptr_t) {
        Reset();
        return *this;
    }

    // Takes over a reference that the caller already owns (no AddRef).
    static ComPtr Adopt(T *p) {
        ComPtr r;
        r.FPtr = p;
        return r;
    }
    // Gives the reference away to the caller (no Release).
    T *Detach() { return std::exchange(FPtr, nullptr); }

    void Reset() {
        if (T *p = std::exchange(FPtr, nullptr))
            p->Release();
    }
    void Swap(ComPtr &other) noexcept { std::swap(FPtr, other.FPtr); }

    T *Get() const { return FPtr; }
    T *operator->() const { return FPtr; }
    explicit operator bool() const { return FPtr != nullptr; }
    // For out parameters: the held reference is released first.
    T **ReleaseAndGetAddressOf() {
        Reset();
        return &FPtr;
    }

private:
    T *FPtr = nullptr;
};

// Where an exception caught at a COM boundary (a COM method, the drag-event bridge) goes.
// The application sets it to its error display; while it is null the message goes to stderr.
extern void (*ComExceptionHandler)(const std::exception &);

// Hands the exception in flight (inside a catch block) to ComExceptionHandler. Never throws.
void ReportComException() noexcept;

// The name of file `iFile` of a CF_HDROP block, whole, in the system's code page. `unheld` gets
// the first character of it that the code page cannot hold exactly (0 when it holds them all; the
// name then has the default character in that place), `utf8` the name in UTF-8, for a message.
// Windows reads the name in UTF-16 (DragQueryFileW) and converts it exactly; the stand-in's
// names are already bytes of the code page (UTF-8), and pass as they are.
std::string DragQueryFileName(HDROP hDrop, UINT iFile, char32_t &unheld, std::string &utf8);
