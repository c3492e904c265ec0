#pragma once
// The JSON form of data-file records, driven by the same visitFields lists as the binary files:
// a writer that prints records and a reader that fills them, naming the offending field on error.

#include "FrameWork/battle/BindInfo.h"

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace datatool {

using JsonPrinter = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

// Prints every field in file order; texts that are not GBK become {"hex": "..."}.
class JsonRecordWriter {
public:
    static constexpr bool kReading = false;

    JsonRecordWriter(JsonPrinter& out, int newestVersion) : _out(out), _version(newestVersion) {}

    int version() const { return _version; }

    void value(const char* name, const int32_t& v);
    void value(const char* name, const uint8_t& v);
    void value(const char* name, const float& v);
    void text(const char* name, const std::string& s);
    template <typename T, size_t N>
    void array(const char* name, const std::array<T, N>& values)
    {
        _out.Key(name);
        _out.StartArray();
        for (const T& v : values)
            _out.Int(v);
        _out.EndArray();
    }
    template <typename Visit>
    void object(const char* name, Visit&& visit)
    {
        _out.Key(name);
        _out.StartObject();
        visit();
        _out.EndObject();
    }
    // An array of objects, writeItem(io, i) filling object i.
    template <typename WriteItem>
    void writeEach(const char* name, size_t count, WriteItem&& writeItem)
    {
        _out.Key(name);
        _out.StartArray();
        for (size_t i = 0; i < count; ++i) {
            _out.StartObject();
            writeItem(*this, i);
            _out.EndObject();
        }
        _out.EndArray();
    }
    template <typename T, typename VisitItem>
    void list(const char* name, const std::vector<T>& items, VisitItem&& visitItem)
    {
        writeEach(name, items.size(), [&](JsonRecordWriter& io, size_t i) { visitItem(io, items[i]); });
    }
    void pairs(const char* name, const std::map<int32_t, int32_t>& entries, const char* keyName, const char* valueName);
    void bindList(const char* name, const std::vector<BIND_INFO>& binds);

private:
    JsonPrinter& _out;
    int _version;
};

// Fills records from JSON objects: an absent field keeps its default, an unknown field, a value
// of the wrong type or out of range is an error naming its path. After the first error the
// reader does nothing more.
class JsonRecordReader {
public:
    static constexpr bool kReading = true;

    explicit JsonRecordReader(int newestVersion) : _version(newestVersion) {}

    int version() const { return _version; }

    void value(const char* name, int32_t& v);
    void value(const char* name, uint8_t& v);
    void value(const char* name, float& v);
    void text(const char* name, std::string& s);
    template <typename T, size_t N>
    void array(const char* name, std::array<T, N>& values)
    {
        const rapidjson::Value* member = find(name);
        if (!member)
            return;
        if (!member->IsArray() || member->Size() > N)
            return fail(name, "expected an array of at most " + std::to_string(N) + " whole numbers");
        for (rapidjson::SizeType i = 0; i < member->Size(); ++i)
            if (!readInt32((*member)[i], values[i], std::string(name) + "[" + std::to_string(i) + "]"))
                return;
    }
    template <typename Visit>
    void object(const char* name, Visit&& visit)
    {
        const rapidjson::Value* member = find(name);
        if (!member)
            return;
        if (!member->IsObject())
            return fail(name, "expected an object");
        enter(*member, pathOf(name));
        visit();
        leave();
    }
    // Calls readItem(io) once per object of the array name (an absent array has no items).
    template <typename ReadItem>
    void readEach(const char* name, ReadItem&& readItem, const char* keyField = nullptr)
    {
        const rapidjson::Value* member = find(name);
        if (!member)
            return;
        if (!member->IsArray())
            return fail(name, "expected an array");
        for (rapidjson::SizeType i = 0; i < member->Size() && ok(); ++i) {
            const rapidjson::Value& item = (*member)[i];
            const std::string path = itemPath(name, i, item, keyField);
            if (!item.IsObject())
                return failAt(path, "expected an object");
            enter(item, path);
            readItem(*this);
            leave();
        }
    }
    template <typename T, typename VisitItem>
    void list(const char* name, std::vector<T>& items, VisitItem&& visitItem)
    {
        readEach(name, [&](JsonRecordReader& io) {
            items.emplace_back();
            visitItem(io, items.back());
        });
    }
    void pairs(const char* name, std::map<int32_t, int32_t>& entries, const char* keyName, const char* valueName);
    void bindList(const char* name, std::vector<BIND_INFO>& binds);
    // An item the record refused (the game would drop it): an error here, as the JSON is being written.
    void ignoredItem(const char* why) { failRecord(why); }

    // Reads the document's top level: {"kind": kind, recordsKey: [records]}.
    template <typename ReadRecord>
    void readDocument(const rapidjson::Value& root, const char* kind, const char* recordsKey, const char* keyField,
                      ReadRecord&& readRecord)
    {
        if (!root.IsObject())
            return failAt("", "expected an object at the top");
        enter(root, "");
        const rapidjson::Value* stored = find("kind");
        if (!stored || !stored->IsString() || std::string(stored->GetString()) != kind)
            fail("kind", std::string("expected \"") + kind + "\"");
        readEach(recordsKey, readRecord, keyField);
        leave();
    }

    // The path of the record being read ("skills[2] (id 1003)"), for messages about a record.
    const std::string& currentPath() const { return _frames.back().path; }
    void failRecord(const std::string& message) { failAt(currentPath(), message); }
    bool ok() const { return _error.empty(); }
    const std::string& error() const { return _error; }

private:
    struct Frame {
        const rapidjson::Value* object;
        std::string path;
        std::set<std::string> used;
    };

    const rapidjson::Value* find(const char* name);
    void enter(const rapidjson::Value& object, std::string path);
    // Checks that every member of the object was a known field, then leaves it.
    void leave();
    std::string pathOf(const std::string& name) const;
    std::string itemPath(const char* name, rapidjson::SizeType i, const rapidjson::Value& item,
                         const char* keyField) const;
    bool readInt32(const rapidjson::Value& v, int32_t& out, const std::string& name);
    void readBind(BIND_INFO& bind);
    void fail(const std::string& name, const std::string& message) { failAt(pathOf(name), message); }
    void failAt(const std::string& path, const std::string& message);

    int _version;
    std::vector<Frame> _frames;
    std::string _error;
};

// The JSON text of a whole file: {"kind": kind, recordsKey: [count records]}, writeRecord(io, i)
// filling record i.
template <typename WriteRecord>
std::string writeDocument(const char* kind, const char* recordsKey, int newestVersion, size_t count,
                          WriteRecord&& writeRecord)
{
    rapidjson::StringBuffer text;
    JsonPrinter printer(text);
    printer.SetIndent(' ', 2);
    printer.SetFormatOptions(rapidjson::kFormatSingleLineArray);
    JsonRecordWriter io(printer, newestVersion);
    printer.StartObject();
    printer.Key("kind");
    printer.String(kind);
    io.writeEach(recordsKey, count, writeRecord);
    printer.EndObject();
    return std::string(text.GetString(), text.GetSize()) + "\n";
}

} // namespace datatool
