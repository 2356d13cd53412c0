// src/platform/core/json_input.cpp - bounded JSON parsing and safe echoes of outside text.
#include "platform/core/json_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace platform {

namespace {

using Json = nlohmann::json;

// The length of the valid UTF-8 sequence at `at`, or 0 when the bytes there are not one.
std::size_t utf8Length(std::string_view s, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    // Leads 0xc0 and 0xc1 could only start overlong forms, and those above 0xf4 lie beyond
    // Unicode, so they get length 0, as does a lone continuation byte.
    std::size_t length = lead >= 0xc2 && lead <= 0xdf   ? 2
                         : lead >= 0xe0 && lead <= 0xef ? 3
                         : lead >= 0xf0 && lead <= 0xf4 ? 4
                                                        : 0;
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (length == 0 || at + length > s.size()) return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((byte(at + i) & 0xc0) != 0x80) return 0;
    const unsigned char second = byte(at + 1);
    if (lead == 0xe0 && second < 0xa0) return 0;   // overlong
    if (lead == 0xed && second > 0x9f) return 0;   // a surrogate half
    if (lead == 0xf0 && second < 0x90) return 0;   // overlong
    if (lead == 0xf4 && second > 0x8f) return 0;   // beyond U+10FFFF
    return length;
}

bool isPlainAscii(unsigned char c) { return c >= 0x20 && c < 0x7f; }

std::string escaped(std::string_view text, std::size_t limit) {
    std::string out;
    out.reserve(std::min(text.size(), limit) + 8);
    static const char hex[] = "0123456789abcdef";
    for (std::size_t i = 0; i < text.size();) {
        // Printable ASCII is shown as it is: copied a run at a time, since every name and path in
        // a scene passes through here on its way into a place description.
        std::size_t run = i;
        while (run < text.size() && isPlainAscii(static_cast<unsigned char>(text[run]))) ++run;
        if (run > i) {
            const std::size_t room = limit - out.size();
            if (run - i > room) {
                out.append(text.substr(i, room));
                out += "...";
                return out;
            }
            out.append(text.substr(i, run - i));
            i = run;
            if (i == text.size()) break;
        }
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::string piece;
        std::size_t used = 1;
        if (c == '\n')
            piece = "\\n";
        else if (c == '\r')
            piece = "\\r";
        else if (c == '\t')
            piece = "\\t";
        else if (c < 0x20 || c == 0x7f)
            piece = std::string("\\x") + hex[c >> 4] + hex[c & 15];
        else if (std::size_t n = utf8Length(text, i); n > 0) {
            piece.assign(text.substr(i, n));
            used = n;
        } else
            piece = std::string("\\x") + hex[c >> 4] + hex[c & 15];
        if (out.size() + piece.size() > limit) {
            out += "...";
            return out;
        }
        out += piece;
        i += used;
    }
    return out;
}

}   // namespace

