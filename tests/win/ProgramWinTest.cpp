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
}

TEST_F(ProgramFile, ImportsOnlyLibrariesEveryWindowsHas) {
    const IMAGE_DATA_DIRECTORY &dir =
        Headers()->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    ASSERT_NE(dir.VirtualAddress, 0u);
    // The system's own libraries; no C++ runtime, no toolkit, nothing to copy beside the file.
    const std::vector<std::wstring> system = {
        L"kernel32.dll", L"user32.dll",  L"gdi32.dll",    L"comctl32.dll", L"comdlg32.dll",
        L"ole32.dll",    L"shell32.dll", L"advapi32.dll", L"msvcrt.dll",   L"oleaut32.dll",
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

TEST_F(ProgramFile, HasItsIconAtTheSizesWindowsShows) {
    for (int size : {16, 32, 48}) {
        SCOPED_TRACE(size);
        const HANDLE icon =
            ::LoadImageW(FImage, MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, LR_DEFAULTCOLOR);
        ASSERT_NE(icon, nullptr);
        ICONINFO info{};
        ASSERT_TRUE(::GetIconInfo(static_cast<HICON>(icon), &info));
        BITMAP bitmap{};
        ::GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
        EXPECT_EQ(bitmap.bmWidth, size);
        if (info.hbmColor)
            ::DeleteObject(info.hbmColor);
        ::DeleteObject(info.hbmMask);
        ::DestroyIcon(static_cast<HICON>(icon));
    }
}

TEST_F(ProgramFile, ManifestAsksForVersion6ControlsTheRealDensityAndNoVirtualization) {
    const HRSRC found = ::FindResourceW(FImage, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(found, nullptr);
    const char *text = static_cast<const char *>(::LockResource(::LoadResource(FImage, found)));
    const std::string manifest(text, ::SizeofResource(FImage, found));
    EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls"), std::string::npos);
    EXPECT_NE(manifest.find("version=\"6.0.0.0\""), std::string::npos);
    EXPECT_NE(manifest.find("<dpiAware"), std::string::npos);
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
