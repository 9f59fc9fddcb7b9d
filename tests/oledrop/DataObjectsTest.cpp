// The data-object reader over a drag source's data object.
#include "oledrop/DataObjects.h"

#include "TestDataObject.h"

#include <gtest/gtest.h>

namespace {

class Reader : public ::testing::Test {
protected:
    std::size_t BlocksAtStart = GlobalBlocksInUse();
    void TearDown() override { EXPECT_EQ(GlobalBlocksInUse(), BlocksAtStart); }
};

// Copies the list into a vector so a whole list can be compared in one assertion.
std::vector<std::string> Entries(const TStringList &list) {
    std::vector<std::string> v;
    for (int i = 0; i < list.Count(); ++i)
        v.push_back(list.Get(i));
    return v;
}

// The reader adds its own reference (1 to 2) and drops it when destroyed.
TEST_F(Reader, HoldsItsOwnReferenceForItsLife) {
    TTestDataObject data({CF_HDROP});
    {
        TDataObjectReader reader(&data);
        EXPECT_EQ(data.References(), 2u);
    }
    EXPECT_EQ(data.References(), 1u);
}

// 0xC123 stands for a registered format. Format 0 is never offered.
TEST_F(Reader, HasFormatAsksForGlobalMemory) {
    TTestDataObject data({CF_HDROP, 0xC123});
    TDataObjectReader reader(&data);
    struct Case {
        CLIPFORMAT format;
        bool offered;
    } cases[] = {{CF_HDROP, true}, {0xC123, true}, {CF_TEXT, false}, {0, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(reader.HasFormat(c.format), c.offered);
        // Each query asks for content on global memory, with lindex -1 and no target device.
        EXPECT_EQ(data.LastQuery.cfFormat, c.format);
        EXPECT_EQ(data.LastQuery.tymed, TYMED_HGLOBAL);
        EXPECT_EQ(data.LastQuery.dwAspect, DVASPECT_CONTENT);
        EXPECT_EQ(data.LastQuery.lindex, -1);
        EXPECT_EQ(data.LastQuery.ptd, nullptr);
    }
    // HasFormat only queries, so no GetData call is made and no medium is held.
    EXPECT_FALSE(reader.HasMedium());
    EXPECT_EQ(data.GetDataCalls, 0);
}

// Names are appended after what the list already held, in the order they were offered. The
// non-ASCII path comes through byte for byte.
TEST_F(Reader, ReadsThreeFilesInOrderAfterWhatTheListHeld) {
    TTestDataObject data({CF_HDROP}, {"/home/u/a.txt", "/home/u/b c.txt", "/tmp/日本語.txt"});
    TStringList list;
    list.Add("earlier");
    {
        TDataObjectReader reader(&data);
        reader.ReadFileNames(list);
        EXPECT_FALSE(reader.HasMedium());
    }
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"earlier", "/home/u/a.txt",
                                                       "/home/u/b c.txt", "/tmp/日本語.txt"}));
}

// The reader still makes one GetData call. Because that call fails, nothing is added and no medium
// is kept.
TEST_F(Reader, NoFileListLeavesTheListUntouched) {
    TTestDataObject data({CF_TEXT});
    TStringList list;
    list.Add("kept");
    TDataObjectReader reader(&data);
    reader.ReadFileNames(list);
    EXPECT_EQ(Entries(list), std::vector<std::string>{"kept"});
    EXPECT_EQ(data.GetDataCalls, 1);
    EXPECT_FALSE(reader.HasMedium());
}

TEST_F(Reader, LongPathArrivesWhole) {
    // 1 slash and 299 letters give a 300-character path, which must arrive uncut.
    const std::string longPath = "/" + std::string(299, 'p');
    ASSERT_EQ(longPath.size(), 300u);
    TTestDataObject data({CF_HDROP}, {longPath, "/short"});
    TStringList list;
    // The temporary reader is destroyed at the end of this statement, before the list is checked.
    TDataObjectReader(&data).ReadFileNames(list);
    EXPECT_EQ(Entries(list), (std::vector<std::string>{longPath, "/short"}));
}

TEST_F(Reader, FileReadFreesTheDropHandleAtOnce) {
    TTestDataObject data({CF_HDROP}, {"/a", "/b"});
    TStringList list;
    TDataObjectReader reader(&data);
    // Counted after the reader exists, so only blocks made by the read itself are measured.
    const std::size_t before = GlobalBlocksInUse();
    reader.ReadFileNames(list);
    // The block the read made is gone already, while the reader still lives, and the reader
    // holds nothing more to release.
    EXPECT_EQ(GlobalBlocksInUse(), before);
    EXPECT_EQ(data.GetDataCalls, 1);
    EXPECT_FALSE(reader.HasMedium());
    EXPECT_EQ(list.Count(), 2);
}

TEST_F(Reader, GetDataHandleReleasesTheMediumItHeldBefore) {
    TTestDataObject data({CF_HDROP, CF_TEXT}, {"/a"});
    // Each medium now comes with a release object, and the test data object counts how often that
    // object is released.
    data.UseReleaseObject = true;
    TDataObjectReader reader(&data);
    HGLOBAL first = reader.GetDataHandle(CF_TEXT, TYMED_HGLOBAL);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(reader.HasMedium());
    EXPECT_EQ(reader.Medium().hGlobal, first);
    // Asking for a second handle first releases the medium already held (1 release).
    HGLOBAL second = reader.GetDataHandle(CF_HDROP, TYMED_HGLOBAL);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(data.ReleaseObjectReleases, 1);
    // An unoffered format still releases the held medium (2 releases) and leaves none held.
    EXPECT_EQ(reader.GetDataHandle(0xC999, TYMED_HGLOBAL), nullptr);
    EXPECT_EQ(data.ReleaseObjectReleases, 2);
    EXPECT_FALSE(reader.HasMedium());
    // With nothing held, ReleaseMedium releases nothing more.
    reader.ReleaseMedium();
    EXPECT_EQ(data.ReleaseObjectReleases, 2);
}

// A reader without a data object answers every read with nothing: a null handle, no format, and an
// untouched list.
TEST_F(Reader, WithoutDataObjectNothingIsRead) {
    TDataObjectReader reader(nullptr);
    EXPECT_EQ(reader.GetDataHandle(CF_HDROP, TYMED_HGLOBAL), nullptr);
    EXPECT_FALSE(reader.HasFormat(CF_HDROP));
    TStringList list;
    reader.ReadFileNames(list);
    EXPECT_EQ(list.Count(), 0);
}

} // namespace
