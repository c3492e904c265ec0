#include "FrameWork/FW_Loader/CScheduleMgr.h"

#include "engine/script/ScriptCall.h"

void CScheduleMgr::AddScript(const std::string& name, int handler) { m_scripts[name] = handler; }

void CScheduleMgr::RemoveScript(const std::string& name)
{
    if (const auto entry = m_scripts.find(name); entry != m_scripts.end())
        entry->second = kRemoved;
}

bool CScheduleMgr::HasScript(const std::string& name) const
{
    const auto entry = m_scripts.find(name);
    return entry != m_scripts.end() && entry->second != kRemoved;
}

void CScheduleMgr::Update()
{
    // One message handler for the whole walk; the stack is as it was once the walk is over.
    engine::HandlerCalls calls;
    // Walk by name: a callback may add, remove or clear entries while it runs.
    for (auto it = m_scripts.begin(); it != m_scripts.end();) {
        if (it->second == kRemoved) {
            it = m_scripts.erase(it);
            continue;
        }
        const std::string name = it->first;
        calls.call(it->second, 0, [](engine::LuaStack&) {});
        it = m_scripts.upper_bound(name);
    }
}
