// src/platform/core/json_input.cpp - bounded JSON parsing and safe echoes of outside text.
#include "platform/core/json_input.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace platform {

namespace {

using Json = nlohmann::json;

// Parses JSON under a nesting limit and makes outside text fit for messages. Parse failures come
// back as an empty optional with `error` filled in, never as an exception from the JSON library.
// The depth callback throws this private type, which is not a library exception, so the limit gets
// its own message. Texts, values and parser messages pass through one escaping routine that relies
// on the UTF-8 check to tell whole characters from stray bytes.
struct TooDeep {};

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

// `limit` counts bytes of output, not input, and the "..." comes on top of it, so a result may be
// 3 bytes longer. A backslash in the text passes unchanged, so the original cannot always be
// recovered from the echo.
std::string escaped(std::string_view text, std::size_t limit) {
    std::string out;
    out.reserve(std::min(text.size(), limit) + 8);
    static const char hex[] = "0123456789abcdef";
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::string piece;
        // A byte that starts no valid sequence also advances by one, so reading resumes at the
        // very next byte. 0x1b becomes the four characters \x1b.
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
        // Pieces go in whole or not at all, so the cut never splits a character or an escape.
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

std::optional<Json> parseJsonInput(std::string_view text, std::string& error, JsonParseOptions options) {
    // The parser itself keeps its nesting on the heap; the callback stops it at the limit, before
    // anything recursive (copy, compare, dump) meets the value.
    const Json::parser_callback_t bound = [](int depth, Json::parse_event_t event, Json&) {
        // The outermost list or object starts at depth 0, so exactly kMaxJsonNesting levels are
        // accepted and the next one throws.
        if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
            depth >= kMaxJsonNesting)
            throw TooDeep{};
        return true;
    };
    try {
        return Json::parse(text.begin(), text.end(), bound, true, options.allowComments);
    } catch (const TooDeep&) {
        error = "nested deeper than " + std::to_string(kMaxJsonNesting) + " levels of lists and objects (the limit)";
    } catch (const Json::exception& e) {
        std::string why = e.what();   // "[json.exception.parse_error.101] parse error at line 1, ..."
        if (std::size_t end = why.find("] "); why.starts_with("[json.exception") && end != std::string::npos)
            why.erase(0, end + 2);
        // The parser's message can quote the input it stopped at, so it is escaped and shortened
        // like other outside text.
        error = "not valid JSON: " + escaped(why, 300);
    }
    return std::nullopt;
}

std::optional<Json> readJsonFile(const std::string& file, std::string& error, JsonParseOptions options) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = shownText(file, 300) + ": cannot be read";
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::optional<Json> doc = parseJsonInput(text.str(), error, options);
    // The parser knows no file name, so it is put in front here; on success `error` is left as it
    // was.
    if (!doc) error = shownText(file, 300) + ": " + error;
    return doc;
}

}   // namespace platform
