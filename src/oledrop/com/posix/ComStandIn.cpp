// The toolkit-free part of the COM and OLE stand-in: global memory, CF_HDROP blocks and their
// reading, storage media, registered clipboard formats, the OLE initialisation count, and the
// file-list data object.
#include "oledrop/com/ComStandIn.h"
#include "oledrop/com/ComObject.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_set>

// ---- Global memory ------------------------------------------------------------------------

namespace {

struct TGlobalBlock {
    std::vector<unsigned char> Bytes;
    int LockCount = 0;
};

// Every live block, so that a stale or foreign handle is refused instead of followed.
std::unordered_set<TGlobalBlock *> &LiveBlocks() {
    static std::unordered_set<TGlobalBlock *> blocks;
    return blocks;
}

TGlobalBlock *FindBlock(HGLOBAL h) {
    auto *block = static_cast<TGlobalBlock *>(h);
    return LiveBlocks().count(block) ? block : nullptr;
}

} // namespace

// The flags are ignored, so every block behaves as GHND would. The handle is the block's own
// address, and the block stays alive, outside any owner, until GlobalFree takes it back.
HGLOBAL GlobalAlloc(UINT, std::size_t dwBytes) {
    auto block = std::make_unique<TGlobalBlock>();
    // Always zeroed, and never empty, so that a lock gives a usable pointer.
    block->Bytes.assign(std::max<std::size_t>(dwBytes, 1), 0);
    LiveBlocks().insert(block.get());
    return block.release();
}

// The pointer stays valid until GlobalFree, because the byte vector is never resized after
// allocation.
LPVOID GlobalLock(HGLOBAL hMem) {
    TGlobalBlock *block = FindBlock(hMem);
    if (!block)
        return nullptr;
    ++block->LockCount;
    return block->Bytes.data();
}

// Gives TRUE while other locks remain and FALSE once the last one goes. For example, after two
// locks the first unlock gives TRUE and the second gives FALSE. An unknown or unlocked handle also
// gives FALSE.
BOOL GlobalUnlock(HGLOBAL hMem) {
    TGlobalBlock *block = FindBlock(hMem);
    if (!block || block->LockCount == 0)
        return FALSE;
    --block->LockCount;
    return block->LockCount > 0 ? TRUE : FALSE;
}

std::size_t GlobalSize(HGLOBAL hMem) {
    TGlobalBlock *block = FindBlock(hMem);
    return block ? block->Bytes.size() : 0;
}

// A null handle counts as freed. An unknown handle is handed back as the failure value. A known
// block is freed whatever its lock count.
HGLOBAL GlobalFree(HGLOBAL hMem) {
    if (!hMem)
        return nullptr;
    TGlobalBlock *block = FindBlock(hMem);
    if (!block)
        return hMem;
    LiveBlocks().erase(block);
    delete block;
    return nullptr;
}

std::size_t GlobalBlocksInUse() {
    return LiveBlocks().size();
}

namespace {

// Keeps a global block locked for as long as it lives.
class TGlobalLock {
public:
    // FData is null when the handle is unknown, and the destructor then skips the unlock, so a
    // lock it never took is not undone.
    explicit TGlobalLock(HGLOBAL h) : FHandle(h), FData(static_cast<char *>(GlobalLock(h))) {}
    ~TGlobalLock() {
        if (FData)
            GlobalUnlock(FHandle);
    }
    TGlobalLock(const TGlobalLock &) = delete;
    TGlobalLock &operator=(const TGlobalLock &) = delete;

    char *Data() const { return FData; }

private:
    HGLOBAL FHandle;
    char *FData;
};

} // namespace

// ---- CF_HDROP blocks -------------------------------------------------------------------------

HGLOBAL CreateDropFilesGlobal(const std::vector<std::string> &names) {
    // The size covers the header, each name plus its NUL, and the final NUL. For {"a", "bc"} it is
    // sizeof(DROPFILES) + 6. With no names, only the header and one NUL are written, and the block
    // reads back as zero names.
    std::size_t size = sizeof(DROPFILES) + 1;
    for (const std::string &name : names)
        size += name.size() + 1;
    HGLOBAL h = GlobalAlloc(GHND, size);
    TGlobalLock lock(h);
    DROPFILES header{};
    // The names start right after the header; pt and fNC stay zero.
    header.pFiles = sizeof(DROPFILES);
    header.fWide = FALSE;
    std::memcpy(lock.Data(), &header, sizeof header);
    char *p = lock.Data() + sizeof(DROPFILES);
    for (const std::string &name : names) {
        std::memcpy(p, name.data(), name.size());
        p += name.size() + 1; // the block is zeroed, so the NUL is already there
    }
    return h;
}

namespace {

// The names of a locked CF_HDROP block, as pointers into it; empty for a block we cannot read.
std::vector<const char *> DropFileNames(HDROP hDrop, const char *data) {
    std::vector<const char *> names;
    const std::size_t size = GlobalSize(hDrop);
    // The header must fit in the block before it is copied out.
    if (!data || size < sizeof(DROPFILES))
        return names;
    DROPFILES header;
    std::memcpy(&header, data, sizeof header);
    // Wide names are not produced by this stand-in and not read by the program.
    if (header.fWide || header.pFiles >= size)
        return names;
    const char *p = data + header.pFiles;
    const char *end = data + size;
    // Stops at an empty string, which is the list's final NUL. A trailing name with no NUL before
    // the block's end is left out. For example, "a\0bc\0\0" gives "a" and "bc".
    while (p < end && *p) {
        const char *nul = static_cast<const char *>(std::memchr(p, 0, end - p));
        if (!nul)
            break;
        names.push_back(p);
        p = nul + 1;
    }
    return names;
}

} // namespace

