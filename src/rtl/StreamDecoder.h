// One stream of a child's output turned into UTF-8 text for the view, piece by piece as it is
// read. Programs write UTF-8 or their console's code page; the stream says which by its bytes:
// the first non-ASCII text that arrives decides for the rest of the stream.
//
// Bytes that are no character (of UTF-8 nor of the code page) stay in the text as themselves, so
// that a save in the ANSI code page writes them back as they came (EncodeForSave); the view shows
// each as itself (a blob). Such a byte never makes well-formed UTF-8 with what stands after it:
// 0x80-0xC1 and 0xF5-0xFF start no sequence; in a stream read as UTF-8 a byte is kept only where
// the bytes after it, which reach the view as they came or as whole characters, start none with
// it; in a stream read in the code page, and at a stream's end, a kept byte 0xC2-0xF4 is followed
// by U+2060 WORD JOINER (E2 81 A0), which no sequence continues with (the code page's characters
// around it have become other bytes, and two kept bytes such as EF 85 could otherwise read as the
// start of one; after a stream's end comes text the stream does not know).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// What the user chose for the next runs' output: the stream's own bytes decide (Auto), or every
// stream is read as UTF-8, the ANSI code page or the console's (OEM) code page.
enum class TStreamEncoding { Auto, Utf8, Ansi, Oem };

// The code pages a run's streams are read in: the system's ANSI one, and the one the child's
// console writes in (the OEM code page unless the run changed it).
struct TStreamCodePages {
    unsigned Ansi;
    unsigned Console;
};

// The tables of one code page (built once for each code page the program reads, and kept).
struct TCodePageTable;

// How the stream is being read.
enum class TStreamReading {
    Undecided, // ASCII only so far: passed through as it is
    Utf8,      // well-formed UTF-8; a byte where none starts is read as one code page character
    CodePage,  // the code page
};

class TStreamDecoder {
public:
    // Auto and Oem read the console's code page, Ansi the ANSI one; Utf8 reads UTF-8 from the
    // start, and the console's code page where a byte is no UTF-8. A code page that is UTF-8
    // itself (65001) reads as UTF-8, bytes that are none kept as themselves.
    TStreamDecoder(TStreamEncoding encoding, TStreamCodePages pages);

    // Appends to `out` the UTF-8 text of `piece`. A character whose last bytes have not arrived
    // is held back for the next piece, and so is the non-ASCII text that has to wait for them
    // before the stream's reading is decided (at most three bytes).
    void Decode(std::string_view piece, std::string &out);
    // The stream's end: what was held back goes, read as the code page (a lone lead byte kept as
    // itself). Decode may follow: the stream goes on as it had been read.
    void Finish(std::string &out);

    TStreamReading Reading() const { return FReading; }
    // The code page the decoder reads (or falls back to inside UTF-8).
    unsigned CodePage() const { return FCodePage; }

private:
    // Reads what it can of the `size` bytes at `p` into `out`; gives how many it took (all but
    // the bytes of a cut character, unless `final`).
    std::size_t Consume(const unsigned char *p, std::size_t size, bool final, std::string &out);
    // The first non-ASCII text has arrived at `p`: decides the reading when the bytes tell.
    void Decide(const unsigned char *p, std::size_t size, bool final);

    TStreamReading FReading;
    unsigned FCodePage;
    const TCodePageTable *FTable;
    std::string FHeld;
};

// The view's text as the save writes it.
enum class TSavedEncoding { Ansi, Utf8WithBom };
struct TSavedText {
    std::string Bytes;
    TSavedEncoding Encoding;
};

// `viewText` (the view's UTF-8, with the kept bytes of TStreamDecoder) as a saved file holds it:
// in `ansiCodePage` when every character has an exact form there, the kept bytes written as they
// came and the word joiner after each of them (0xC2-0xF4) left out; otherwise the text as it
// stands (kept bytes and all) after a UTF-8 byte-order mark.
TSavedText EncodeForSave(std::string_view viewText, unsigned ansiCodePage);
