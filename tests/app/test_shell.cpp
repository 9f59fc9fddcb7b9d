// A Linux user's own shell: lines run through $SHELL when it is a shell of the POSIX family that
// can be run, else through /bin/sh; dropped names quoted for that family come through each of
// them literally; and the program's own cd takes a leading "~" for the home folder.
#include "AppHarness.h"
#include "app/AppPlatform.h"
#include "console/ConsoleReDirect.h"
#include "console/posix/Interpreter.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

namespace {

std::string Prompt(const fs::path &dir) {
    return dir.string() + ">";
}

// Sets an environment variable for the life of the object (unset: nullopt), and puts back what
// was there.
class TEnvironmentVariable {
public:
    TEnvironmentVariable(const char *name, std::optional<std::string> value) : FName(name) {
        if (const char *old = std::getenv(name))
            FSaved = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~TEnvironmentVariable() {
        if (FSaved)
            ::setenv(FName, FSaved->c_str(), 1);
        else
            ::unsetenv(FName);
    }
    TEnvironmentVariable(const TEnvironmentVariable &) = delete;
    TEnvironmentVariable &operator=(const TEnvironmentVariable &) = delete;

private:
    const char *FName;
    std::optional<std::string> FSaved;
};

bool Installed(const std::string &path) {
    return ::access(path.c_str(), X_OK) == 0;
}

// The shells of the POSIX family that may be on the machine, and a line each tells itself by.
struct TShell {
    const char *Path;
    const char *Says; // what `echo "$0 ${X_VERSION:+...}"` answers in it
};
const TShell kShells[] = {
    {"/bin/bash", "/bin/bash bash"}, {"/bin/dash", "/bin/dash "},
    {"/bin/zsh", "/bin/zsh zsh"},    {"/bin/mksh", "/bin/mksh ksh"},
    {"/bin/ksh", "/bin/ksh ksh"},    {"/usr/bin/yash", "/usr/bin/yash yash"},
    {"/bin/sh", "/bin/sh "},
};
const char *const kWhoAmI =
    R"(echo "$0 ${BASH_VERSION:+bash}${ZSH_VERSION:+zsh}${KSH_VERSION:+ksh}${YASH_VERSION:+yash}")";

} // namespace

TEST_F(AppTest, LinesRunThroughTheUsersShellOfThePosixFamilyElseBinSh) {
    // A copy of a shell under a name outside the family, and a script that is no program.
    WriteFile(startDir / "fish", ReadFile("/bin/dash"));
    fs::permissions(startDir / "fish", fs::perms::owner_all);
    WriteFile(startDir / "bash", "not a program\n");
    struct TCase {
        std::string Name;
        std::optional<std::string> Shell;
        std::string Says;
    };
    std::vector<TCase> cases;
    int installed = 0;
    for (const TShell &shell : kShells) {
        if (!Installed(shell.Path)) {
            std::cout << "[ note ] " << shell.Path << " is not installed here\n";
            continue;
        }
        ++installed;
        cases.push_back({shell.Path, std::string(shell.Path), shell.Says});
    }
    // bash and dash are on every Debian system; zsh and mksh come with scripts/setup.
    EXPECT_GE(installed, 3);
    cases.push_back({"not of the family", (startDir / "fish").string(), "/bin/sh "});
    cases.push_back({"a family name that cannot be run", (startDir / "bash").string(), "/bin/sh "});
    cases.push_back({"missing", std::string("/nonexistent/zsh"), "/bin/sh "});
    cases.push_back({"a name without a folder", std::string("bash"), "/bin/sh "});
    cases.push_back({"unset", std::nullopt, "/bin/sh "});
    StartWindow();
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TEnvironmentVariable shell("SHELL", c.Shell);
        frmMain->MemoConsole->SetText("");
        TypeAndEnter(kWhoAmI);
        EXPECT_EQ(frmMain->MemoConsole->Text(),
                  std::string(kWhoAmI) + "\n" + c.Says + "\n\n\n" + Prompt(startDir) + "\n");
    }
}

TEST(UserShell, DroppedNamesComeThroughEveryShellOfTheFamilyLiterally) {
    const char *const names[] = {
        "/tmp/a b/c.txt",           "/tmp/$HOME/`id`/x",
        "/tmp/back\\slash\\",       "/tmp/quote\"d",
        "/tmp/!bang!/*?[a]",        "/tmp/日本語 フォルダ/ファイル.txt",
        "/tmp/semi;colon&amp|pipe",
    };
    int shells = 0;
    for (const TShell &shell : kShells) {
        if (!Installed(shell.Path))
            continue;
        ++shells;
        SCOPED_TRACE(shell.Path);
        SetInterpreterPath(shell.Path);
        for (const char *name : names) {
            SCOPED_TRACE(name);
            AnsiString output, error;
            RunRedirected("printf '%s' \"" + QuoteDroppedPath(name) + "\"", output, error, {});
            EXPECT_EQ(output, name);
            EXPECT_EQ(error, "");
        }
    }
    SetInterpreterPath("");
    EXPECT_GE(shells, 3);
}

TEST_F(AppTest, CdTakesALeadingTildeForTheHomeFolder) {
    fs::create_directories(startDir / "home" / "sub dir");
    fs::create_directories(startDir / "~x");
    fs::create_directories(startDir / "~");
    const fs::path home = startDir / "home";
    struct TCase {
        const char *Line;
        fs::path Expected;
    };
    const TCase cases[] = {
        {"cd ~", home},
        {"cd ~/sub dir", home / "sub dir"},
        {"chdir ~/", home},
        {"CD ~", home},
        // Only "~" alone or before "/": any other name is taken as it stands.
        {"cd ~x", startDir / "~x"},
        {"cd ./~", startDir / "~"},
    };
    TEnvironmentVariable homeVariable("HOME", home.string());
    StartWindow();
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Line);
        fs::current_path(startDir);
        TypeAndEnter(c.Line);
        EXPECT_EQ(fs::current_path(), c.Expected);
        EXPECT_EQ(frmMain->Caption(), c.Expected.string() + " - Quellun");
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(AppTest, WithoutHomeTheTildeIsThePasswordEntrysFolder) {
    const passwd *entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    const fs::path home = entry->pw_dir;
    ASSERT_TRUE(fs::is_directory(home));
    for (const std::optional<std::string> &value :
         {std::optional<std::string>(std::nullopt), std::optional<std::string>("")}) {
        SCOPED_TRACE(value ? "empty" : "unset");
        TEnvironmentVariable homeVariable("HOME", value);
        StartWindow();
        fs::current_path(startDir);
        TypeAndEnter("cd ~");
        EXPECT_EQ(fs::current_path(), fs::canonical(home));
        DestroyWindow();
    }
}
