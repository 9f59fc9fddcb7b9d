// The code pages of a run under wine: which one a child's console writes in (as the real cmd.exe
// reports it), a child's text in it read back by the stream decoder, and the decoder's tables
// against the system's own conversion of every character of the ANSI code page.
//
// The same program runs in the shared Japanese prefix (ANSI and OEM code page 932) and in a
// Western European one (ANSI 1252, OEM 850: wine.sh western), which QUELLUN_EXPECT_CODE_PAGES
// names ("1252/850").
#include "common/TestFiles.h"
#include "console/ConsoleReDirect.h"
#include "rtl/CodePages.h"
#include "rtl/StreamDecoder.h"
#include "rtl/win32/CodePageText.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

// The last number in `text` (0 when there is none).
unsigned LastNumber(const std::string &text) {
    const std::size_t end = text.find_last_of("0123456789");
    if (end == std::string::npos)
        return 0;
    const std::size_t start = text.find_last_not_of("0123456789", end);
    return static_cast<unsigned>(std::stoul(text.substr(start + 1, end - start)));
}

std::string Utf8FromCodePage(const std::string &bytes, unsigned codePage) {
    return AnsiFromWideChecked(WideFromCodePage(bytes, codePage), CP_UTF8).Text;
}

// What the decoder shows of `bytes`, given in reads of `size` bytes.
std::string Decoded(TStreamEncoding encoding, const std::string &bytes, std::size_t size) {
    TStreamDecoder decoder(encoding,
                           {CodePages::AnsiCodePage(), CodePages::ChildConsoleCodePage()});
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += size)
        decoder.Decode(std::string_view(bytes).substr(i, size), out);
    decoder.Finish(out);
    return out;
}

TEST(Harness, CodePagesOfThePrefix) {
    const char *expected = std::getenv("QUELLUN_EXPECT_CODE_PAGES");
    const std::string pages = std::to_string(::GetACP()) + "/" + std::to_string(::GetOEMCP());
    EXPECT_EQ(pages, expected ? expected : "932/932")
        << "the prefix's locale is not the one the harness made (ANSI/OEM code page)";
}

// A child started on pipes by a windowed program gets a console of its own on Windows, which
// writes in the OEM code page: the program's own GetConsoleOutputCP() tells nothing (it has no
// console), and the child's `chcp` is what the console says. Under wine such a child gets no
// console of a code page (its `chcp` says 0, and wine's cmd.exe then writes its text in the ANSI
// code page), so the test gives this program a console, which its children share, as Windows
// gives the child one.
TEST(ChildConsole, CodePageIsTheOemOneAsTheChildReportsIt) {
    EXPECT_EQ(CodePages::ChildConsoleCodePage(), ::GetOEMCP());
    EXPECT_EQ(CodePages::AnsiCodePage(), ::GetACP());
    AnsiString output, error;
    RunRedirected("cmd.exe /c chcp", output, error);
    const unsigned without = LastNumber(output);
    EXPECT_TRUE(without == 0 || without == CodePages::ChildConsoleCodePage())
        << "chcp without a console said: " << output << error;
    // Wine starts a program without a terminal attached to a console of no code page (0, and no
    // window), which AllocConsole refuses to replace while it is attached.
    ::FreeConsole();
    ASSERT_TRUE(::AllocConsole()) << ::GetLastError();
    EXPECT_EQ(::GetConsoleOutputCP(), CodePages::ChildConsoleCodePage());
    RunRedirected("cmd.exe /c chcp", output, error);
    EXPECT_EQ(LastNumber(output), CodePages::ChildConsoleCodePage())
        << "chcp said: " << output << error;
    // A run may change its console's code page: the program does not see it (UTF-8 is found by
    // its bytes; another code page is the menu's to choose).
    RunRedirected("cmd.exe /c chcp 65001 >nul & chcp", output, error);
    EXPECT_EQ(LastNumber(output), 65001u) << "chcp said: " << output << error;
    EXPECT_EQ(CodePages::ChildConsoleCodePage(), ::GetOEMCP());
    ::FreeConsole();
}