bool isUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = utf8Length(text, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string shownText(std::string_view text, std::size_t limit) { return escaped(text, limit); }
std::string oneLine(std::string_view line, std::size_t limit) { return escaped(line, limit); }

std::string shownValue(const Json& value, std::size_t limit) {
    // Structured values are summed up past a few items, so an echo never costs the whole value.
    if (value.is_array() && value.size() > 8) return "a list of " + std::to_string(value.size()) + " items";
    if (value.is_object() && value.size() > 8) return "an object of " + std::to_string(value.size()) + " keys";
    // With the replace handler, invalid UTF-8 inside a string becomes a replacement character; the
    // default handler would throw.
    std::string shown = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return escaped(shown, limit);
}

namespace {

// The parser's own document builder, stopped at the nesting limit before anything recursive
// (copy, compare, dump) meets the value. (Its callback form does the same in quadratic time.)
class BoundedDocument {
public:
    explicit BoundedDocument(Json& result) : dom_(result, true) {}
    bool tooDeep = false;

    bool null() { return dom_.null(); }
    bool boolean(bool value) { return dom_.boolean(value); }
    bool number_integer(Json::number_integer_t value) { return dom_.number_integer(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return dom_.number_unsigned(value); }
    bool number_float(Json::number_float_t value, const Json::string_t& text) { return dom_.number_float(value, text); }
    bool string(Json::string_t& value) { return dom_.string(value); }
    bool binary(Json::binary_t& value) { return dom_.binary(value); }
    bool key(Json::string_t& value) { return dom_.key(value); }
    bool start_object(std::size_t size) { return deeper() && dom_.start_object(size); }
    bool end_object() {
        --depth_;
        return dom_.end_object();
    }
    bool start_array(std::size_t size) { return deeper() && dom_.start_array(size); }
    bool end_array() {
        --depth_;
        return dom_.end_array();
    }
    bool parse_error(std::size_t at, const std::string& token, const nlohmann::detail::exception& e) {
        return dom_.parse_error(at, token, e);   // throws it
    }

private:
    bool deeper() {
        if (depth_ >= kMaxJsonNesting) {
            tooDeep = true;
            return false;
        }
        ++depth_;
        return true;
    }
    nlohmann::detail::json_sax_dom_parser<Json> dom_;
    int depth_ = 0;
};

// A JSON character that can end or begin a number or a literal (true, false, null): whitespace
// between two of them separates tokens, and is kept.
bool partOfWord(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '+' ||
           c == '.';
}

// The text without the whitespace between its tokens, or nullopt when it has none worth taking out
// or holds a comment. Our files are laid out one key a line, and more than half their bytes are
// indentation, each of which costs the parser as much as a byte of a value. Strings are copied as
// they stand; whitespace between two words is kept, so a text that is not valid JSON stays so.
std::optional<std::string> withoutLayout(std::string_view text) {
    static constexpr auto kSpace = [] {
        std::array<bool, 256> space{};
        for (unsigned char c : {' ', '\n', '\r', '\t'}) space[c] = true;
        return space;
    }();
    const auto isSpace = [](char c) { return kSpace[static_cast<unsigned char>(c)]; };
    std::string out(text.size(), '\0');
    char* to = out.data();
    const char* at = text.data();
    const char* const end = at + text.size();
    while (at < end) {
        const char c = *at;
        if (isSpace(c)) {
            const char* next = at + 1;
            while (next < end && isSpace(*next)) ++next;
            if (to != out.data() && next < end && partOfWord(to[-1]) && partOfWord(*next)) *to++ = ' ';
            at = next;
        } else if (c == '"') {   // to the quote that no backslash escapes
            *to++ = *at++;
            while (at < end && *at != '"') {
                if (*at == '\\' && at + 1 < end) *to++ = *at++;
                *to++ = *at++;
            }
            if (at < end) *to++ = *at++;
        } else if (c == '/') {
            return std::nullopt;   // a comment: the parser takes the text as it is
        } else {
            *to++ = *at++;
        }
    }
    out.resize(static_cast<std::size_t>(to - out.data()));
    if (out.size() + out.size() / 8 > text.size()) return std::nullopt;
    return out;
}

std::optional<Json> parseText(std::string_view text, std::string& error, JsonParseOptions options) {
    try {
        Json result;
        BoundedDocument document(result);
        const bool parsed = Json::sax_parse(text.begin(), text.end(), &document, Json::input_format_t::json, true,
                                            options.allowComments);
        if (parsed) return result;
        if (document.tooDeep) {
            error =
                "nested deeper than " + std::to_string(kMaxJsonNesting) + " levels of lists and objects (the limit)";
            return std::nullopt;
        }
        error = "not valid JSON";
    } catch (const Json::exception& e) {
        std::string why = e.what();   // "[json.exception.parse_error.101] parse error at line 1, ..."
        if (std::size_t end = why.find("] "); why.starts_with("[json.exception") && end != std::string::npos)
            why.erase(0, end + 2);
        error = "not valid JSON: " + escaped(why, 300);
    }
    return std::nullopt;
}

}   // namespace

std::optional<Json> parseJsonInput(std::string_view text, std::string& error, JsonParseOptions options) {
    // The same values either way; a text refused is parsed again as it stands, so the error
    // names the line and column of the file.
    if (std::optional<std::string> compact = withoutLayout(text))
        if (std::optional<Json> parsed = parseText(*compact, error, options)) return parsed;
    return parseText(text, error, options);
}

Result<std::string> readInputFile(const std::filesystem::path& file, std::uintmax_t limit) {
    const std::string name = shownText(file.string(), 300);
    // Not blocking: opening a pipe with no writer would wait for one for ever.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(name + ": cannot be read (" + std::strerror(errno) + ")");
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat status {};
    if (fstat(fd, &status) != 0) return fail(name + ": cannot be read (" + std::strerror(errno) + ")");
    if (!S_ISREG(status.st_mode)) {
        const char* what = S_ISDIR(status.st_mode)    ? "a directory"
                           : S_ISFIFO(status.st_mode) ? "a pipe"
                           : S_ISSOCK(status.st_mode) ? "a socket"
                                                      : "a device";
        return fail(name + ": cannot be read (not a regular file but " + what + ")");
    }
    auto megabytes = [](std::uintmax_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MB"; };
    auto tooLarge = [&](std::uintmax_t bytes) {
        return fail(name + ": " + megabytes(bytes) + ", more than the " + megabytes(limit) + " an input file may have");
    };
    if (static_cast<std::uintmax_t>(status.st_size) > limit) return tooLarge(status.st_size);
    std::string text(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t have = 0;
    for (;;) {   // to the end, which a file still being written may move
        if (have == text.size()) {
            if (text.size() > limit) return tooLarge(text.size());
            text.resize(std::max<std::size_t>(text.size() * 2, 4096));
        }
        const ssize_t got = ::read(fd, text.data() + have, text.size() - have);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return fail(name + ": cannot be read (" + std::strerror(errno) + ")");
        if (got == 0) break;
        have += static_cast<std::size_t>(got);
    }
    if (have > limit) return tooLarge(have);
    text.resize(have);
    return text;
}

std::optional<Json> readJsonFile(const std::string& file, std::string& error, JsonParseOptions options) {
    Result<std::string> text = readInputFile(file);
    if (!text) {
        error = text.error();
        return std::nullopt;
    }
    std::optional<Json> doc = parseJsonInput(text.value(), error, options);
    if (!doc) error = shownText(file, 300) + ": " + error;
    return doc;
}

}   // namespace platform
