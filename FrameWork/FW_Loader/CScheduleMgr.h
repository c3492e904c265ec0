#pragma once
// Named script callbacks the load manager calls once per frame, in name order.

#include <map>
#include <string>

class CScheduleMgr {
public:
    // A name already used gets the new callback (also one marked for removal).
    void AddScript(const std::string& name, int handler);
    // Marks the entry; the next walk erases it, so a callback may remove itself.
    void RemoveScript(const std::string& name);
    // Erases the marked entries and calls the others without arguments.
    void Update();
    void Clear() { m_scripts.clear(); }

    // The name is registered and not marked for removal.
    bool HasScript(const std::string& name) const;

private:
    static constexpr int kRemoved = -1;
    std::map<std::string, int> m_scripts;
};
