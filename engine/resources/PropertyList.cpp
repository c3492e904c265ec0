/*
 * Turns an XML property list into a tree of Values. parsePropertyList lets pugixml parse the
 * buffer, finds the top dict or array and hands it to a PlistReader, whose read picks a conversion
 * by element name and is called again from readDict and readArray for nested values. A failure at
 * any level makes the callers above return false at once, and the reason comes back through the
 * reader's error string.
 */
#include "engine/resources/PropertyList.h"

#include <pugixml.hpp>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

// Deeper nesting than any sprite sheet or animation list needs; bounds the recursion on hostile input.
constexpr int kMaxDepth = 128;

// One reader serves one document: its error starts empty and is not cleared between calls.
class PlistReader {
public:
    bool read(const pugi::xml_node& node, Value& out, int depth);
    std::string error;

private:
    bool fail(std::string reason)
    {
        // The first reason is kept, so a later failure cannot hide the one that stopped the read.
        if (error.empty())
            error = std::move(reason);
        return false;
    }
    bool readDict(const pugi::xml_node& node, Value& out, int depth);
    bool readArray(const pugi::xml_node& node, Value& out, int depth);
    bool readInteger(const pugi::xml_node& node, Value& out);
    bool readReal(const pugi::xml_node& node, Value& out);
};

bool PlistReader::read(const pugi::xml_node& node, Value& out, int depth)
{
    // The top element is read at depth 0 and each enclosing dict or array adds one, so depth 128
    // still passes and 129 fails.
    if (depth > kMaxDepth)
        return fail("nested too deeply");
    const char* name = node.name();
    if (std::strcmp(name, "dict") == 0)
        return readDict(node, out, depth);
    if (std::strcmp(name, "array") == 0)
        return readArray(node, out, depth);
    if (std::strcmp(name, "string") == 0 || std::strcmp(name, "date") == 0 || std::strcmp(name, "data") == 0) {
        out = Value(std::string(node.child_value()));
        return true;
    }
    if (std::strcmp(name, "integer") == 0)
        return readInteger(node, out);
    if (std::strcmp(name, "real") == 0)
        return readReal(node, out);
    if (std::strcmp(name, "true") == 0 || std::strcmp(name, "false") == 0) {
        // Only "true" and "false" reach this line, so the first letter decides.
        out = Value(name[0] == 't');
        return true;
    }
    return fail(std::string("unknown element <") + name + ">");
}

bool PlistReader::readDict(const pugi::xml_node& node, Value& out, int depth)
{
    ValueMap map;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        if (std::strcmp(child.name(), "key") != 0)
            return fail("dictionary entry without <key>");
        std::string key = child.child_value();
        // The value is the next element after the key; text nodes in between are skipped.
        pugi::xml_node valueNode = child.next_sibling();
        while (valueNode && valueNode.type() != pugi::node_element)
            valueNode = valueNode.next_sibling();
        if (!valueNode)
            return fail("key '" + key + "' has no value");
        Value value;
        if (!read(valueNode, value, depth + 1))
            return false;
        // A repeated key overwrites the value stored before it.
        map[std::move(key)] = std::move(value);
        // Moves on to the value, so the loop's own step lands behind the pair; otherwise the value
        // would be checked as the next key and fail.
        child = valueNode;
    }
    out = Value(std::move(map));
    return true;
}

bool PlistReader::readArray(const pugi::xml_node& node, Value& out, int depth)
{
    ValueVector items;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        Value value;
        if (!read(child, value, depth + 1))
            return false;
        items.push_back(std::move(value));
    }
    out = Value(std::move(items));
    return true;
}

bool PlistReader::readInteger(const pugi::xml_node& node, Value& out)
{
    const char* text = node.child_value();
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it, so an old ERANGE would reject a good
    // number.
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    // Empty or non-numeric text leaves end at the start; a number out of range would otherwise
    // come back clamped to the limit of long long.
    if (end == text || errno == ERANGE)
        return fail(std::string("bad integer '") + text + "'");
    out = Value(int64_t(v));
    return true;
}

bool PlistReader::readReal(const pugi::xml_node& node, Value& out)
{
    const char* text = node.child_value();
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text)
        return fail(std::string("bad real '") + text + "'");
    out = Value(v);
    return true;
}

} // namespace

bool parsePropertyList(const uint8_t* data, size_t length, Value& root, std::string& error)
{
    root = Value();
    error.clear();
    if (!data || length == 0) {
        error = "no data";
        return false;
    }
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(data, length, pugi::parse_default);
    if (!parsed) {
        error = std::string("XML error: ") + parsed.description() + " at offset " + std::to_string(parsed.offset);
        return false;
    }
    pugi::xml_node top = document.child("plist");
    // The list may sit inside a plist element or be the document element itself.
    top = top ? top.first_child() : document.document_element();
    while (top && top.type() != pugi::node_element)
        top = top.next_sibling();
    if (!top || (std::strcmp(top.name(), "dict") != 0 && std::strcmp(top.name(), "array") != 0)) {
        error = "no top-level dictionary or array";
        return false;
    }
    PlistReader reader;
    // The tree is built aside and moved into root only once complete, so a failure halfway exposes
    // no partial tree.
    Value value;
    if (!reader.read(top, value, 0)) {
        error = reader.error;
        return false;
    }
    root = std::move(value);
    return true;
}

} // namespace engine
