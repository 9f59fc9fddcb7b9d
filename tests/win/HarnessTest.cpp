// The first check of the tests under wine: the ANSI code page is 932. Wine takes it from the
// locale, and without the ja_JP.UTF-8 locale it silently gives 1252, under which every test of
// double-byte names would pass or fail for the wrong reason.
#include <gtest/gtest.h>

#include <windows.h>

namespace {

TEST(Harness, AnsiCodePageIs932) {
    EXPECT_EQ(::GetACP(), 932u)
        << "wine gives the ANSI code page " << ::GetACP()
        << ": the ja_JP.UTF-8 locale is missing (LANG, LC_ALL and LOCPATH set by wine.sh)";
    // The same page for the OEM side, which the console of a child uses.
    EXPECT_EQ(::GetOEMCP(), 932u);
}

} // namespace
