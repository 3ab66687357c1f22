#include "AccentFold.h"

#include "text/AsciiFold.h"
#include "text/Utf8.h"

#include <QChar>
#include <QString>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <tuple>

namespace ondiva::search {
namespace {

// Room kept free beyond twice the bytes still to read: a block of sixteen
// bytes is stored whole even when only some of it counts.
constexpr size_t kSlack = 32;

constexpr bool isVowel(char32_t c) { return c == U'a' || c == U'e' || c == U'i' || c == U'o' || c == U'u'; }

// What an ASCII byte becomes: its folded byte, and what the apostrophe rule needs to know of it.
struct AsciiClass {
    char folded;
    bool word;       // a letter or a digit
    bool vowel;      // a, e, i, o or u once folded
    bool apostrophe; // ' or `
};

constexpr std::array<AsciiClass, 128> makeAsciiClasses()
{
    std::array<AsciiClass, 128> table{};
    for (int b = 0; b < 128; ++b) {
        const char folded = char(b >= 'A' && b <= 'Z' ? b + 32 : b);
        table[size_t(b)] = {folded, (folded >= 'a' && folded <= 'z') || (folded >= '0' && folded <= '9'),
                            isVowel(char32_t(folded)), b == '\'' || b == '`'};
    }
    return table;
}
constexpr auto kAscii = makeAsciiClasses();

// The folded characters of one character. A canonical decomposition has at
// most four characters, so the room is never short.
struct FoldedChars {
    std::array<char32_t, 8> chars{};
    int count = 0;

    void push(char32_t c)
    {
        if (count < int(chars.size()))
            chars[size_t(count++)] = c;
    }
};

// The fold of one character: decomposed as far as canonical decomposition
// goes, non-spacing marks left out, each part case-folded and the letters that
// do not decompose spelled out. Spacing marks keep the order they come in (full
// canonical ordering would sort the few that have a combining class among
// themselves; none of them belongs to a Latin script).
void foldChar(char32_t c, FoldedChars& out)
{
    if (QChar::decompositionTag(c) == QChar::Canonical) {
        const QString parts = QChar::decomposition(c);
        for (qsizetype i = 0; i < parts.size(); ++i) {
            char32_t part = parts.at(i).unicode();
            if (parts.at(i).isHighSurrogate() && i + 1 < parts.size() && parts.at(i + 1).isLowSurrogate()) {
                part = QChar::surrogateToUcs4(parts.at(i), parts.at(i + 1));
                ++i;
            }
            foldChar(part, out);
        }
        return;
    }
    if (QChar::category(c) == QChar::Mark_NonSpacing)
        return;
    switch (const char32_t folded = QChar::toCaseFolded(c)) {
    case U'\u00DF': // ß
        out.push(U's');
        out.push(U's');
        break;
    case U'\u00E6': // æ
        out.push(U'a');
        out.push(U'e');
        break;
    case U'\u0153': // œ
        out.push(U'o');
        out.push(U'e');
        break;
    case U'\u00F8': // ø
        out.push(U'o');
        break;
    case U'\u0142': // ł
        out.push(U'l');
        break;
    case U'\u2019': // ’
    case U'\u2018': // ‘
    case U'\u00B4': // ´
    case U'`':
        out.push(U'\'');
        break;
    default:
        out.push(folded);
    }
}

// What a two-byte character (U+0080 to U+07FF) becomes, worked out once for all of them.
struct TwoByteFold {
    enum Kind : std::uint8_t { Dropped, Text, Apostrophe, Other };
    Kind kind = Other; // Other: fold it one character at a time
    std::uint8_t size = 0;
    bool word = false;  // the first folded character is a letter or a digit
    bool vowel = false; // the last is a, e, i, o or u
    std::array<char, 3> bytes{};
};

std::array<TwoByteFold, 0x800> makeTwoByteFolds()
{
    std::array<TwoByteFold, 0x800> table{};
    for (char32_t c = 0x80; c < 0x800; ++c) {
        TwoByteFold& entry = table[c];
        FoldedChars folded;
        foldChar(c, folded);
        if (folded.count == 0) {
            entry.kind = TwoByteFold::Dropped;
            continue;
        }
        if (folded.count == 1 && folded.chars[0] == U'\'') {
            entry.kind = TwoByteFold::Apostrophe;
            continue;
        }
        char bytes[4 * std::tuple_size_v<decltype(folded.chars)>];
        char* end = bytes;
        for (int k = 0; k < folded.count; ++k)
            end = text::encodeUtf8(end, folded.chars[size_t(k)]);
        const auto size = size_t(end - bytes);
        // An apostrophe among other characters, or more bytes than the two read
        // and a held apostrophe leave room for, go the slow way.
        if (size > entry.bytes.size() || std::find(folded.chars.begin(), folded.chars.begin() + folded.count, U'\'') !=
                                             folded.chars.begin() + folded.count)
            continue;
        entry.kind = TwoByteFold::Text;
        entry.size = std::uint8_t(size);
        std::memcpy(entry.bytes.data(), bytes, size);
        entry.word = QChar::isLetterOrNumber(folded.chars[0]);
        entry.vowel = isVowel(folded.chars[size_t(folded.count - 1)]);
    }
    return table;
}

const std::array<TwoByteFold, 0x800>& twoByteFolds()
{
    static const std::array<TwoByteFold, 0x800> table = makeTwoByteFolds();
    return table;
}

// Writes the folded text. An apostrophe that follows a vowel is held back
// until the next folded character shows whether it ends a word; characters
// that fold to nothing (non-spacing marks) do not count as next.
class Writer {
public:
    explicit Writer(std::string& out)
        : m_out(out)
        , m_at(out.data())
    {}