// Text in the console's code page, written by the real cmd.exe (`type` of a file holding it),
// comes back through the runner and the decoder as the text it was.
TEST(ChildConsole, TextInTheConsolesCodePageReadsBack) {
    const unsigned console = CodePages::ChildConsoleCodePage();
    const char *const candidates[] = {"日本語のテキスト ｶﾅ 表", "Café ö ╔═╗ ñ"};
    std::string text, bytes;
    for (const char *candidate : candidates) {
        bytes.clear();
        if (CodePages::EncodeExactly(candidate, console, bytes)) {
            text = candidate;
            break;
        }
    }
    ASSERT_FALSE(text.empty()) << "no sample text fits the code page " << console;
    TempDir dir;
    const std::string file = dir.Path() + "\\sample.txt";
    WriteFile(std::filesystem::path(file), bytes + "\r\n");
    AnsiString output, error;
    RunRedirected("cmd.exe /c type \"" + file + "\"", output, error);
    ASSERT_EQ(output, bytes + "\r\n") << error;
    for (std::size_t size : {std::size_t{1}, std::size_t{2}, std::size_t{3}, output.size()}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(Decoded(TStreamEncoding::Auto, output, size), text + "\r\n");
        EXPECT_EQ(Decoded(TStreamEncoding::Oem, output, size), text + "\r\n");
    }
}

// Every character of the ANSI code page, one and two bytes, read by the decoder in small reads
// as the system reads the whole text.
TEST(CodePageTable, EveryCharacterOfTheAnsiCodePageAsTheSystemReadsIt) {
    const unsigned ansi = CodePages::AnsiCodePage();
    bool lead[256];
    ASSERT_TRUE(CodePages::LeadBytes(ansi, lead));
    std::string bytes;
    std::size_t characters = 0;
    auto add = [&](std::string unit) {
        wchar_t wide[4];
        if (::MultiByteToWideChar(ansi, MB_ERR_INVALID_CHARS, unit.data(),
                                  static_cast<int>(unit.size()), wide, 4) > 0) {
            bytes += unit;
            ++characters;
        }
    };
    for (unsigned b = 0x80; b < 256; ++b) {
        if (!lead[b])
            add(std::string(1, static_cast<char>(b)));
        else
            for (unsigned t = 1; t < 256; ++t)
                add({static_cast<char>(b), static_cast<char>(t)});
    }
    EXPECT_GT(characters, ansi == 932 ? 7000u : 100u);
    const std::string expected = Utf8FromCodePage(bytes, ansi);
    for (std::size_t size : {std::size_t{1}, std::size_t{5}, std::size_t{64 * 1024}}) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(Decoded(TStreamEncoding::Ansi, bytes, size) == expected);
    }
}

// The save's way back through the tables writes each character as the system's checked
// conversion does (WC_NO_BEST_FIT_CHARS and the round trip), and refuses what it refuses.
TEST(CodePageTable, TheSaveWritesEveryCharacterAsTheSystemDoes) {
    const unsigned ansi = CodePages::AnsiCodePage();
    std::size_t written = 0, refused = 0;
    for (wchar_t c = 0x80; c < 0xD800; ++c) {
        const std::wstring wide(1, c);
        const TAnsiText system = AnsiFromWideChecked(wide, ansi);
        const TSavedText saved = EncodeForSave(AnsiFromWideChecked(wide, CP_UTF8).Text, ansi);
        if (system.Exact()) {
            ++written;
            ASSERT_EQ(saved.Encoding, TSavedEncoding::Ansi) << "U+" << std::hex << unsigned(c);
            ASSERT_EQ(saved.Bytes, system.Text) << "U+" << std::hex << unsigned(c);
        } else {
            ++refused;
            ASSERT_EQ(saved.Encoding, TSavedEncoding::Utf8WithBom)
                << "U+" << std::hex << unsigned(c);
        }
    }
    EXPECT_GT(written, ansi == 932 ? 7000u : 100u);
    EXPECT_GT(refused, 1000u);
}

} // namespace
