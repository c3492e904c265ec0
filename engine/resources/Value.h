#pragma once
// A loosely typed value (null, bool, integer, real, string, array, dictionary), as property lists hold.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace engine {

class Value;
using ValueVector = std::vector<Value>;
using ValueMap = std::unordered_map<std::string, Value>;

class Value {
public:
    enum class Type { NONE, BOOLEAN, INTEGER, DOUBLE, STRING, VECTOR, MAP };

    Value() = default;
    Value(bool v) : _v(v) {}
    Value(int v) : _v(int64_t(v)) {}
    Value(int64_t v) : _v(v) {}
    Value(double v) : _v(v) {}
    Value(float v) : _v(double(v)) {}
    Value(const char* v) : _v(std::string(v)) {}
    Value(std::string v) : _v(std::move(v)) {}
    Value(ValueVector v);
    Value(ValueMap v);

    Value(const Value& other);
    Value(Value&& other) noexcept = default;
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept = default;
    ~Value();

    Type getType() const;
    bool isNull() const { return getType() == Type::NONE; }

    // Conversions between the scalar kinds follow the usual text rules: "12" is 12, "true" and
    // non-zero numbers are true; containers and null convert to 0, false or "".
    bool asBool() const;
    int asInt() const;
    int64_t asInt64() const;
    float asFloat() const { return float(asDouble()); }
    double asDouble() const;
    std::string asString() const;

    // The container itself, or an empty one for any other kind.
    const ValueVector& asValueVector() const;
    const ValueMap& asValueMap() const;
    // For building: a value of another kind first becomes an empty container of this kind.
    ValueVector& asValueVector();
    ValueMap& asValueMap();

    bool operator==(const Value& other) const;

private:
    using Storage = std::variant<std::monostate, bool, int64_t, double, std::string,
                                 std::unique_ptr<ValueVector>, std::unique_ptr<ValueMap>>;
    Storage _v;
};

// The entry of a dictionary, or a shared null value when it is absent.
const Value& valueAt(const ValueMap& map, const std::string& key);

} // namespace engine
