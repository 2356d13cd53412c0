// tools/roadtool/json_format.cpp - the layout of the JSON the tool writes.
#include "json_format.h"

namespace roadtool {

namespace {

// Lays out a JSON tree as text by recursion, each level adding two spaces of indent. Objects and
// lists that hold other containers get a line for each entry, while a list of plain values is
// packed into rows of about this many characters. Text is only ever appended to one output string,
// which formatJson() starts empty and returns.
constexpr std::size_t kLineWidth = 100;

bool isPlain(const nlohmann::ordered_json& j) { return !j.is_array() && !j.is_object(); }

// depth is the level of j itself: its entries are indented one step further and its closing
// bracket lines up with that level. The caller has already written the indent or key before it.
void write(const nlohmann::ordered_json& j, int depth, std::string& out) {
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
            // Dumping the key as a JSON string adds the quotes and escapes it needs.
            out += pad + nlohmann::ordered_json(it.key()).dump() + ": ";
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
        bool plain = true;
        for (const auto& item : j) plain = plain && isPlain(item);
        if (plain) {
            // One line while it fits; a long list of numbers (triangle indices) wraps in rows.
            std::string line = "[";
            std::size_t lineStart = 0;
            for (std::size_t i = 0; i < j.size(); ++i) {
                std::string item = j[i].dump();
                if (i > 0) {
                    line += ",";
                    // The 1 is the space before the item: a row of 96 characters, comma included,
                    // still takes a three-digit number but not a four-digit one.
                    if (line.size() - lineStart + item.size() + 1 > kLineWidth) {
                        line += "\n" + pad;
                        // Points just after the line break, so the indent counts towards the new
                        // row's width.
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
    out += j.dump();
}

}   // namespace

std::string formatJson(const nlohmann::ordered_json& value) {
    std::string out;
    write(value, 0, out);
    return out;
}

}   // namespace roadtool
