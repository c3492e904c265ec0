#pragma once
// The reference list of loaded property lists: who still uses each list, and periodic release
// passes that free the frames and textures of lists nobody has used for a while.

#include <cstdint>
#include <map>
#include <string>

// One property list in the reference list.
struct PlistRef {
    std::string name;
    int64_t lastUse = 0;
    int32_t count = 0;
    // Kept however old while set (lists the scripts load themselves).
    bool resident = false;
};

class CSmartResMgr {
public:
    static constexpr int kMaxReleasesPerPass = 31;
    // Above this many entries unreferenced lists go without waiting for the idle time.
    static constexpr size_t kIdleWaitLimit = 150;
    static constexpr int64_t kDefaultReleaseIntervalMs = 60000;
    static constexpr int64_t kDefaultIdleTimeMs = 120000;

    static CSmartResMgr* getInstance();
    // Forgets the manager and its entries (process exit, tests).
    static void destroyInstance();

    // A resident reference only sets the flag; an ordinary one counts.
    void AddPlistRef(const std::string& name, bool resident = false);
    // A resident release only clears the flag; an ordinary one uncounts, never below 0.
    void DecPlistRef(const std::string& name, bool resident = false);

    // Once per frame: a release pass when the release interval has passed since the last one.
    void UpdateRes();
    // Releases up to 31 unreferenced, non-resident lists; without force only idle ones while the
    // list is short.
    void UpdatePlistRes(bool force);
    // Releases every unreferenced list, resident or not. The flag is accepted for the scripts.
    void RemoveAllPlistRes(bool flag);

    // The next pass is a full release interval away.
    void Reset();
    void setNextReleaseTime(int seconds);
    void SetResUpdateTime(int64_t ms) { m_releaseInterval = ms; }
    void SetAnimationDecTime(int64_t ms) { m_idleTime = ms; }
    void printList() const;
    // Forgets every entry without releasing anything.
    void Destroy() { m_refs.clear(); }

    const PlistRef* findRef(const std::string& name) const;
    size_t getRefCount() const { return m_refs.size(); }
    int64_t getLastReleaseTime() const { return m_lastRelease; }

private:
    CSmartResMgr();
    bool isReleasable(const PlistRef& ref, bool waitForIdle, int64_t now) const;
    static void release(const std::string& name);

    std::map<std::string, PlistRef> m_refs;
    int64_t m_lastRelease = 0;
    int64_t m_releaseInterval = kDefaultReleaseIntervalMs;
    int64_t m_idleTime = kDefaultIdleTimeMs;
};
