/*
 * Turns a data file's bytes into JSON text and back. The caller may name the file kind; otherwise
 * it is found from the binary tag or from the document's "kind" member. The kind's own functions
 * do the conversion, and this code adds the error messages, including what the readers logged on
 * the way. Both entry points return false with error filled when they fail.
 */
#include "tools/datatool/Convert.h"

#include "engine/base/Log.h"

#include <rapidjson/error/en.h>

namespace datatool {

namespace {

// Comments and trailing commas are accepted, as are NaN and infinity, which strict JSON cannot
// express. Full precision keeps numbers exact when text is read back.
constexpr unsigned kParseFlags = rapidjson::kParseFullPrecisionFlag | rapidjson::kParseNanAndInfFlag |
                                 rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag;

// Collects what the readers log while a file is converted, for the error message.
class LogLines {
public:
    LogLines()
    {
        // The sink holds a pointer to this object, hence no copying, and the destructor must put
        // the previous sink back before the object is gone.
        _previous = engine::setLogSink([this](std::string_view line) { _text += "\n  " + std::string(line); });
    }
    ~LogLines() { engine::setLogSink(std::move(_previous)); }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    const std::string& text() const { return _text; }

private:
    std::string _text;
    engine::LogSink _previous;
};

std::string describeIncomplete(DataFileResult result, const DataKind& kind)
{
    switch (result) {
    case DataFileResult::Rejected: return std::string("is not a ") + kind.name + " file (its tag differs, or it is empty)";
    // Ends in a colon because the logged lines are appended after it, each on a line of its own.
    case DataFileResult::Truncated: return "ends early, inside or before a record:";
    case DataFileResult::Damaged: return "is damaged:";
    case DataFileResult::Complete: break;
    }
    return {};
}

// Line and column of a byte offset, for parse errors.
std::string positionOf(const std::string& text, size_t offset)
{
    size_t line = 1, column = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

const DataKind* kindOfDocument(const rapidjson::Document& doc)
{
    // The type is tested first, since RapidJSON allows member lookup on objects only.
    if (!doc.IsObject() || !doc.HasMember("kind") || !doc["kind"].IsString())
        return nullptr;
    return findKind(doc["kind"].GetString());
}

} // namespace

bool binaryToJson(const std::string& bytes, const DataKind* kind, std::string& json, std::string& error)
{
    const unsigned size = static_cast<unsigned>(bytes.size());
    if (!kind)
        kind = kindOfBinary(bytes.data(), size);
    if (!kind) {
        error = "its tag names no file kind this tool knows (see: datatool kinds)";
        return false;
    }
    // Must exist before the conversion starts, or the readers' messages would miss the error text.
    LogLines log;
    const DataFileResult result = kind->toJson(bytes.data(), size, json);
    if (result != DataFileResult::Complete) {
        error = describeIncomplete(result, *kind) + log.text();
        return false;
    }
    return true;
}

bool jsonToBinary(const std::string& text, const DataKind* kind, std::string& bytes, std::string& error)
{
    rapidjson::Document doc;
    doc.Parse<kParseFlags>(text.data(), text.size());
    if (doc.HasParseError()) {
        error = std::string("is not valid JSON at ") + positionOf(text, doc.GetErrorOffset()) + ": " +
                rapidjson::GetParseError_En(doc.GetParseError());
        return false;
    }
    if (!kind)
        kind = kindOfDocument(doc);
    if (!kind) {
        error = "has no \"kind\" naming a file kind this tool knows (see: datatool kinds)";
        return false;
    }
    CDataWriteBuff out;
    // An empty string means success, so this also clears an old message. bytes is replaced only
    // after that check and keeps its content on failure.
    error = kind->toBinary(doc, out);
    if (!error.empty())
        return false;
    bytes.assign(reinterpret_cast<const char*>(out.GetData()), static_cast<size_t>(out.GetLength()));
    return true;
}

} // namespace datatool
