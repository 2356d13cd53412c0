// src/platform/core/json_format.cpp
#include "platform/core/json_format.h"

#include "platform/core/json_input.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace platform {

namespace {

using OrderedJson = nlohmann::ordered_json;

// A list of plain values wraps in rows of about this width (it is measured without the indent).
constexpr std::size_t kLineWidth = 100;

bool isPlain(const OrderedJson& j) { return !j.is_array() && !j.is_object(); }

// Appends `j` at nesting level `depth`, calling itself for members and items. The caller has
// already indented the opening line, so only inner lines and the closing bracket are padded here,
// and no newline follows the value. At depth 1, children get four spaces and the bracket two.
void write(const OrderedJson& j, int depth, std::string& out) {
    std::string pad(std::size_t(depth + 1) * 2, ' '), closePad(std::size_t(depth) * 2, ' ');
    if (j.is_object()) {
        if (j.empty()) {
            out += "{}";
            return;
        }
        out += "{\n";
        bool first = true;
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (!first) out += ",\n";
            first = false;
            // The key goes through a JSON string's dump, which adds the quotes and escapes.
            out += pad + OrderedJson(it.key()).dump() + ": ";
            write(it.value(), depth + 1, out);
        }
        out += "\n" + closePad + "}";
        return;
    }
    if (j.is_array()) {
        if (j.empty()) {
            out += "[]";
            return;
        }
        // A single nested list or object among the items, even an empty one, puts every item on
        // its own line.
        bool plain = true;
        for (const auto& item : j) plain = plain && isPlain(item);
        if (plain) {
            std::string line = "[";
            std::size_t lineStart = 0;
            for (std::size_t i = 0; i < j.size(); ++i) {
                std::string item = j[i].dump();
                if (i > 0) {
                    line += ",";
                    // The comma is already in `line`; the extra 1 is the space that would follow
                    // it. With 95 characters in the row, a 4-character item makes exactly 100 and
                    // stays, while a 5-character one wraps.
                    if (line.size() - lineStart + item.size() + 1 > kLineWidth) {
                        line += "\n" + pad;
                        lineStart = line.size() - pad.size();
                    } else {
                        line += " ";
                    }
                }
                line += item;
            }
            out += line + "]";
            return;
        }
        out += "[\n";
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (i > 0) out += ",\n";
            out += pad;
            write(j[i], depth + 1, out);
        }
        out += "\n" + closePad + "]";
        return;
    }
    // nlohmann prints a double in its shortest exact form and keeps 1.0 apart from 1.
    out += j.dump();
}

}   // namespace

std::string formatJson(const nlohmann::ordered_json& value) {
    std::string out;
    write(value, 0, out);
    out += '\n';
    return out;
}

Result<std::string> formatJsonText(std::string_view text, const std::string& where) {
    OrderedJson value;
    try {
        // Parsing throws on malformed text; the exception ends here and reaches callers as a
        // failed Result.
        value = OrderedJson::parse(text);
    } catch (const OrderedJson::exception& e) {
        return fail(where + ": not valid JSON: " + e.what());
    }
    return formatJson(value);
}

Result<std::string> readWholeFile(const std::filesystem::path& file) { return readInputFile(file); }

Result<bool> formatJsonFile(const std::filesystem::path& file, bool rewrite) {
    auto text = readWholeFile(file);
    if (!text) return fail(text.error());
    auto formatted = formatJsonText(text.value(), file.string());
    if (!formatted) return fail(formatted.error());
    // Compared byte for byte, so a missing final newline alone counts as out of form. Returning
    // here also keeps a formatted file from being written.
    if (formatted.value() == text.value()) return false;
    if (rewrite)
        if (auto written = replaceFile(file, formatted.value()); !written) return fail(written.error());
    return true;
}

Result<void> replaceFile(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::path temporary = file;
    // The suffix is added to the full name ("a.json" becomes "a.json.tmp"), which keeps the
    // temporary in the same directory, so the rename needn't cross file systems.
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        // Closed before the check, because buffered text may reach the disk only now and a full
        // disk would show up first here.
        out.close();
        if (!out) {
            std::remove(temporary.c_str());
            return fail(file.string() + ": cannot be written");
        }
    }
    std::error_code error;
    // Only a completely written temporary gets this far. The error_code form reports failure
    // without throwing, so the temporary can still be removed.
    std::filesystem::rename(temporary, file, error);
    if (error) {
        std::remove(temporary.c_str());
        return fail(file.string() + ": cannot be replaced: " + error.message());
    }
    return {};
}

}   // namespace platform