// The pointers into the block are only valid while this call's lock lasts.
UINT DragQueryFileA(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch) {
    TGlobalLock lock(hDrop);
    std::vector<const char *> names = DropFileNames(hDrop, lock.Data());
    if (iFile == 0xFFFFFFFFu)
        return static_cast<UINT>(names.size());
    // An index past the end gives 0, the same as an empty name.
    if (iFile >= names.size())
        return 0;
    const std::size_t length = std::strlen(names[iFile]);
    if (!lpszFile)
        return static_cast<UINT>(length);
    if (cch == 0)
        return 0;
    // For example, a name of length 5 with cch 3 copies 2 characters and a NUL, and gives 2.
    const std::size_t copied = std::min<std::size_t>(length, cch - 1);
    std::memcpy(lpszFile, names[iFile], copied);
    lpszFile[copied] = '\0';
    return static_cast<UINT>(copied);
}

std::string DragQueryFileName(HDROP hDrop, UINT iFile, char32_t &unheld, std::string &utf8) {
    unheld = 0;
    // The first call gives the length without the NUL, so the buffer has room for the whole name.
    // The resize then drops the NUL.
    std::string name(DragQueryFileA(hDrop, iFile, nullptr, 0) + 1, '\0');
    name.resize(DragQueryFileA(hDrop, iFile, name.data(), static_cast<UINT>(name.size())));
    utf8 = name;
    return name;
}

// The block is freed here, so the handle must not be used afterwards.
void DragFinish(HDROP hDrop) {
    GlobalFree(hDrop);
}

// ---- Storage media ------------------------------------------------------------------------

void ReleaseStgMedium(STGMEDIUM *pmedium) {
    if (!pmedium)
        return;
    // A medium with a release object belongs to that object: it frees the data itself.
    if (pmedium->pUnkForRelease) {
        pmedium->pUnkForRelease->Release();
    } else if (pmedium->tymed == TYMED_HGLOBAL) {
        GlobalFree(pmedium->hGlobal);
    }
    pmedium->tymed = TYMED_NULL;
    pmedium->hGlobal = nullptr;
    pmedium->pUnkForRelease = nullptr;
}

// ---- Registered clipboard formats ----------------------------------------------------------

namespace {

struct TCaseInsensitiveLess {
    bool operator()(const std::string &a, const std::string &b) const {
        // Compares bytes after std::tolower, so "Files" and "FILES" map to the same id.
        return std::lexicographical_compare(
            a.begin(), a.end(), b.begin(), b.end(),
            [](unsigned char x, unsigned char y) { return std::tolower(x) < std::tolower(y); });
    }
};

} // namespace

UINT RegisterClipboardFormatA(LPCSTR lpszFormat) {
    static std::map<std::string, UINT, TCaseInsensitiveLess> formats;
    static UINT nextId = 0xC000;
    if (!lpszFormat || !*lpszFormat)
        return 0;
    auto it = formats.find(lpszFormat);
    if (it != formats.end())
        return it->second;
    // The ids run from 0xC000 to 0xFFFF, which gives room for 16384 distinct names.
    if (nextId > 0xFFFF)
        return 0;
    UINT id = nextId++;
    formats.emplace(lpszFormat, id);
    return id;
}

// ---- OLE initialisation -------------------------------------------------------------------

namespace {
int OleInitCount = 0;
}

HRESULT OleInitialize(LPVOID) {
    // Only the first call gives S_OK; later ones give S_FALSE. Each call must still be matched by
    // an OleUninitialize for IsOleInitialized to turn false.
    return OleInitCount++ == 0 ? S_OK : S_FALSE;
}

void OleUninitialize() {
    // Calls beyond the matching ones are ignored, so the count never goes below zero.
    if (OleInitCount > 0)
        --OleInitCount;
}

bool IsOleInitialized() {
    return OleInitCount > 0;
}

// ---- The file-list data object --------------------------------------------------------------

namespace {

// The object is Owned and its count starts at 0, so the first ComPtr holds its only reference, and
// the last Release deletes it.
class TFileListDataObject final
    : public TComObject<IDataObject, TComLifetime::Owned, IID_IDataObject> {
public:
    explicit TFileListDataObject(std::vector<std::string> names) : FNames(std::move(names)) {}

    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC *pformatetc) override {
        if (!pformatetc)
            return E_INVALIDARG;
        // With an empty list there is nothing to offer as CF_HDROP, so the format is refused.
        if (pformatetc->cfFormat != CF_HDROP || FNames.empty())
            return DV_E_FORMATETC;
        // tymed is a bit mask; any request that includes TYMED_HGLOBAL is accepted.
        if (!(pformatetc->tymed & TYMED_HGLOBAL))
            return DV_E_TYMED;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC *pformatetcIn, STGMEDIUM *pmedium) override {
        if (!pmedium)
            return E_INVALIDARG;
        HRESULT hr = QueryGetData(pformatetcIn);
        if (hr != S_OK)
            return hr;
        pmedium->tymed = TYMED_HGLOBAL;
        // A new block is built on each call, and pUnkForRelease is null, so ReleaseStgMedium frees
        // it with GlobalFree.
        pmedium->hGlobal = CreateDropFilesGlobal(FNames);
        pmedium->pUnkForRelease = nullptr;
        return S_OK;
    }

private:
    // The destructor is private, so only the base's Release can end the object.
    ~TFileListDataObject() override = default;

    std::vector<std::string> FNames;
};

} // namespace

ComPtr<IDataObject> CreateFileListDataObject(std::vector<std::string> names) {
    // The ComPtr's AddRef takes the count from 0 to 1, and that is the one reference the caller
    // receives.
    return ComPtr<IDataObject>(new TFileListDataObject(std::move(names)));
}
