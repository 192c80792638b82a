/*
 * Parses a whole JSON text into a tree of Json values by recursive descent, moving one position
 * through the input string. read starts at value, which uses the first character to choose object,
 * array, string, literal or strtod for numbers. object and array share sequence for their brackets
 * and commas, and they recurse through value for each item. Every step returns false on error, and
 * fail keeps only the first message with its offset, so the reported error is where parsing first
 * stopped. pos is never reset, so a second read on the same reader starts where the first one
 * stopped.
 */
#pragma once
// A strict JSON reader, enough to check the bundle's moduleinfo.json: objects, arrays, strings with the
// simple escapes, numbers, true, false, null. Any syntax error gives a null root and a message.

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace testhost {

// One JSON value: kind selects which field is meaningful (boolean, number, text, items or
// members), and the other fields stay at their defaults.
struct Json {
    enum Kind { Null, Boolean, Number, String, Array, Object } kind = Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<Json> items;
    // Duplicate keys are all kept here.
    std::vector<std::pair<std::string, Json>> members; // in file order

    // The member called `key`, or a shared null value.
    const Json& operator[](const std::string& key) const {
        // A linear scan, so with duplicate keys the first one in the file wins; on a non-object,
        // members is empty and the null value comes back.
        for (const auto& member : members)
            if (member.first == key)
                return member.second;
        // A function-local static, so the returned reference stays valid after the call returns.
        static const Json none;
        return none;
    }
    std::vector<std::string> keys() const {
        std::vector<std::string> out;
        for (const auto& member : members)
            out.push_back(member.first);
        return out;
    }
};

class JsonReader {
public:
    // Only a reference to input is stored, so that string must stay alive and unchanged while the
    // reader is used.
    explicit JsonReader(const std::string& input) : in(input) {}

    // The document, or a null value with error() set.
    Json read() {
        Json root;
        // After the root value only whitespace may follow; for "1 2" the reader parses 1, then
        // finds '2' at offset 2 and fails.
        if (!value(root) || (skipSpace(), pos != in.size()))
            return fail("unexpected text"), Json{};
        return root;
    }
    const std::string& error() const { return message; }

private:
    bool fail(const char* what) {
        // Only the first failure is recorded, so callers further up the recursion can call fail
        // without overwriting the message of the step that actually failed.
        if (message.empty())
            message = std::string(what) + " at offset " + std::to_string(pos);
        return false;
    }
    void skipSpace() {
        while (pos < in.size() && (in[pos] == ' ' || in[pos] == '\n' || in[pos] == '\r' || in[pos] == '\t'))
            ++pos;
    }
    bool literal(const char* word) {
        const std::string w(word);
        // compare clamps the length at the end of the input, so a truncated word such as "tru" at
        // the very end fails instead of reading past it.
        if (in.compare(pos, w.size(), w) != 0)
            return fail("unknown word");
        pos += w.size();
        return true;
    }
    bool string(std::string& out) {
        // Callers make sure pos is inside the input before this read.
        if (in[pos] != '"')
            return fail("expected a string");
        for (++pos; pos < in.size() && in[pos] != '"'; ++pos) {
            // Raw control bytes are rejected, while bytes from 0x80 up are copied unchanged, so
            // UTF-8 text passes through as it is.
            if (static_cast<unsigned char>(in[pos]) < 0x20)
                return fail("control character in a string");
            if (in[pos] != '\\') {
                out.push_back(in[pos]);
                continue;
            }
            // A backslash as the last byte leaves the loop with pos at the end, and that is then
            // reported as an unterminated string.
            if (++pos == in.size())
                break;
            const char escaped = in[pos];
            const char* plain = "\"\\/";
            if (std::strchr(plain, escaped))
                out.push_back(escaped);
            else if (escaped == 'n')
                out.push_back('\n');
            else if (escaped == 't')
                out.push_back('\t');
            else
                return fail("unsupported escape");
        }
        if (pos == in.size())
            return fail("unterminated string");
        ++pos;
        return true;
    }
    bool value(Json& out) {
        skipSpace();
        if (pos == in.size())
            return fail("unexpected end");
        // The first character picks the kind; anything else, digits and '-' included, is left to
        // strtod.
        const char c = in[pos];
        if (c == '{')
            return object(out);
        if (c == '[')
            return array(out);
        if (c == '"') {
            out.kind = Json::String;
            return string(out.text);
        }
        if (c == 't' || c == 'f') {
            out.kind = Json::Boolean;
            out.boolean = c == 't';
            return literal(out.boolean ? "true" : "false");
        }
        // out keeps its default Null kind, so only the word itself needs checking.
        if (c == 'n')
            return literal("null");
        const char* start = in.c_str() + pos;
        char* end = nullptr;
        // strtod reads from the null-terminated c_str and reports through end how far it got; text
        // with no number leaves end equal to start.
        out.number = std::strtod(start, &end);
        if (end == start)
            return fail("expected a value");
        out.kind = Json::Number;
        pos += static_cast<size_t>(end - start);
        return true;
    }
    // The items of an array or the members of an object, after its opening bracket, up to `close`.
    template <typename Item> bool sequence(char close, Item item) {
        // Skips the opening bracket; an empty pair such as [] or {} closes at once.
        ++pos;
        skipSpace();
        if (pos < in.size() && in[pos] == close)
            return ++pos, true;
        for (;;) {
            // After a comma another item is required, so the trailing comma in "[1,]" fails inside
            // the item with "expected a value at offset 3".
            if (!item())
                return false;
            skipSpace();
            if (pos < in.size() && in[pos] == ',') {
                ++pos;
                continue;
            }
            if (pos < in.size() && in[pos] == close)
                return ++pos, true;
            return fail("expected , or a closing bracket");
        }
    }
    bool array(Json& out) {
        out.kind = Json::Array;
        return sequence(']', [&] {
            // The slot is added before parsing so that value fills it in place.
            out.items.emplace_back();
            return value(out.items.back());
        });
    }
    bool object(Json& out) {
        out.kind = Json::Object;
        return sequence('}', [&] {
            // Needed because sequence does not skip space after a comma before it calls the item.
            skipSpace();
            std::string key;
            if (pos == in.size() || !string(key))
                return fail("expected a key");
            skipSpace();
            if (pos == in.size() || in[pos] != ':')
                return fail("expected :");
            ++pos;
            // The key is stored first, and its value is then parsed straight into the new member.
            out.members.emplace_back(key, Json{});
            return value(out.members.back().second);
        });
    }

    const std::string& in;
    size_t pos = 0;
    std::string message;
};

} // namespace testhost
