// The exception kinds and their fixed messages.
#include "SysUtils.h"
#include "FileStreams.h"
#include "FileSys.h"

#include <algorithm>

EInOutError::EInOutError(int code) : Exception(InOutErrorMessage(code)), ErrorCode(code) {}

static AnsiString OSErrorMessage(unsigned code, const AnsiString &systemText) {
    if (code == 0)
        return "OS 機能呼び出しの失敗";
    return Format("システムエラー。コード：%u.\r\n%s", code, AnsiToUtf8(systemText).c_str());
}

EOSError::EOSError(unsigned code, const AnsiString &systemText)
    : Exception(OSErrorMessage(code, systemText)), ErrorCode(code) {}

EFCreateError::EFCreateError(const AnsiString &fileName, unsigned errorCode)
    : EStreamError(Format("ファイル %s を作成できません", AnsiToUtf8(fileName).c_str()),
                   errorCode) {}

EFOpenError::EFOpenError(const AnsiString &fileName, unsigned errorCode)
    : EStreamError(Format("ファイル %s は開けません", AnsiToUtf8(fileName).c_str()), errorCode) {}

EWriteError::EWriteError(unsigned errorCode)
    : EStreamError("ストリームへの書き込みエラー", errorCode) {}

EStringListError::EStringListError() : Exception("行を挿入できません") {}