    size_t written() const { return size_t(m_at - m_out.data()); }

    // Makes room for at least `bytes` more.
    void reserve(size_t bytes)
    {
        const size_t done = written();
        if (m_out.size() - done < bytes) {
            m_out.resize(std::max(2 * m_out.size(), done + bytes));
            m_at = m_out.data() + done;
        }
    }

    void ascii(unsigned char b)
    {
        const AsciiClass& k = kAscii[b];
        if (k.apostrophe) {
            apostrophe();
            return;
        }
        settle(k.word);
        *m_at++ = k.folded;
        m_afterVowel = k.vowel;
    }

#ifdef __SSE2__
    // The first `count` of sixteen bytes, all of them ASCII and none an apostrophe;
    // stores all sixteen, with room for them.
    void asciiRun(__m128i block, int count)
    {
        settle(kAscii[static_cast<unsigned char>(_mm_cvtsi128_si32(block) & 0x7F)].word);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(m_at), text::foldAscii16(block));
        m_at += count;
        m_afterVowel = kAscii[static_cast<unsigned char>(m_at[-1])].vowel;
    }
#endif

    // Folded text with no apostrophe in it: `word` tells whether its first
    // character is a letter or a digit, `vowel` whether its last is a vowel.
    void text(const char* bytes, size_t size, bool word, bool vowel)
    {
        settle(word);
        std::memcpy(m_at, bytes, size);
        m_at += size;
        m_afterVowel = vowel;
    }

    void apostrophe()
    {
        settle(false);
        if (m_afterVowel)
            m_held = true;
        else
            *m_at++ = '\'';
        m_afterVowel = false;
    }

    void character(char32_t c)
    {
        if (c == U'\'') {
            apostrophe();
            return;
        }
        char bytes[4];
        text(bytes, size_t(text::encodeUtf8(bytes, c) - bytes), QChar::isLetterOrNumber(c), isVowel(c));
    }

    void rawByte(char b) { text(&b, 1, false, false); }

private:
    // The character about to be written decides a held apostrophe: it is kept
    // before a letter or a digit and left out before anything else.
    void settle(bool word)
    {
        if (m_held) {
            if (word)
                *m_at++ = '\'';
            m_held = false;
        }
    }

    std::string& m_out;
    char* m_at;
    bool m_afterVowel = false; // the last folded character is a vowel
    bool m_held = false;       // an apostrophe after a vowel waits for the next character
};

} // namespace

std::string foldAccents(std::string_view utf8)
{
    std::string out;
    foldAccents(utf8, out);
    return out;
}

void foldAccents(std::string_view utf8, std::string& out)
{
    // ASCII and two-byte characters write at most twice the bytes they take, a
    // held apostrophe included; longer characters make room for themselves.
    if (out.size() < 2 * utf8.size() + kSlack)
        out.resize(2 * utf8.size() + kSlack);
    Writer writer(out);
    const char* read = utf8.data();
    const char* const end = read + utf8.size();
    const auto& twoByte = twoByteFolds();
    while (read < end) {
#ifdef __SSE2__
        // Most values are plain ASCII: sixteen bytes at a time up to the first
        // byte that is not ASCII or is an apostrophe.
        if (end - read >= 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(read));
            const unsigned special = unsigned(_mm_movemask_epi8(block)) |
                                     unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8('\'')))) |
                                     unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8('`'))));
            const int plain = special ? std::countr_zero(special) : 16;
            if (plain > 0) {
                writer.asciiRun(block, plain);
                read += plain;
                continue;
            }
        }
#endif
        const auto b = static_cast<unsigned char>(*read);
        if (b < 0x80) {
            writer.ascii(b);
            ++read;
            continue;
        }
        char32_t c = 0;
        const int length = text::decodeUtf8(read, end, c);
        if (length == 0) {
            writer.rawByte(*read);
            ++read;
            continue;
        }
        read += length;
        if (length == 2) {
            const TwoByteFold& fold = twoByte[c];
            if (fold.kind == TwoByteFold::Text) {
                writer.text(fold.bytes.data(), fold.size, fold.word, fold.vowel);
                continue;
            }
            if (fold.kind == TwoByteFold::Dropped)
                continue;
            if (fold.kind == TwoByteFold::Apostrophe) {
                writer.apostrophe();
                continue;
            }
        }
        if (c == U'\u2019' || c == U'\u2018') {
            writer.apostrophe();
            continue;
        }
        FoldedChars folded;
        foldChar(c, folded);
        writer.reserve(2 * size_t(end - read) + kSlack + 4 * folded.chars.size() + 1);
        for (int k = 0; k < folded.count; ++k)
            writer.character(folded.chars[size_t(k)]);
    }
    out.resize(writer.written());
}

} // namespace ondiva::search
