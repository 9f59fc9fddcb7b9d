// The IUnknown written once: which interface ids an object answers for, what each answer does
// to the count, and when an owned object frees itself.
#include "oledrop/com/ComObject.h"
#include "oledrop/com/ComStandIn.h"

#include <gtest/gtest.h>

namespace {

// A data object that tells when it is freed; owned ones are made with new.
template <TComLifetime Lifetime>
class TWatched final : public TComObject<IDataObject, Lifetime, IID_IDataObject, IID_IDropTarget> {
public:
    // `initial` is the count the object starts with; `freed` is the caller's flag, set when the
    // destructor runs.
    TWatched(ULONG initial, bool &freed)
        : TComObject<IDataObject, Lifetime, IID_IDataObject, IID_IDropTarget>(initial),
          FFreed(freed) {}
    // Marks the end of the object, whether it came from an owned object's own last Release or from
    // the test's delete.
    ~TWatched() override { FFreed = true; }
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC *, STGMEDIUM *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC *) override { return E_NOTIMPL; }

private:
    // A reference, so the caller's bool must outlive the object.
    bool &FFreed;
};

TEST(ComObject, QueryInterfaceAnswersForIUnknownAndTheNamedIdsOnly) {
    // An id that none of the object's named ids match.
    const IID unknownToIt = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
    struct Case {
        const char *what;
        const IID *iid;
        HRESULT result;
    };
    const Case cases[] = {
        {"IUnknown", &IID_IUnknown, S_OK},
        {"the first id", &IID_IDataObject, S_OK},
        {"a second id", &IID_IDropTarget, S_OK},
        {"an id it does not name", &unknownToIt, E_NOINTERFACE},
    };
    bool freed = false;
    TWatched<TComLifetime::Borrowed> object(1, freed);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Starts non-null so that a refused query is seen to write nullptr.
        void *got = reinterpret_cast<void *>(1);
        // Taken before each query: a granted query must add exactly one reference, which the
        // Release below takes back.
        const ULONG before = object.References();
        EXPECT_EQ(object.QueryInterface(*c.iid, &got), c.result);
        if (c.result == S_OK) {
            EXPECT_EQ(got, static_cast<IDataObject *>(&object));
            EXPECT_EQ(object.References(), before + 1);
            object.Release();
        } else {
            EXPECT_EQ(got, nullptr);
            EXPECT_EQ(object.References(), before);
        }
    }
    // With every granted query released, the count is back at the object's initial 1.
    EXPECT_EQ(object.QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    EXPECT_EQ(object.References(), 1u);
}

TEST(ComObject, OwnedObjectsFreeThemselvesAtTheLastReleaseBorrowedOnesNever) {
    struct Case {
        const char *what;
        TComLifetime lifetime;
        ULONG initial;
    };
    const Case cases[] = {
        {"owned, the first holder takes the first reference", TComLifetime::Owned, 0},
        {"owned, the maker holds one", TComLifetime::Owned, 1},
        {"borrowed", TComLifetime::Borrowed, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        bool freed = false;
        IDataObject *object = nullptr;
        // Only a borrowed object is kept under this typed pointer; for an owned one it stays
        // nullptr, so the delete below does nothing.
        TWatched<TComLifetime::Borrowed> *borrowed = nullptr;
        if (c.lifetime == TComLifetime::Owned) {
            object = new TWatched<TComLifetime::Owned>(c.initial, freed);
        } else {
            borrowed = new TWatched<TComLifetime::Borrowed>(c.initial, freed);
            object = borrowed;
        }
        // An object made with 0 gets its first reference here, so every case reaches 2 at the next
        // AddRef.
        if (c.initial == 0) {
            EXPECT_EQ(object->AddRef(), 1u);
        }
        EXPECT_EQ(object->AddRef(), 2u);
        EXPECT_EQ(object->Release(), 1u);
        EXPECT_FALSE(freed);
        EXPECT_EQ(object->Release(), 0u);
        EXPECT_EQ(freed, c.lifetime == TComLifetime::Owned);
        delete borrowed; // its owner's to free
        // An owned object is already freed by its last Release; a borrowed one only by the delete.
        EXPECT_TRUE(freed);
    }
}

} // namespace
