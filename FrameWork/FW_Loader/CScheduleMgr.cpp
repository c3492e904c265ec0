#include "FrameWork/FW_Loader/CScheduleMgr.h"

#include "engine/script/LuaEngine.h"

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
    engine::LuaStack* stack = engine::LuaEngine::getInstance()->getLuaStack();
    // Walk by name: a callback may add, remove or clear entries while it runs.
    for (auto it = m_scripts.begin(); it != m_scripts.end();) {
        if (it->second == kRemoved) {
            it = m_scripts.erase(it);
            continue;
        }
        const std::string name = it->first;
        stack->executeFunctionByHandler(it->second, 0);
        stack->clean();
        it = m_scripts.upper_bound(name);
    }
}
