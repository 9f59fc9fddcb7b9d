// The Windows program as a user gets it: one file that needs nothing beside it, a window program
// of the build's machine with its icon, its version information in Japanese and English, and a
// manifest asking for the common controls of version 6, for the screen's real density and for
// no file virtualization. Read through the system's own loader and version functions.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <string>
#include <vector>

namespace {

// The program's path as the Windows side sees it: wine's drive Z: is the root of the build's
// file system.
std::wstring ProgramPath() {
    std::wstring path;
    for (const char *p = QUELLUN_EXE; *p; ++p)
        path += *p == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(*p));
    return QUELLUN_EXE[0] == '/' ? L"Z:" + path : path;
}

std::wstring Lower(std::wstring s) {
    std::transform(s.begin(), s.end(), s.begin(), [](wchar_t c) { return std::towlower(c); });
    return s;
}

class ProgramFile : public ::testing::Test {
protected:
    void SetUp() override {
        // Mapped as an image, its imports left unresolved: only read here.
        FImage = ::LoadLibraryExW(ProgramPath().c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
        ASSERT_NE(FImage, nullptr) << "cannot map " << QUELLUN_EXE << ": " << ::GetLastError();
    }
    void TearDown() override {
        if (FImage)
            ::FreeLibrary(FImage);
    }

    const BYTE *Base() const { return reinterpret_cast<const BYTE *>(FImage); }
    const IMAGE_NT_HEADERS *Headers() const {
        const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(Base());
        return reinterpret_cast<const IMAGE_NT_HEADERS *>(Base() + dos->e_lfanew);
    }

    HMODULE FImage = nullptr;
};

TEST_F(ProgramFile, IsAWindowProgramOfTheBuildsMachine) {
    const IMAGE_NT_HEADERS *nt = Headers();
    ASSERT_EQ(nt->Signature, IMAGE_NT_SIGNATURE);
#ifdef _WIN64
    EXPECT_EQ(nt->FileHeader.Machine, IMAGE_FILE_MACHINE_AMD64);
#else
    EXPECT_EQ(nt->FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
#endif
    // A window program: no console window opens when it starts.
    EXPECT_EQ(nt->OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
    // All of the address space the system gives: a 32-bit program has 2 GB without the mark and
    // 4 GB with it on 64-bit Windows, for a run's output (the limit counts on it).
    EXPECT_TRUE(nt->FileHeader.Characteristics & IMAGE_FILE_LARGE_ADDRESS_AWARE);
}

TEST_F(ProgramFile, ImportsOnlyLibrariesEveryWindowsHas) {
    const IMAGE_DATA_DIRECTORY &dir =
        Headers()->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    ASSERT_NE(dir.VirtualAddress, 0u);
    // The system's own libraries; no C++ runtime, no toolkit, nothing to copy beside the file.
    // The output view's editing component adds the input method's (imm32) and the alpha
    // drawing's (msimg32), which every Windows has too.
    const std::vector<std::wstring> system = {
        L"kernel32.dll", L"user32.dll",   L"gdi32.dll",    L"comctl32.dll", L"comdlg32.dll",
        L"ole32.dll",    L"shell32.dll",  L"advapi32.dll", L"msvcrt.dll",   L"oleaut32.dll",
        L"imm32.dll",    L"msimg32.dll",
    };
    std::vector<std::wstring> imported;
    for (auto *d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR *>(Base() + dir.VirtualAddress);
         d->Name; ++d) {
        const char *name = reinterpret_cast<const char *>(Base() + d->Name);
        imported.push_back(Lower(std::wstring(name, name + std::strlen(name))));
    }
    EXPECT_FALSE(imported.empty());
    for (const std::wstring &name : imported) {
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        EXPECT_NE(std::find(system.begin(), system.end(), name), system.end());
    }
}

// Read from the resources as the shell reads them: the icon group names one image per size, and
// each image is a bitmap (twice as high: colour and mask) or a PNG of that size. Only the loader's
// resource functions: creating an icon object would attach the test to wine's desktop, whose
// process comes and goes between programs, and a test that needs none of it should not wait on it.
TEST_F(ProgramFile, HasItsIconAtTheSizesWindowsShows) {
#pragma pack(push, 2)
    struct GroupEntry {
        BYTE Width, Height, ColorCount, Reserved;
        WORD Planes, BitCount;
        DWORD BytesInRes;
        WORD Id;
    };
    struct GroupHeader {
        WORD Reserved, Type, Count;
    };
#pragma pack(pop)
    const auto resource = [&](LPCWSTR name, LPCWSTR type) {
        const HRSRC found = ::FindResourceW(FImage, name, type);
        if (!found)
            return std::string();
        const char *data = static_cast<const char *>(::LockResource(::LoadResource(FImage, found)));
        return std::string(data, ::SizeofResource(FImage, found));
    };
    const std::string group = resource(MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14)); // RT_GROUP_ICON
    ASSERT_GE(group.size(), sizeof(GroupHeader));
    GroupHeader header;
    std::memcpy(&header, group.data(), sizeof header);
    EXPECT_EQ(header.Type, 1u);
    ASSERT_GE(group.size(), sizeof header + header.Count * sizeof(GroupEntry));

    for (int size : {16, 32, 48}) {
        SCOPED_TRACE(size);
        bool listed = false;
        for (WORD i = 0; i < header.Count; ++i) {
            GroupEntry entry;
            std::memcpy(&entry, group.data() + sizeof header + i * sizeof entry, sizeof entry);
            if (entry.Width != size || entry.Height != size)
                continue;
            listed = true;
            const std::string image = resource(MAKEINTRESOURCEW(entry.Id), MAKEINTRESOURCEW(3));
            ASSERT_EQ(image.size(), entry.BytesInRes);
            if (image.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) {
                ASSERT_GE(image.size(), 24u);
                const auto be32 = [&](size_t at) {
                    return (unsigned char)image[at] << 24 | (unsigned char)image[at + 1] << 16 |
                           (unsigned char)image[at + 2] << 8 | (unsigned char)image[at + 3];
                };
                EXPECT_EQ(be32(16), static_cast<unsigned>(size));
                EXPECT_EQ(be32(20), static_cast<unsigned>(size));
            } else {
                BITMAPINFOHEADER bitmap;
                ASSERT_GE(image.size(), sizeof bitmap);
                std::memcpy(&bitmap, image.data(), sizeof bitmap);
                EXPECT_EQ(bitmap.biSize, sizeof bitmap);
                EXPECT_EQ(bitmap.biWidth, size);
                EXPECT_EQ(bitmap.biHeight, 2 * size);
                EXPECT_GE(bitmap.biBitCount, 24);
            }
        }
        EXPECT_TRUE(listed);
    }
}

TEST_F(ProgramFile, ManifestAsksForVersion6ControlsTheRealDensityAndNoVirtualization) {
    const HRSRC found = ::FindResourceW(FImage, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(found, nullptr);
    const char *text = static_cast<const char *>(::LockResource(::LoadResource(FImage, found)));
    const std::string manifest(text, ::SizeofResource(FImage, found));
    EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls"), std::string::npos);
    EXPECT_NE(manifest.find("version=\"6.0.0.0\""), std::string::npos);
    // Aware of each monitor's density: version 2 on Windows 10, version 1 where that is all
    // there is, and the older element for Windows 8.1 and before.
    const char *const density[] = {
        ">PerMonitorV2, PerMonitor</dpiAwareness>",
        "xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\"",
        ">true/pm</dpiAware>",
        "xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\"",
    };
    for (const char *part : density)
        EXPECT_NE(manifest.find(part), std::string::npos) << part;
    // No file virtualization: the program sees which folders it may write.
    EXPECT_NE(manifest.find("<requestedExecutionLevel level=\"asInvoker\""), std::string::npos);
}

TEST(ProgramVersion, NamesTheProductInJapaneseAndEnglish) {
    const std::wstring path = ProgramPath();
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> block(size);
    ASSERT_TRUE(::GetFileVersionInfoW(path.c_str(), 0, size, block.data()));

    const auto value = [&](const wchar_t *name) {
        void *p = nullptr;
        UINT length = 0;
        if (!::VerQueryValueW(block.data(), name, &p, &length) || !p)
            return std::wstring();
        return std::wstring(static_cast<const wchar_t *>(p));
    };
    struct Translation {
        WORD language, codePage;
    };
    Translation *translations = nullptr;
    UINT bytes = 0;
    ASSERT_TRUE(::VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                                 reinterpret_cast<void **>(&translations), &bytes));
    ASSERT_GE(bytes / sizeof(Translation), 1u);
    EXPECT_EQ(translations[0].language, 0x0411); // Japanese first
    EXPECT_EQ(value(L"\\StringFileInfo\\041104B0\\ProductName"), L"Quellun");
    EXPECT_EQ(value(L"\\StringFileInfo\\041104B0\\OriginalFilename"), L"quellun.exe");
    EXPECT_NE(value(L"\\StringFileInfo\\041104B0\\FileDescription").find(L"コマンドプロンプト"),
              std::wstring::npos);
    EXPECT_EQ(value(L"\\StringFileInfo\\040904B0\\ProductName"), L"Quellun");

    VS_FIXEDFILEINFO *fixed = nullptr;
    ASSERT_TRUE(::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void **>(&fixed), &bytes));
    const std::wstring version = value(L"\\StringFileInfo\\041104B0\\FileVersion");
    const std::wstring fromFixed = std::to_wstring(HIWORD(fixed->dwFileVersionMS)) + L"." +
                                   std::to_wstring(LOWORD(fixed->dwFileVersionMS)) + L"." +
                                   std::to_wstring(HIWORD(fixed->dwFileVersionLS));
    EXPECT_EQ(version, fromFixed);
}

} // namespace
