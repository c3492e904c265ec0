/*
 * Implements the two halves of the JSON form: the writer prints fields through a rapidjson
 * printer, and the reader looks them up by name in the object on top of a stack of frames. Each
 * frame records which names were asked for, so leaving an object can report members nobody read.
 * The first error is kept with its path, and from then on find answers null, which turns the
 * remaining reads into no-ops. Values with no plain JSON equivalent get a text form here that the
 * reader also accepts.
 */
#include "tools/datatool/JsonRecordIO.h"

#include "tools/datatool/GbkText.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace datatool {

namespace {

// The shortest decimal text that reads back as exactly this float.
std::string shortestFloatText(float v)
{
    char text[32];
    // Nine significant digits are enough for any float, so the last round always fits a finite
    // value. 16777216 fails with 6 and 7 digits, which give 1.67772e+07 and 1.677722e+07, and
    // succeeds with 8.
    for (int precision = 6; precision <= 9; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, static_cast<double>(v));
        if (std::strtof(text, nullptr) == v)
            break;
    }
    // A whole value keeps a decimal point, so it reads back as a decimal (and -0 keeps its sign).
    std::string out = text;
    // 16777216 becomes 16777216.0, while a text such as 1e+20 already reads as a decimal and is
    // left alone.
    if (out.find_first_of(".e") == std::string::npos)
        out += ".0";
    return out;
}

