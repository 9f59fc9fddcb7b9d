// The toolkit-free part of the COM stand-in: global memory, CF_HDROP blocks and their reading,
// media, the file-list data object, OLE initialisation and ComPtr.
#include "TestDataObject.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Records how many global blocks exist when the test starts, and TearDown checks that the same
// number is left. Any test that leaks a block, or frees one it does not own, therefore fails at
// its end.
class StandIn : public ::testing::Test {
protected:
    std::size_t BlocksAtStart = GlobalBlocksInUse();
    void TearDown() override { EXPECT_EQ(GlobalBlocksInUse(), BlocksAtStart); }
};

TEST_F(StandIn, GlobalMemoryLocksAndFrees) {
    // GHND asks for a zero-filled block, so the last of the 10 bytes reads 0 without ever being
    // written.
    HGLOBAL h = GlobalAlloc(GHND, 10);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalBlocksInUse(), BlocksAtStart + 1);
    EXPECT_EQ(GlobalSize(h), 10u);
    auto *p = static_cast<unsigned char *>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[9], 0);
    // Unlock returns FALSE once the block's lock count is back to zero, and GlobalFree returns
    // nullptr on success.
    EXPECT_EQ(GlobalUnlock(h), FALSE);
    EXPECT_EQ(GlobalFree(h), nullptr);
    // A freed handle is refused, not followed.
    EXPECT_EQ(GlobalLock(h), nullptr);
    // A second free fails by handing back the handle itself, and the block count stays where
    // TearDown expects it.
    EXPECT_EQ(GlobalFree(h), h);
}

TEST_F(StandIn, DropFilesBlockHasTheHeaderAndDoubleNul) {
    // Each name is followed by its NUL, and the list ends with one more NUL after the last name.
    HGLOBAL h = CreateDropFilesGlobal({"/a b", "/c"});
    const char *p = static_cast<const char *>(GlobalLock(h));
    DROPFILES header;
    std::memcpy(&header, p, sizeof header);
    EXPECT_EQ(header.pFiles, sizeof(DROPFILES));
    EXPECT_EQ(header.fWide, FALSE);
    // Size traced: "/a b" and its NUL take 5 bytes, "/c" and its NUL take 3, and the closing NUL
    // takes 1, all after the header.
    EXPECT_EQ(GlobalSize(h), sizeof(DROPFILES) + 5 + 3 + 1);
    EXPECT_EQ(std::memcmp(p + header.pFiles, "/a b\0/c\0\0", 9), 0);
    GlobalUnlock(h);
    // DragFinish frees the block, which keeps the fixture's block count balanced.
    DragFinish(h);
}

TEST_F(StandIn, DragQueryFileCountsMeasuresAndCuts) {
    HDROP h = CreateDropFilesGlobal({"/tmp/one", "/tmp/two words", "/x"});
    // Index 0xFFFFFFFF asks for the number of names. A real index with no buffer gives that name's
    // length without its NUL, so "/tmp/two words" gives 14.
    EXPECT_EQ(DragQueryFileA(h, 0xFFFFFFFFu, nullptr, 0), 3u);
    EXPECT_EQ(DragQueryFileA(h, 1, nullptr, 0), 14u);
    char buf[64];
    EXPECT_EQ(DragQueryFileA(h, 1, buf, sizeof buf), 14u);
    EXPECT_STREQ(buf, "/tmp/two words");
    // The copy is cut to fit the buffer with its NUL: a buffer of 5 holds "/tmp" and returns 4,
    // and a buffer of 3 holds all of "/x".
    EXPECT_EQ(DragQueryFileA(h, 0, buf, 5), 4u);
    EXPECT_STREQ(buf, "/tmp");
    EXPECT_EQ(DragQueryFileA(h, 2, buf, 3), 2u);
    EXPECT_STREQ(buf, "/x");
    // An index past the last name yields 0 and no text.
    EXPECT_EQ(DragQueryFileA(h, 3, buf, sizeof buf), 0u);
    DragFinish(h);
    // After DragFinish the stale handle is refused, so the count reads 0 instead of freed memory.
    EXPECT_EQ(DragQueryFileA(h, 0xFFFFFFFFu, nullptr, 0), 0u);
}

// With no owner, ReleaseStgMedium frees the block itself and clears hGlobal.
TEST_F(StandIn, ReleaseStgMediumFreesTheBlockOrLeavesItToItsOwner) {
    STGMEDIUM plain{};
    plain.tymed = TYMED_HGLOBAL;
    plain.hGlobal = GlobalAlloc(GHND, 4);
    ReleaseStgMedium(&plain);
    EXPECT_EQ(GlobalBlocksInUse(), BlocksAtStart);
    EXPECT_EQ(plain.hGlobal, nullptr);

    int releases = 0;
    STGMEDIUM owned{};
    owned.tymed = TYMED_HGLOBAL;
    owned.hGlobal = GlobalAlloc(GHND, 4);
    // With an owner set, the owner is released exactly once and the pointer is cleared.
    owned.pUnkForRelease = new TMediumOwner(owned.hGlobal, releases);
    ReleaseStgMedium(&owned);
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(owned.pUnkForRelease, nullptr);
}

