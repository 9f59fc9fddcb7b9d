// A child for the window tests of both builds, started through the build's interpreter, written
// with the C++ standard library alone. Its standard streams stay in the system's text mode, so a
// "\n" reaches the pipe as the platform's line break (CR LF on Windows), as the interpreter's own
// echo writes it; every other byte goes out as it is.
//   sleep MS [TAG]     waits MS milliseconds; TAG only tells two such lines apart
//   count N [ERR]      writes the numbers 1 to N, each on a line of its own, then ERR (escapes
//                      as for bytes) to standard error
//   repeat N C [ERR]   writes the letter C N times, no line break, then ERR to standard error
//   bytes OUT [ERR]    writes OUT to standard output, then ERR to standard error, after turning
//                      the escapes \n, \\ and \xHH into their bytes (so that the command line
//                      itself stays plain ASCII whatever bytes are asked for)
//   length TEXT        writes the number of bytes of TEXT on a line
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

std::string Unescape(const std::string &text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            bytes += text[i];
            continue;
        }
        const char kind = text[++i];
        if (kind == 'n') {
            bytes += '\n';
        } else if (kind == 'x' && i + 2 < text.size()) {
            bytes += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            bytes += kind;
        }
    }
    return bytes;
}

void Write(std::FILE *stream, const std::string &bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size() ||
        std::fflush(stream) != 0)
        std::exit(3);
}

} // namespace

int main(int argc, char **argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "sleep" && argc > 2) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(argv[2])));
    } else if (mode == "count" && argc > 2) {
        const long n = std::atol(argv[2]);
        std::string text;
        for (long i = 1; i <= n; ++i)
            text += std::to_string(i) + "\n";
        Write(stdout, text);
        if (argc > 3)
            Write(stderr, Unescape(argv[3]));
    } else if (mode == "repeat" && argc > 3) {
        Write(stdout, std::string(static_cast<std::size_t>(std::atol(argv[2])), argv[3][0]));
        if (argc > 4)
            Write(stderr, Unescape(argv[4]));
    } else if (mode == "bytes" && argc > 2) {
        Write(stdout, Unescape(argv[2]));
        if (argc > 3)
            Write(stderr, Unescape(argv[3]));
    } else if (mode == "length" && argc > 2) {
        Write(stdout, std::to_string(std::string(argv[2]).size()) + "\n");
    } else {
        return 2;
    }
    return 0;
}
