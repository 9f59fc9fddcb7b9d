// How long the start and the close of the window spend on a large settings file: the nine reads
// of the start and the nine writes of the close, each through one TIniFile as the window makes
// them. Usage: bench_settings_file [MB] (default 100). The file holds a user's own section of
// that size between "[Form]" at the top and "[menu]"/"[option]" at the end, so every look-up
// crosses the whole file. Prints one line per phase and the size of the file.
#include "rtl/IniFiles.h"
#include "rtl/SysUtils.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void MakeFile(const std::string &path, std::size_t megabytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "[Form]\nTop=10\nLeft=20\nHeight=600\nWidth=800\n[user]\n";
    const std::size_t target = megabytes * 1024 * 1024;
    std::size_t written = 0;
    std::string line;
    for (std::size_t i = 0; written < target; ++i) {
        line = "entry" + std::to_string(i) + "=some value of the user's own\n";
        out << line;
        written += line.size();
    }
    out << "[menu]\nCmdSave=1\nAddLoad=0\nDefaultLoad=1\n[option]\nWardWrap=0\nAuto=0\n";
}

} // namespace

int main(int argc, char **argv) {
    const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100;
    char pattern[] = "/tmp/quellun-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr)
        return 1;
    const std::string dir = pattern;
    const std::string path = dir + "/quellun.ini";
    MakeFile(path, megabytes);
    std::printf("settings file: %.1f MB\n", std::filesystem::file_size(path) / 1048576.0);

    // The start: LoadSettings reads nine values through one object.
    auto start = std::chrono::steady_clock::now();
    int sum = 0;
    {
        TIniFile ini(path);
        sum += ini.ReadInteger("Form", "Top", 0);
        sum += ini.ReadInteger("Form", "Left", 0);
        sum += ini.ReadInteger("Form", "Height", 600);
        sum += ini.ReadInteger("Form", "Width", 800);
        sum += ini.ReadBool("menu", "CmdSave", true);
        sum += ini.ReadBool("menu", "AddLoad", false);
        sum += ini.ReadBool("menu", "DefaultLoad", true);
        sum += ini.ReadBool("option", "WardWrap", false);
        sum += ini.ReadBool("option", "Auto", false);
    }
    std::printf("start (9 reads): %.3f s (sum %d)\n", Seconds(start), sum);

    // The close: SaveSettings writes nine values through one object and flushes.
    start = std::chrono::steady_clock::now();
    {
        TIniFile ini(path);
        ini.WriteInteger("Form", "Top", 11);
        ini.WriteInteger("Form", "Left", 21);
        ini.WriteInteger("Form", "Height", 601);
        ini.WriteInteger("Form", "Width", 801);
        ini.WriteBool("menu", "CmdSave", true);
        ini.WriteBool("menu", "DefaultLoad", true);
        ini.WriteBool("menu", "AddLoad", true);
        ini.WriteBool("option", "WardWrap", true);
        ini.WriteBool("option", "Auto", true);
        ini.UpdateFile();
    }
    std::printf("close (9 writes): %.3f s\n", Seconds(start));

    const bool ok = TIniFile(path).ReadInteger("Form", "Width", 0) == 801;
    std::filesystem::remove_all(dir);
    std::printf("%s\n", ok ? "written values read back" : "WRONG: written values not read back");
    return ok ? 0 : 1;
}