// Only a non-empty list asked for as CF_HDROP on TYMED_HGLOBAL is offered. The other three cases
// change one of those three conditions.
TEST_F(StandIn, FileListDataObjectOffersHdropOnGlobalMemoryOnly) {
    struct Case {
        std::vector<std::string> files;
        CLIPFORMAT format;
        DWORD tymed;
        bool offered;
    } cases[] = {
        {{"/a"}, CF_HDROP, TYMED_HGLOBAL, true},
        {{}, CF_HDROP, TYMED_HGLOBAL, false},
        {{"/a"}, CF_TEXT, TYMED_HGLOBAL, false},
        {{"/a"}, CF_HDROP, 4 /* a stream */, false},
    };
    for (const Case &c : cases) {
        // The trace prints the file count, the format and the tymed, so a failing row can be told
        // apart from the others.
        SCOPED_TRACE(testing::Message() << c.files.size() << " " << c.format << " " << c.tymed);
        ComPtr<IDataObject> data = CreateFileListDataObject(c.files);
        FORMATETC f{c.format, nullptr, DVASPECT_CONTENT, -1, c.tymed};
        EXPECT_EQ(data->QueryGetData(&f) == S_OK, c.offered);
        STGMEDIUM m{};
        HRESULT hr = data->GetData(&f, &m);
        EXPECT_EQ(hr == S_OK, c.offered);
        if (hr == S_OK) {
            EXPECT_EQ(m.tymed, TYMED_HGLOBAL);
            // The returned block holds as many names as the list the object was made from.
            EXPECT_EQ(DragQueryFileA(m.hGlobal, 0xFFFFFFFFu, nullptr, 0), c.files.size());
            ReleaseStgMedium(&m);
        }
    }
}

// The ComPtr holds the only reference, so the count is 1.
TEST_F(StandIn, FileListDataObjectBuildsAFreshBlockEachTime) {
    ComPtr<IDataObject> data = CreateFileListDataObject({"/one", "/two"});
    EXPECT_EQ(RefCount(data.Get()), 1u);
    FORMATETC f{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM a{}, b{};
    ASSERT_EQ(data->GetData(&f, &a), S_OK);
    ASSERT_EQ(data->GetData(&f, &b), S_OK);
    // Each GetData builds its own block, so freeing a with DragFinish leaves b readable.
    EXPECT_NE(a.hGlobal, b.hGlobal);
    DragFinish(a.hGlobal);
    char name[16];
    DragQueryFileA(b.hGlobal, 1, name, sizeof name);
    EXPECT_STREQ(name, "/two");
    ReleaseStgMedium(&b);
    void *unknown = nullptr;
    // An interface the object lacks gives E_NOINTERFACE, and the out pointer is left null.
    EXPECT_EQ(data->QueryInterface(IID_IDropTarget, &unknown), E_NOINTERFACE);
    EXPECT_EQ(unknown, nullptr);
}

// Initialisation nests: the second call returns S_FALSE, and OLE stays initialised until the
// matching second uninitialise.
TEST(OleInit, NestsAndEnds) {
    EXPECT_FALSE(IsOleInitialized());
    EXPECT_EQ(OleInitialize(nullptr), S_OK);
    EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
    OleUninitialize();
    EXPECT_TRUE(IsOleInitialized());
    OleUninitialize();
    EXPECT_FALSE(IsOleInitialized());
}

// The object lives on the stack with its own reference of 1, and each step below adds or drops
// one. Adopt takes over the manual AddRef without adding another, and Detach gives up d's
// reference without releasing it. After raw->Release and c going out of scope, the count is back
// at 1.
TEST(ComPtrTest, HoldsAndReleasesReferences) {
    TTestDataObject object({});
    {
        ComPtr<IDataObject> a(&object);
        EXPECT_EQ(object.References(), 2u);
        ComPtr<IDataObject> b = a;
        EXPECT_EQ(object.References(), 3u);
        ComPtr<IDataObject> c = std::move(b);
        EXPECT_EQ(object.References(), 3u);
        EXPECT_FALSE(b);
        a = nullptr;
        EXPECT_EQ(object.References(), 2u);
        object.AddRef();
        ComPtr<IDataObject> d = ComPtr<IDataObject>::Adopt(&object);
        EXPECT_EQ(object.References(), 3u);
        IDataObject *raw = d.Detach();
        EXPECT_EQ(object.References(), 3u);
        raw->Release();
    }
    EXPECT_EQ(object.References(), 1u);
}

} // namespace
