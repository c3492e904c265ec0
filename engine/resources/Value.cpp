/*
 * Stores one of seven kinds of value in a variant and converts between them on reading. Scalars
 * sit in the variant itself, while arrays and dictionaries are held through owning pointers, so
 * copying and comparing must follow those pointers by hand. Reading through a const Value does not
 * fail on a wrong kind: it gives zero, false, an empty string or a shared empty container. The
 * non-const container accessors replace a value of another kind.
 */
#include "engine/resources/Value.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <strings.h>

namespace engine {

namespace {

// Shared results for reads that find nothing, so that const accessors can return references.
const ValueVector kEmptyVector;
const ValueMap kEmptyMap;
const Value kNullValue;

int64_t parseInteger(const std::string& text)
{
    if (text.empty())
        return 0;
    char* end = nullptr;
    const long long whole = std::strtoll(text.c_str(), &end, 10);
    // Integers are read by strtoll, which keeps 9007199254740993 exact where a double would not.
    // Text with a fraction or exponent is read again as a real and truncated: "1.9e3" gives 1900.
    // Other trailing text is ignored, so "12px" gives 12.
    if (*end == '.' || *end == 'e' || *end == 'E')
        return int64_t(std::strtod(text.c_str(), nullptr));
    return whole;
}

} // namespace

Value::Value(ValueVector v) : _v(std::make_unique<ValueVector>(std::move(v))) {}
Value::Value(ValueMap v) : _v(std::make_unique<ValueMap>(std::move(v))) {}
Value::~Value() = default;

// Starts as null and then takes the deep copy made by assignment.
Value::Value(const Value& other) { *this = other; }

Value& Value::operator=(const Value& other)
{
    if (this == &other)
        return *this;
    switch (other.getType()) {
    // Copies the elements, recursively for nested containers, so changing the copy leaves the
    // original alone.
    case Type::VECTOR: _v = std::make_unique<ValueVector>(other.asValueVector()); break;
    case Type::MAP: _v = std::make_unique<ValueMap>(other.asValueMap()); break;
    case Type::NONE: _v = std::monostate{}; break;
    case Type::BOOLEAN: _v = std::get<bool>(other._v); break;
    case Type::INTEGER: _v = std::get<int64_t>(other._v); break;
    case Type::DOUBLE: _v = std::get<double>(other._v); break;
    case Type::STRING: _v = std::get<std::string>(other._v); break;
    }
    return *this;
}

// Relies on Type listing its kinds in the same order as the alternatives of Storage, from NONE at
// index 0 to MAP at 6. Change both together.
Value::Type Value::getType() const { return Type(_v.index()); }

bool Value::asBool() const
{
    switch (getType()) {
    case Type::BOOLEAN: return std::get<bool>(_v);
    case Type::INTEGER: return std::get<int64_t>(_v) != 0;
    case Type::DOUBLE: return std::get<double>(_v) != 0;
    case Type::STRING: {
        const auto& s = std::get<std::string>(_v);
        // The words match in any letter case. Numbers in text go through parseInteger, so the
        // string "0.5" is false although the real 0.5 is true.
        return strcasecmp(s.c_str(), "true") == 0 || strcasecmp(s.c_str(), "yes") == 0 || parseInteger(s) != 0;
    }
    default: return false;
    }
}

int64_t Value::asInt64() const
{
    switch (getType()) {
    case Type::BOOLEAN: return std::get<bool>(_v) ? 1 : 0;
    case Type::INTEGER: return std::get<int64_t>(_v);
    case Type::DOUBLE: {
        // NaN, the one value not equal to itself, becomes 0.
        const double d = std::get<double>(_v);
        // Out-of-range reals saturate instead of being undefined.
        if (!(d == d))
            return 0;
        // The largest int64_t rounds up to 2^63 as a double, which no longer fits, so equality
        // must saturate too.
        if (d >= double(std::numeric_limits<int64_t>::max()))
            return std::numeric_limits<int64_t>::max();
        if (d <= double(std::numeric_limits<int64_t>::min()))
            return std::numeric_limits<int64_t>::min();
        // Truncates toward zero: -2.7 gives -2.
        return int64_t(d);
    }
    case Type::STRING: return parseInteger(std::get<std::string>(_v));
    default: return 0;
    }
}

int Value::asInt() const
{
    // Clamps instead of wrapping: 3000000000 gives 2147483647.
    const int64_t v = asInt64();
    if (v > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return int(v);
}

double Value::asDouble() const
{
    switch (getType()) {
    case Type::BOOLEAN: return std::get<bool>(_v) ? 1 : 0;
    case Type::INTEGER: return double(std::get<int64_t>(_v));
    case Type::DOUBLE: return std::get<double>(_v);
    case Type::STRING: return std::strtod(std::get<std::string>(_v).c_str(), nullptr);
    default: return 0;
    }
}

std::string Value::asString() const
{
    switch (getType()) {
    case Type::BOOLEAN: return std::get<bool>(_v) ? "true" : "false";
    case Type::INTEGER: return std::to_string(std::get<int64_t>(_v));
    case Type::DOUBLE: {
        char text[64];
        // Seventeen significant digits let a double be read back exactly, at the price of 0.1
        // printing as 0.10000000000000001.
        std::snprintf(text, sizeof text, "%.17g", std::get<double>(_v));
        return text;
    }
    case Type::STRING: return std::get<std::string>(_v);
    default: return {};
    }
}

const ValueVector& Value::asValueVector() const
{
    const auto* p = std::get_if<std::unique_ptr<ValueVector>>(&_v);
    return p ? **p : kEmptyVector;
}

const ValueMap& Value::asValueMap() const
{
    const auto* p = std::get_if<std::unique_ptr<ValueMap>>(&_v);
    return p ? **p : kEmptyMap;
}

ValueVector& Value::asValueVector()
{
    // Overload choice depends on constness: calling this on a non-const string value discards the
    // string, even if the caller only meant to read.
    if (getType() != Type::VECTOR)
        _v = std::make_unique<ValueVector>();
    return *std::get<std::unique_ptr<ValueVector>>(_v);
}

ValueMap& Value::asValueMap()
{
    if (getType() != Type::MAP)
        _v = std::make_unique<ValueMap>();
    return *std::get<std::unique_ptr<ValueMap>>(_v);
}

bool Value::operator==(const Value& other) const
{
    // Kinds are not converted, so integer 1 and real 1.0 differ.
    if (getType() != other.getType())
        return false;
    switch (getType()) {
    // Compared by content; comparing the variants would compare the pointers, which differ between
    // copies.
    case Type::VECTOR: return asValueVector() == other.asValueVector();
    case Type::MAP: return asValueMap() == other.asValueMap();
    default: return _v == other._v;
    }
}

const Value& valueAt(const ValueMap& map, const std::string& key)
{
    // Does not insert, unlike operator[]. An absent key and a stored null look the same to the
    // caller.
    const auto it = map.find(key);
    return it == map.end() ? kNullValue : it->second;
}

} // namespace engine
