// The long-path walk against a small in-memory disk whose lookups are recorded, so that the
// table shows both the result and which prefixes were searched.
#include "rtl/LongPath.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

constexpr auto Sjis = TCodePageKind::Dbcs932;

const AnsiString Hyo = "\x95\x5C";                  // 表: second byte "\"
const AnsiString Hyoji = "\x95\x5C\x8E\xA6";        // 表示
const AnsiString So = "\x83\x5C";                   // ソ: second byte "\"
const AnsiString Soft = "\x83\x5C\x83\x74\x83\x67"; // ソフト

// Paths as they may be written (letters in any case) to the name stored on disk.
class FakeDisk {
public:
    FakeDisk() {
        Add("C:\\PROGRA~1", "Program Files");
        Add("C:\\Program Files", "Program Files");
        Add("C:\\PROGRA~1\\x.txt", "X.txt");
        Add("C:\\" + Hyo, Hyoji);
        Add("C:\\" + Hyo + "\\" + So, Soft);
        Add("C:\\" + Hyo + "\\" + So + "\\" + Hyo, Hyo);
        Add("D:\\data", "Data");
    }
    std::optional<AnsiString> FindFirst(const AnsiString &path) {
        Queries.push_back(path);
        const auto it = FEntries.find(LowerAscii(path, Sjis));
        if (it == FEntries.end())
            return std::nullopt;
        return it->second;
    }
    std::vector<AnsiString> Queries;

private:
    void Add(const AnsiString &path, const AnsiString &stored) {
        FEntries[LowerAscii(path, Sjis)] = stored;
    }
    std::map<AnsiString, AnsiString> FEntries;
};

TEST(LongPathWalk, Table) {
    struct Case {
        AnsiString path;
        TCodePageKind kind;
        AnsiString expected;
        std::vector<AnsiString> queries;
    };
    const Case cases[] = {
        {"C:\\PROGRA~1\\x.txt",
         Sjis,
         "C:\\Program Files\\X.txt",
         {"C:\\PROGRA~1", "C:\\PROGRA~1\\x.txt"}},
        {"c:\\progra~1\\", Sjis, "c:\\Program Files", {"c:\\progra~1"}},
        {"C:\\", Sjis, "C:", {}},
        {"C:", Sjis, "C:", {}},
        {"C:\\" + Hyo + "\\" + So,
         Sjis,
         "C:\\" + Hyoji + "\\" + Soft,
         {"C:\\" + Hyo, "C:\\" + Hyo + "\\" + So}},
        {"C:\\" + Hyo + "\\" + So + "\\" + Hyo + "\\",
         Sjis,
         "C:\\" + Hyoji + "\\" + Soft + "\\" + Hyo,
         {"C:\\" + Hyo, "C:\\" + Hyo + "\\" + So, "C:\\" + Hyo + "\\" + So + "\\" + Hyo}},
        // Byte-wise, the trail "\" of 表 would split the name and nothing would be found.
        {"C:\\" + Hyo + "\\" + So,
         TCodePageKind::SingleByte,
         "C:\\" + Hyo + "\\" + So,
         {"C:\\\x95"}},
        {"C:\\missing\\PROGRA~1\\x", Sjis, "C:\\missing\\PROGRA~1\\x", {"C:\\missing"}},
        {"C:\\PROGRA~1\\missing\\a.b\\",
         Sjis,
         "C:\\Program Files\\missing\\a.b\\",
         {"C:\\PROGRA~1", "C:\\PROGRA~1\\missing"}},
        {"C:\\PROGRA~1\\\\x.txt",
         Sjis,
         "C:\\Program Files\\\\x.txt",
         {"C:\\PROGRA~1", "C:\\PROGRA~1\\"}},
        {"D:\\DATA", Sjis, "D:\\Data", {"D:\\DATA"}},
        {"\\\\server\\share", Sjis, "\\\\server\\share", {}},
        {"\\\\server\\share\\PROGRA~1", Sjis, "\\\\server\\share\\PROGRA~1", {}},
        {"/usr/bin", Sjis, "/usr/bin", {}},
        {"", Sjis, "", {}},
        {"C", Sjis, "C", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.path));
        FakeDisk disk;
        const AnsiString result = LongPathWalk(
            c.path, [&disk](const AnsiString &p) { return disk.FindFirst(p); }, c.kind);
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(disk.Queries, c.queries);
    }
}

} // namespace