AnsiString CharacterForMessage(char32_t c) {
    AnsiString utf8;
    if (c < 0x80) {
        utf8 += static_cast<char>(c);
    } else if (c < 0x800) {
        utf8 += static_cast<char>(0xC0 | (c >> 6));
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        if (c >= 0xD800 && c <= 0xDFFF)
            return Format("(U+%04X)", static_cast<unsigned>(c));
        utf8 += static_cast<char>(0xE0 | (c >> 12));
        utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        utf8 += static_cast<char>(0xF0 | (c >> 18));
        utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
    // A control character would not show; its number does.
    if (c < 0x20 || c == 0x7F)
        return Format("(U+%04X)", static_cast<unsigned>(c));
    return "「" + utf8 + "」" + Format("(U+%04X)", static_cast<unsigned>(c));
}

ECodePageError::ECodePageError(char32_t character, const AnsiString &refusal)
    : Exception("システムのコードページで表せない文字" + CharacterForMessage(character) +
                " を含む" + refusal),
      Character(character) {}

ECodePageError ECodePageError::Command(char32_t character) {
    return ECodePageError(character, "コマンドは実行できません");
}

ECodePageError ECodePageError::CommandForDrop(char32_t character) {
    return ECodePageError(character, "コマンドにはファイル名を追加できません");
}

ECodePageError ECodePageError::DroppedName(char32_t character, const AnsiString &utf8Name) {
    return ECodePageError(character, "ファイル名はコマンドラインに追加できません: " + utf8Name);
}

ECodePageError ECodePageError::ChosenFileName(char32_t character, const AnsiString &utf8Name) {
    return ECodePageError(character, "ファイル名には保存できません: " + utf8Name);
}

ECodePageError ECodePageError::Folder(char32_t character, const AnsiString &utf8Path) {
    return ECodePageError(character, "フォルダーは使えません: " + utf8Path);
}

AnsiString FailureText(const std::exception &e) {
    AnsiString text = e.what();
    if (const auto *file = dynamic_cast<const EStreamError *>(&e); file && file->ErrorCode != 0)
        text += " (" + SysErrorMessage(file->ErrorCode) + ")";
    return text;
}

AnsiString InOutErrorMessage(int code) {
    switch (code) {
    case 2:
        return "ファイルが見つかりません";
    case 3:
        return "不正なファイル名です";
    case 4:
        return "オープンしたファイルが多すぎます";
    case 5:
        return "ファイルへのアクセスが拒否されました";
    case 100:
        return "ファイルの末尾以降を読み込みました";
    case 101:
        return "ディスクがいっぱいです";
    case 106:
        return "入力値が数値ではありません";
    default:
        return Format("I/O エラー (%d)", code);
    }
}

AnsiString ExeFolder() {
    return ExtractFilePath(ExeFileName());
}

bool ForceDirectories(const AnsiString &path) {
    if (path.empty())
        return false;
    if (DirectoryExists(path))
        return true;
    // The folder's name without the delimiters after it; only the separator between folders is
    // taken off, so that a drive ("Q:") stays a drive and is never made a folder of that name.
    const AnsiString separator(1, PathDelim());
    AnsiString folder = path;
    while (folder.size() > 1 && ExtractFilePath(folder, separator).size() == folder.size())
        folder.pop_back();
    const AnsiString parent = ExtractFilePath(folder);
    if (parent.size() >= folder.size())
        return false;
    if (!parent.empty() && !ForceDirectories(parent))
        return false;
    // Another process may have made it meanwhile.
    return CreateDir(folder) || DirectoryExists(folder);
}

bool DirectoryWritable(const AnsiString &folder) {
    // Trying is the one sure answer: permissions, access lists, a read-only medium, an immutable
    // folder and a network share's own rules all refuse the probe as they would refuse the file.
    // The probe is a save's own new file: where that has no name (Linux), none is ever made.
    FileSys::THandle handle = FileSys::NoHandle;
    AnsiString probe;
    if (FileSys::CreateTempBeside(folder + "probe", true, handle, probe) != 0)
        return false;
    FileSys::Close(handle);
    if (!probe.empty())
        FileSys::Remove(probe);
    return true;
}

namespace {

// Whether an existing file can be written where it stands (without being changed by the test).
bool WritableInPlace(const AnsiString &path) {
    FileSys::THandle handle = FileSys::NoHandle;
    if (FileSys::OpenInPlace(path, handle) != 0)
        return false;
    FileSys::Close(handle);
    return true;
}

} // namespace

AnsiString ChooseSettingsFolder(const AnsiString &exeFolder,
                                const std::vector<AnsiString> &fileNames,
                                const AnsiString &userFolder) {
    // Beside the executable wherever the program can write its files there: a folder that takes
    // new files, or (a portable copy on a medium whose folder is locked) files that all exist
    // and can each be written in place. Elsewhere, an installed program, or one whose folder
    // became read-only after a start with more rights, keeps them in the user's own folder
    // instead of failing at every close.
    if (userFolder.empty() || DirectoryWritable(exeFolder))
        return exeFolder;
    if (!fileNames.empty() && std::all_of(fileNames.begin(), fileNames.end(), [&](const AnsiString &name) {
            return FileExists(exeFolder + name) && WritableInPlace(exeFolder + name);
        }))
        return exeFolder;
    // A folder that cannot be made shows up when the files are written, as any failure to save.
    ForceDirectories(userFolder);
    // A first move starts from what the copy beside the executable kept: each file the user's
    // folder lacks is taken over. A file that cannot be taken over is left behind; the program
    // starts without it as it would on a first start.
    for (const AnsiString &name : fileNames) {
        if (FileExists(userFolder + name) || !FileExists(exeFolder + name))
            continue;
        try {
            WriteFileBytes(userFolder + name, ReadFileBytes(exeFolder + name), nfPrivate);
        } catch (const std::exception &) {
        }
    }
    return userFolder;
}

AnsiString TrimSysErrorText(AnsiString text) {
    while (!text.empty() && (static_cast<unsigned char>(text.back()) < 0x21 || text.back() == '.'))
        text.pop_back();
    return text;
}

std::vector<AnsiString> SplitCommandLine(const AnsiString &commandLine) {
    // Neither a blank nor a quotation mark is ever the second byte of a double-byte character,
    // so the line is read byte by byte.
    std::vector<AnsiString> args;
    const auto separator = [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 1 && b <= 32;
    };
    std::size_t i = 0;
    const std::size_t n = commandLine.size();
    for (;;) {
        while (i < n && separator(commandLine[i]))
            ++i;
        if (i >= n || commandLine[i] == '\0')
            break;
        AnsiString arg;
        bool quoted = false;
        for (; i < n && commandLine[i] != '\0'; ++i) {
            const char c = commandLine[i];
            if (c == '"')
                quoted = !quoted;
            else if (!quoted && separator(c))
                break;
            else
                arg += c;
        }
        args.push_back(std::move(arg));
    }
    return args;
}
