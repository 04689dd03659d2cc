#include "registry/core/SearchableText.h"

#include <QChar>
#include <algorithm>
#include <array>

namespace registry {

namespace {

// The legal forms after case folding, in UTF-8.
constexpr std::array<std::string_view, 6> kLegalForms{"ооо", "зао", "оао", "пао", "ао", "ип"};

bool isQuote(char32_t c)
{
    return c == U'«' || c == U'»' || c == U'"' || c == U'„' || c == U'“' || c == U'”';
}

// The code point starting at text[at] and its length in bytes; a byte that starts no valid
// sequence stands for itself with length 0.
char32_t decode(std::string_view text, std::size_t at, std::size_t& length)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    const std::size_t size = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    length = 0;
    if (size == 0 || lead > 0xF4 || at + size > text.size()) {
        return lead;
    }
    char32_t c = lead & (0x7F >> size);
    for (std::size_t i = 1; i < size; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            return lead;
        }
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
    length = size;
    return c;
}

// Writes c in UTF-8 at out; returns the end of what it wrote.
char* encode(char* out, char32_t c)
{
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | (c >> 6));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (c >> 12));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (c >> 18));
        *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// Whether a folded word is a legal form: every one is two or three Cyrillic letters.
bool isLegalForm(std::string_view word)
{
    return word.size() >= 4 && word.size() <= 6 && word[0] == '\xD0' &&
           std::find(kLegalForms.begin(), kLegalForms.end(), word) != kLegalForms.end();
}

} // namespace

void appendSearchable(std::string& out, std::string_view utf8)
{
    // Written through a pointer into room made beforehand: folding makes no character longer
    // than one and a half times its bytes, and this runs over every byte of the file.
    const std::size_t begin = out.size();
    out.resize(begin + utf8.size() * 2);
    char* const base = out.data();
    char* written = base + begin;
    char* wordStart = written; // where the word being copied began
    const auto endWord = [&] {
        if (isLegalForm(
                std::string_view(wordStart, static_cast<std::size_t>(written - wordStart)))) {
            written = wordStart;
        }
    };
    for (std::size_t at = 0; at < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[at]);
        const unsigned char next =
            at + 1 < utf8.size() ? static_cast<unsigned char>(utf8[at + 1]) : 0;
        if (byte < 0x80) {
            const char c =
                static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte);
            ++at;
            if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
                *written++ = c;
                continue;
            }
            endWord();
            *written++ = c == '"' ? ' ' : c;
            wordStart = written;
        } else if (byte == 0xD0 && next >= 0x80 && next <= 0xBF) {
            // Cyrillic from U+0400 to U+043F, the most common text here: capitals folded by
            // arithmetic on the bytes, А-П to а-п, Р-Я to р-я, Ѐ-Џ to ѐ-џ.
            if (next >= 0xB0) {
                *written++ = '\xD0';
                *written++ = static_cast<char>(next);
            } else if (next == 0x81) {
                *written++ = '\xD0'; // Ё as е: people type е for ё
                *written++ = '\xB5';
            } else if (next >= 0x90 && next <= 0x9F) {
                *written++ = '\xD0';
                *written++ = static_cast<char>(next + 0x20);
            } else {
                *written++ = '\xD1';
                *written++ = static_cast<char>(next >= 0xA0 ? next - 0x20 : next + 0x10);
            }
            at += 2;
        } else if (byte == 0xD1 && next >= 0x80 && next <= 0x9F) {
            // р-я, ѐ-џ: lower case already; ё as е.
            *written++ = next == 0x91 ? '\xD0' : '\xD1';
            *written++ = static_cast<char>(next == 0x91 ? 0xB5 : next);
            at += 2;
        } else {
            std::size_t length = 0;
            const char32_t decoded = decode(utf8, at, length);
            at += std::max<std::size_t>(length, 1);
            if (length == 0) {
                *written++ = static_cast<char>(byte); // not UTF-8: kept, and it ends the word
                wordStart = written;
            } else if (QChar::isLetterOrNumber(decoded)) {
                written = encode(written, QChar::toCaseFolded(decoded));
            } else {
                endWord();
                written = encode(written, isQuote(decoded) ? U' ' : decoded);
                wordStart = written;
            }
        }
    }
    endWord();
    out.resize(static_cast<std::size_t>(written - base));
}

void appendNameSortKey(std::string& out, std::string_view utf8)
{
    std::string searchable;
    appendSearchable(searchable, utf8);
    const std::size_t begin = out.size();
    bool blank = true; // drops blanks at the start and collapses runs
    for (std::size_t at = 0; at < searchable.size(); ++at) {
        const char c = searchable[at];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            blank = true;
            continue;
        }
        if (blank && out.size() > begin) {
            out += ' ';
        }
        blank = false;
        if (c == '\xD1' && at + 1 < searchable.size() && searchable[at + 1] == '\x91') {
            out += "\xD0\xB5"; // ё as е
            ++at;
        } else {
            out += c;
        }
    }
}

} // namespace registry
