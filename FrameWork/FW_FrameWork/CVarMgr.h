#pragma once
// Reads and writes fields of the scripts' global tables for native code.

#include <string>

struct lua_State;

class CVarMgr {
public:
    static CVarMgr* instance();
    static CVarMgr* getInstance() { return instance(); }

    // Set at the end of the script API's registration.
    void setLuaState(lua_State* L) { _state = L; }
    lua_State* getLuaState() const { return _state; }

    // global[table][key], an ordinary indexing (metamethods run). Numbers and numeric strings read
    // as numbers (else 0), strings and numbers as strings (else ""), anything as a boolean by the
    // script truth rule. A global that is not a table reads as those defaults (logged).
    double getNum(const char* table, const char* key);
    std::string getString(const char* table, const char* key);
    bool getBoolean(const char* table, const char* key);
    // The same at a raw integer index (no metamethods).
    double getNum(const char* table, int index);
    std::string getString(const char* table, int index);
    bool getBoolean(const char* table, int index);

    // Ordinary assignment to global[table][key]; the index forms assign raw.
    void setNum(const char* table, const char* key, double value);
    void setString(const char* table, const char* key, const std::string& value);
    void setBoolean(const char* table, const char* key, bool value);
    void setNum(const char* table, int index, double value);
    void setString(const char* table, int index, const std::string& value);
    void setBoolean(const char* table, int index, bool value);

private:
    CVarMgr() = default;
    lua_State* _state = nullptr;
};