std::string hexOf(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // The bytes are taken as unsigned, since a negative char shifted right would index outside
    // digits.
    for (unsigned char c : bytes) {
        hex.push_back(digits[c >> 4]);
        hex.push_back(digits[c & 15]);
    }
    return hex;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::string> bytesOfHex(const std::string& hex)
{
    // Two digits make one byte, so an odd count cannot be paired. An empty text is valid and gives
    // no bytes.
    if (hex.size() % 2 != 0)
        return std::nullopt;
    std::string bytes;
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = hexDigit(hex[i]), low = hexDigit(hex[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // For "b0" the digits are 11 and 0, and 11 * 16 + 0 is 176, the byte 0xB0.
        bytes.push_back(static_cast<char>(high * 16 + low));
    }
    return bytes;
}

std::string colorText(int32_t packed)
{
    char text[16];
    // Printed as unsigned so that negative values show their bits: -16711936 becomes 0xFF00FF00.
    std::snprintf(text, sizeof text, "0x%08X", static_cast<uint32_t>(packed));
    return text;
}

// "0x" and one to eight hex digits.
std::optional<int32_t> colorOfText(const std::string& text)
{
    // The length limit leaves at most eight digits, so value cannot overflow its 32 bits. "0xFF"
    // gives 15, then 15 * 16 + 15 = 255.
    if (text.size() < 3 || text.size() > 10 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
        return std::nullopt;
    uint32_t value = 0;
    for (size_t i = 2; i < text.size(); ++i) {
        const int digit = hexDigit(text[i]);
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    return static_cast<int32_t>(value);
}

const BindTypeLayout* layoutNamed(const std::string& name)
{
    // The name is read without a null check, so Layout must know every type from kFirstType to
    // kLastType.
    for (int type = BIND_INFO::kFirstType; type <= BIND_INFO::kLastType; ++type)
        if (name == BIND_INFO::Layout(type)->name)
            return BIND_INFO::Layout(type);
    return nullptr;
}

int typeOf(const BindTypeLayout* layout)
{
    // Compares addresses, not contents, so the layout must be a pointer obtained from
    // BIND_INFO::Layout. 0 means that no type matched.
    for (int type = BIND_INFO::kFirstType; type <= BIND_INFO::kLastType; ++type)
        if (BIND_INFO::Layout(type) == layout)
            return type;
    return 0;
}

std::string describe(const rapidjson::Value& v)
{
    if (v.IsString())
        return "the text \"" + std::string(v.GetString(), v.GetStringLength()) + "\"";
    if (v.IsNumber()) {
        char text[32];
        // 17 digits identify a double exactly, at the price of showing 0.1 as 0.10000000000000001
        // in messages.
        std::snprintf(text, sizeof text, "%.17g", v.GetDouble());
        return text;
    }
    if (v.IsBool())
        return v.GetBool() ? "true" : "false";
    if (v.IsNull())
        return "null";
    return v.IsArray() ? "an array" : "an object";
}

} // namespace

void JsonRecordWriter::value(const char* name, const int32_t& v)
{
    _out.Key(name);
    _out.Int(v);
}

void JsonRecordWriter::value(const char* name, const uint8_t& v)
{
    _out.Key(name);
    _out.Uint(v);
}

void JsonRecordWriter::value(const char* name, const float& v)
{
    _out.Key(name);
    // Not finite: the words the reader accepts beside plain JSON numbers.
    const std::string text = std::isnan(v) ? "NaN" : std::isinf(v) ? (v < 0 ? "-Infinity" : "Infinity") : shortestFloatText(v);
    // Written raw and unquoted, so the file shows exactly the digits chosen above.
    _out.RawValue(text.c_str(), text.size(), rapidjson::kNumberType);
}

void JsonRecordWriter::text(const char* name, const std::string& s)
{
    _out.Key(name);
    if (const auto utf8 = gbkToUtf8(s)) {
        // The size is passed along so that a zero byte inside the text does not cut it short.
        _out.String(utf8->c_str(), static_cast<rapidjson::SizeType>(utf8->size()));
        return;
    }
    _out.StartObject();
    _out.Key("hex");
    // The hex object keeps the exact bytes, and the reader's text() turns it back into them.
    _out.String(hexOf(s).c_str());
    _out.EndObject();
}

void JsonRecordWriter::pairs(const char* name, const std::map<int32_t, int32_t>& entries, const char* keyName,
                             const char* valueName)
{
    _out.Key(name);
    _out.StartArray();
    // The map yields its keys in ascending order, so equal tables print as equal JSON.
    for (const auto& [key, value] : entries) {
        _out.StartObject();
        _out.Key(keyName);
        _out.Int(key);
        _out.Key(valueName);
        _out.Int(value);
        _out.EndObject();
    }
    _out.EndArray();
}

void JsonRecordWriter::bindList(const char* name, const std::vector<BIND_INFO>& binds)
{
    _out.Key(name);
    _out.StartArray();
    for (const BIND_INFO& bind : binds) {
        // A type without a layout prints as "none" with no fields, because there are no names for
        // its params.
        const BindTypeLayout* layout = BIND_INFO::Layout(bind.type);
        _out.StartObject();
        _out.Key("type");
        _out.String(layout ? layout->name : "none");
        for (int i = 0; layout && i < layout->fieldCount; ++i) {
            _out.Key(layout->fields[i]);
            // The colour field is printed as hex text; readBind accepts that form as well as a
            // number.
            if (i == layout->colorField)
                _out.String(colorText(bind.params[i]).c_str());
            else
                _out.Int(bind.params[i]);
        }
        _out.EndObject();
    }
    _out.EndArray();
}

// Looks the name up in the innermost object only. Null means absent or already failed, and callers
// treat both as "keep the value". A hit is marked as used even if its value later proves wrong.
const rapidjson::Value* JsonRecordReader::find(const char* name)
{
    if (!ok() || _frames.empty())
        return nullptr;
    Frame& frame = _frames.back();
    const auto member = frame.object->FindMember(name);
    if (member == frame.object->MemberEnd())
        return nullptr;
    frame.used.insert(name);
    return &member->value;
}

void JsonRecordReader::enter(const rapidjson::Value& object, std::string path)
{
    // The frame points at the object without copying it, so the parsed document must outlive the
    // read.
    _frames.push_back(Frame{&object, std::move(path), {}});
}

void JsonRecordReader::leave()
{
    const Frame& frame = _frames.back();
    // After an error the rest of the object was never asked for, so its unused members prove
    // nothing and are not reported.
    if (ok()) {
        for (auto m = frame.object->MemberBegin(); m != frame.object->MemberEnd(); ++m) {
            const std::string key(m->name.GetString(), m->name.GetStringLength());
            if (!frame.used.count(key)) {
                // Has to come before the frame is popped, because pathOf builds on it. A stray
                // "fpz" reads as "effects[0] (id 7).fpz: is not a field here".
                failAt(pathOf(key), "is not a field here");
                break;
            }
        }
    }
    // Popped even after an error, so that each enter keeps its matching leave.
    _frames.pop_back();
}

std::string JsonRecordReader::pathOf(const std::string& name) const
{
    // The conditional yields a temporary copy, which the const reference keeps alive until the
    // function returns.
    const std::string& base = _frames.empty() ? std::string() : _frames.back().path;
    return base.empty() ? name : base + "." + name;
}

std::string JsonRecordReader::itemPath(const char* name, rapidjson::SizeType i, const rapidjson::Value& item,
                                       const char* keyField) const
{
    std::string path = pathOf(name) + "[" + std::to_string(i) + "]";
    if (keyField && item.IsObject()) {
        // Searches the item directly instead of through find, since the item has no frame yet and
        // a look for the message must not mark the key as used. A missing or non-integer key only
        // leaves the path shorter.
        const auto key = item.FindMember(keyField);
        if (key != item.MemberEnd() && key->value.IsInt())
            path += " (" + std::string(keyField) + " " + std::to_string(key->value.GetInt()) + ")";
    }
    return path;
}

void JsonRecordReader::failAt(const std::string& path, const std::string& message)
{
    // Later errors are dropped, so the message names the first cause. The top-level object has an
    // empty path and is called "the document".
    if (ok())
        _error = (path.empty() ? std::string("the document") : path) + ": " + message;
}

bool JsonRecordReader::readInt32(const rapidjson::Value& v, int32_t& out, const std::string& name)
{
    // rapidjson parses 2.0 as a double, so it is refused here although its value is whole.
    if (!v.IsInt()) {
        fail(name, "expected a whole number from -2147483648 to 2147483647, got " + describe(v));
        return false;
    }
    out = v.GetInt();
    return true;
}

void JsonRecordReader::value(const char* name, int32_t& v)
{
    if (const rapidjson::Value* member = find(name))
        readInt32(*member, v, name);
}

void JsonRecordReader::value(const char* name, uint8_t& v)
{
    const rapidjson::Value* member = find(name);
    if (!member)
        return;
    // IsUint comes first because GetUint may only be called on such a value; it also rules out
    // negative numbers and fractions.
    if (!member->IsUint() || member->GetUint() > 255)
        return fail(name, "expected a whole number from 0 to 255, got " + describe(*member));
    v = static_cast<uint8_t>(member->GetUint());
}

void JsonRecordReader::value(const char* name, float& v)
{
    const rapidjson::Value* member = find(name);
    if (!member)
        return;
    if (!member->IsNumber())
        return fail(name, "expected a number, got " + describe(*member));
    const double d = member->GetDouble();
    // A finite double beyond the float range, such as 1e39, must not reach the cast, whose result
    // would be undefined. Infinity and NaN pass, matching what the writer prints.
    if (std::isfinite(d) && std::fabs(d) > FLT_MAX)
        return fail(name, "is too large for a 32-bit float");
    v = static_cast<float>(d);
}

void JsonRecordReader::text(const char* name, std::string& s)
{
    const rapidjson::Value* member = find(name);
    if (!member)
        return;
    if (member->IsString()) {
        const auto gbk = utf8ToGbk(std::string(member->GetString(), member->GetStringLength()));
        if (!gbk)
            return fail(name, "holds characters that GBK text cannot store");
        s = *gbk;
        return;
    }
    // Requiring exactly one member does the work of the unknown-field check, as this object is
    // never entered as a frame.
    const bool isHexObject = member->IsObject() && member->MemberCount() == 1 && member->HasMember("hex") &&
                             (*member)["hex"].IsString();
    if (!isHexObject)
        return fail(name, "expected a text or {\"hex\": \"...\"}");
    const auto bytes = bytesOfHex((*member)["hex"].GetString());
    if (!bytes)
        return fail(name, "expected pairs of hex digits");
    s = *bytes;
}

void JsonRecordReader::pairs(const char* name, std::map<int32_t, int32_t>& entries, const char* keyName,
                             const char* valueName)
{
    readEach(name, [&](JsonRecordReader& io) {
        int32_t key = 0, value = 0;
        // The key is required, whereas an absent value stays 0.
        if (!io.find(keyName))
            return io.failRecord(std::string("needs \"") + keyName + "\"");
        io.value(keyName, key);
        io.value(valueName, value);
        // emplace would silently keep the first of two equal keys, so the second is made an error.
        if (io.ok() && !entries.emplace(key, value).second)
            io.failRecord(std::string(keyName) + " " + std::to_string(key) + " appears twice");
    });
}

void JsonRecordReader::bindList(const char* name, std::vector<BIND_INFO>& binds)
{
    readEach(name, [&](JsonRecordReader& io) {
        BIND_INFO bind;
        io.readBind(bind);
        // A bind that failed halfway is not added to the list.
        if (io.ok())
            binds.push_back(bind);
    });
}

void JsonRecordReader::readBind(BIND_INFO& bind)
{
    const rapidjson::Value* type = find("type");
    const BindTypeLayout* layout = nullptr;
    // The type may be given by name or by number; both end in a layout, or in null for an unknown
    // one.
    if (type && type->IsString())
        layout = layoutNamed(type->GetString());
    else if (type && type->IsInt())
        layout = BIND_INFO::Layout(type->GetInt());
    if (!layout)
        return fail("type", type ? "is " + describe(*type) + ", not a bind type (see the list of types)"
                                 : std::string("is missing"));
    // Starts from the values CreateByType sets, which a field absent from the JSON keeps.
    bind = BIND_INFO::CreateByType(typeOf(layout));
    for (int i = 0; i < layout->fieldCount && ok(); ++i) {
        const char* field = layout->fields[i];
        // Only the colour field is looked up here, because it has extra forms. For the others
        // member stays null and value() does the lookup.
        const rapidjson::Value* member = i == layout->colorField ? find(field) : nullptr;
        if (member && member->IsString()) {
            const auto color = colorOfText(member->GetString());
            if (!color)
                return fail(field, "expected \"0x\" and up to eight hex digits, got " + describe(*member));
            bind.params[i] = *color;
        } else if (member && member->IsUint()) {
            // Covers colours above 2147483647, which value() would refuse: 4278255360 is stored as
            // -16711936, the same bits as 0xFF00FF00.
            bind.params[i] = static_cast<int32_t>(member->GetUint());
        } else {
            // Also takes a colour that is negative, absent or of a wrong type, so these follow the
            // ordinary integer rules.
            value(field, bind.params[i]);
        }
    }
}

} // namespace datatool
