// The conversion at the widget boundary (program bytes <-> QString) on large text, beside Qt's
// own UTF-8 conversion, which loses bytes that are not UTF-8: valid UTF-8 (the usual case), the
// same with a stray byte every 4 KiB, and Shift_JIS throughout. Prints MB/s for each way.
#include "forms/qt/QtNative.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

template <class F> double BestSeconds(F &&f) {
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
        const auto start = std::chrono::steady_clock::now();
        f();
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

void Measure(const char *name, const std::string &text) {
    const double mb = static_cast<double>(text.size()) / (1024.0 * 1024.0);
    QString q;
    const double toQ = BestSeconds([&] { q = qtb::ToQ(text); });
    std::string back;
    const double fromQ = BestSeconds([&] { back = qtb::FromQ(q); });
    const double qtTo = BestSeconds(
        [&] { q = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); });
    QByteArray qtBack;
    const double qtFrom = BestSeconds([&] { qtBack = q.toUtf8(); });
    q = qtb::ToQ(text);
    std::printf("%-28s %7.1f MB  ToQ %8.0f MB/s  FromQ %8.0f MB/s  | Qt fromUtf8 %8.0f MB/s  "
                "toUtf8 %8.0f MB/s  round trip %s\n",
                name, mb, mb / toQ, mb / fromQ, mb / qtTo, mb / qtFrom,
                qtb::FromQ(q) == text ? "exact" : "CHANGED");
}

} // namespace

int main(int argc, char **argv) {
    const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 32;
    const std::size_t size = megabytes * 1024 * 1024;
    std::string ascii, japanese, stray, sjis;
    while (ascii.size() < size)
        ascii += "total 48 drwxr-xr-x 2 user user 4096 Jan  1 00:00 folder-name.txt\n";
    while (japanese.size() < size)
        japanese += "日本語のファイル名 😀 と ASCII の混ざった行\n";
    stray = japanese;
    for (std::size_t i = 4096; i < stray.size(); i += 4096)
        stray[i] = '\xff';
    while (sjis.size() < size)
        sjis += "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x74\x83\x40\x83\x43\x83\x8b\n";
    Measure("ASCII", ascii);
    Measure("UTF-8 Japanese and emoji", japanese);
    Measure("the same, 0xFF every 4 KiB", stray);
    Measure("Shift_JIS", sjis);
    return 0;
}
