/*
 * Keeps one table of characters per stored type, a separate table of dummies and a single role
 * pointer, and owns each through its creating reference, which deletion gives back. Deletion takes
 * the entry out of its table or pointer before detaching and releasing, so nothing called on the
 * way finds a half-deleted character. Global settings are remembered as well as pushed to the
 * existing characters, so that later creations start with the same values. Update lets the role go
 * first, then carries out the delayed deletes that are due, and then updates the dummies and the
 * stored types from a held copy of each table.
 */
#include "FrameWork/chara/CCharaMgr.h"

#include "FrameWork/FW_FrameWork/ArrayDelegate.h"
#include "FrameWork/FW_FrameWork/CLayerManager.h"
#include "FrameWork/chara/CCharaGridMgr.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/resources/FileUtils.h"
#include "engine/script/ScriptCall.h"

#include <memory>

namespace {

std::unique_ptr<CCharaMgr>& instanceSlot()
{
    static std::unique_ptr<CCharaMgr> instance;
    return instance;
}

// Made with the creating reference, which the manager keeps.
CChara* makeChara(int type, int64_t index)
{
    auto* chara = new CChara();
    chara->SetCharTypeID(type);
    chara->SetIndex(index);
    return chara;
}

// Leaves the manager's own reference alone; the callers release that one afterwards.
void detach(CChara* chara)
{
    if (chara->getParent())
        chara->removeFromParentAndCleanup(true);
}

} // namespace

CCharaMgr* CCharaMgr::getInstance()
{
    auto& instance = instanceSlot();
    if (!instance)
        instance = std::make_unique<CCharaMgr>();
    return instance.get();
}

void CCharaMgr::destroyInstance() { instanceSlot().reset(); }

CCharaMgr::CCharaMgr()
{
    for (Table& t : charas)
        t.reserve(kInitialBuckets);
    dummies.reserve(kInitialBuckets);
    engine::FileUtils::getInstance().addSearchPath(kSearchPath);
    engine::log("get CCharaMgr");
}

CCharaMgr::~CCharaMgr()
{
    // The grid goes last: a character reaching for it while being torn down would otherwise make a
    // fresh one through Instance().
    Destroy();
    CCharaGridMgr::Destroy();
}

// ---- creation and lookup

void CCharaMgr::applySettings(CChara* chara) const
{
    chara->SetWarFlag(warFlag);
    chara->SetGlobalScale(globalScale);
}

// The role stays outside the type tables, which is why the war flag, scale, pause and resume
// methods address it separately. A second call leaves the existing role as it is.
void CCharaMgr::CreateRole()
{
    if (role)
        return;
    role = makeChara(CHARA_ID::kRoleType, -1);
    role->SetUpdateGridState(false);
    CLayerManager::instance()->AddToLayer(kCharaLayer, role, 0);
    applySettings(role);
    role->SetDirFlag();
    role->isRole = true;
}

CChara* CCharaMgr::AddChara(int type, int64_t index)
{
    // A negative type passes this test, but isStoredType below keeps it from being created or used
    // as an array position.
    if (type >= kStoredTypes)
        return nullptr;
    // An existing character is returned instead of a second one, and it still receives the current
    // settings again.
    CChara* chara = GetChara(type, index);
    if (!chara && isStoredType(type)) {
        chara = makeChara(type, index);
        charas[type][index] = chara;
        CLayerManager::instance()->AddToLayer(kCharaLayer, chara, 0);
    }
    if (chara)
        applySettings(chara);
    return chara;
}

CChara* CCharaMgr::GetChara(int type, int64_t index) const
{
    // The role must be tested before the -1 check: CreateRole makes it with index -1, which that
    // check would turn into null.
    if ((type == 1 || type == CHARA_ID::kRoleType) && role && role->IsEqual(CHARA_ID::kRoleType, index))
        return role;
    if (type == CHARA_ID::kDummyType)
        return GetDummy(index);
    if (!isStoredType(type) || index == -1)
        return nullptr;
    const auto found = charas[type].find(index);
    return found != charas[type].end() ? found->second : nullptr;
}

bool CCharaMgr::IsRole(int type, int64_t index) const
{
    return (type == CHARA_ID::kRoleType || type == 1) && role && role->IsEqual(CHARA_ID::kRoleType, index);
}

bool CCharaMgr::IsRole(const CBaseChara* chara) const { return role && role->IsEqual(chara); }

// An unstored type gives an empty array, not null. The role and the dummies are not in it, as they
// have tables or pointers of their own.
ArrayDelegate* CCharaMgr::GetCharaListByType(int type) const
{
    auto* array = new ArrayDelegate();
    if (isStoredType(type))
        for (const auto& [index, chara] : charas[type])
            array->addObject(chara);
    return array;
}

ArrayDelegate* CCharaMgr::GetAllCharaArray() const
{
    auto* array = new ArrayDelegate();
    for (const Table& t : charas)
        for (const auto& [index, chara] : t)
            array->addObject(chara);
    return array;
}

CChara* CCharaMgr::GetCharaByPoint(engine::Vec2 point) const
{
    const float height = engine::Director::getInstance()->getVisibleSize().height;
    // Turns y over to count from the bottom: in a window 640 high, a point at y 100 becomes 540.
    const engine::Vec2 view(point.x, height - point.y);
    // Lower types win over higher ones. Within one type the table is unordered, so which of two
    // overlapping characters is found is not fixed.
    for (const Table& t : charas)
        for (const auto& [index, chara] : t)
            if (chara->IsInBoundByViewPoint(view))
                return chara;
    if (role && role->IsInBoundByViewPoint(view))
        return role;
    return nullptr;
}

void CCharaMgr::getCharaArrayCRVector(const std::vector<std::pair<int, int>>& cells, std::set<CHARA_ID>& out,
                                      int& count, int mode) const
{
    CCharaGridMgr::Instance()->getRoleArrayCRVector(cells, out, count, mode);
}

void CCharaMgr::getCharaArrayCRVector(const std::vector<std::pair<int, int>>& cells, std::pmr::set<CHARA_ID>& out,
                                      int& count, int mode) const
{
    CCharaGridMgr::Instance()->getRoleArrayCRVector(cells, out, count, mode);
}

CChara* CCharaMgr::CreateDummy()
{
    // The 16-bit counter keeps dummy indexes between 0x7FFF0000 and 0x7FFFFFFF; the third dummy
    // after a reset gets 0x7FFF0002.
    CChara* dummy = makeChara(CHARA_ID::kDummyType, kFirstDummyIndex + dummyCounter);
    dummy->SetPosType(1);
    // Dummies take the scale but not the war flag, and SetWarFlag passes them over too. They are
    // not put on a layer here either, so showing one is up to the caller.
    dummy->SetGlobalScale(globalScale);
    dummy->SetUpdateGridState(false);
    dummies[dummy->GetIndex()] = dummy;
    ++dummyCounter;
    return dummy;
}

CChara* CCharaMgr::CreateRoleDummy()
{
    CChara* dummy = CreateDummy();
    dummy->CopyRenderState(role, false);
    return dummy;
}

CChara* CCharaMgr::GetDummy(int64_t index) const
{
    const auto found = dummies.find(index);
    return found != dummies.end() ? found->second : nullptr;
}

// ---- deletion

void CCharaMgr::DeleteChara(int type, int64_t index, bool unbind)
{
    if (!isStoredType(type))
        return;
    const auto found = charas[type].find(index);
    if (found == charas[type].end())
        return;
    CChara* chara = found->second;
    // Out of the table first: a script told of the unbinding must no longer find it.
    charas[type].erase(found);
    if (chara->getParent()) {
        // The scripts are told while the character still has its parent, and only about characters
        // that were on display.
        if (unbind)
            UnbindExtraInfo(chara);
        detach(chara);
    }
    // Gives back the creating reference. During an update pass _updating may hold another one, so
    // the object can live on until that pass ends.
    chara->release();
}

void CCharaMgr::FadeDeleteChara(int type, int64_t index, float seconds, bool fade)
{
    if (!isStoredType(type))
        return;
    CChara* chara = GetChara(type, index);
    if (!chara)
        return;
    if (fade)
        chara->FadeOut(seconds);
    // Keeps the identifier, not the pointer: if the character is deleted earlier, the entry later
    // finds nothing and does no harm. Whichever character holds this type and index when the time
    // runs out is deleted. Without fade the call is a plain delay.
    delayedDeletes.push_back({type, index, seconds});
}

void CCharaMgr::ClearChara(int type, bool unbind)
{
    if (!isStoredType(type))
        return;
    // Takes begin() afresh each round, because DeleteChara erases the entry and a script it
    // notifies may change the table as well; a kept iterator could dangle.
    while (!charas[type].empty())
        DeleteChara(type, charas[type].begin()->first, unbind);
}

void CCharaMgr::ClearAll(bool unbind)
{
    // Dropped first, so an old countdown cannot hit a character created later under the same
    // identifier.
    delayedDeletes.clear();
    for (int type = 0; type < kStoredTypes; ++type)
        ClearChara(type, unbind);
}

// Unlike DeleteChara, this sends the scripts no unbind notice.
void CCharaMgr::DeleteDummy(int64_t index)
{
    const auto found = dummies.find(index);
    if (found == dummies.end())
        return;
    CChara* dummy = found->second;
    dummies.erase(found);
    detach(dummy);
    dummy->release();
}

void CCharaMgr::DeleteDummy(CChara* dummy)
{
    // Only a dummy this manager made; anything else is not ours to delete.
    if (dummy && dummy->GetCharTypeID() == CHARA_ID::kDummyType && GetDummy(dummy->GetIndex()) == dummy)
        DeleteDummy(dummy->GetIndex());
}

void CCharaMgr::DeleteAllDummy()
{
    while (!dummies.empty())
        DeleteDummy(dummies.begin()->first);
    // Indexes may start over only because no dummy is left to hold one.
    dummyCounter = 0;
}

void CCharaMgr::Destroy()
{
    if (role) {
        CChara* leaving = role;
        // Cleared before the scripts are notified, so GetRole already gives null to them. A
        // repeated Destroy then finds nothing to do, which matters as the destructor calls it too.
        role = nullptr;
        if (leaving->getParent()) {
            detach(leaving);
            UnbindExtraInfo(leaving);
        }
        leaving->release();
    }
    ClearAll(true);
    DeleteAllDummy();
}

// ---- global settings

void CCharaMgr::SetWarFlag(bool war)
{
    warFlag = war;
    if (role)
        role->SetWarFlag(war);
    for (const Table& t : charas)
        for (const auto& [index, chara] : t)
            chara->SetWarFlag(war);
}

void CCharaMgr::SetGlobalScale(float scale)
{
    globalScale = scale;
    if (role)
        role->SetGlobalScale(scale);
    for (const Table& t : charas)
        for (const auto& [index, chara] : t)
            chara->SetGlobalScale(scale);
    for (const auto& [index, dummy] : dummies)
        dummy->SetGlobalScale(scale);
}

void CCharaMgr::Pause()
{
    // This flag stops the whole of Update, so dummies stand still and the delayed deletes stop
    // counting down as well.
    paused = true;
    if (role)
        role->Pause();
    for (const Table& t : charas)
        for (const auto& [index, chara] : t)
            chara->Pause();
}

void CCharaMgr::Resume()
{
    paused = false;
    if (role)
        role->Resume();
    for (const Table& t : charas)
        for (const auto& [index, chara] : t)
            chara->Resume();
}

void CCharaMgr::ResumeAllCharaMove()
{
    for (const Table& t : charas)
        for (const auto& [index, chara] : t)
            chara->ResumeMove();
}

void CCharaMgr::SetAllCharaVisible(bool visible)
{
    // Reaches stored type 1 only; the role is not in that table and keeps its own visibility.
    for (const auto& [index, chara] : charas[1])
        chara->setVisible(visible);
}

// ---- script notifications

void CCharaMgr::notify(int handler, const char* line, CChara* chara) const
{
    // -1 means that no script handler is set. Otherwise the handler receives the character as its
    // single argument.
    if (handler == -1)
        return;
    engine::log("%s", line);
    engine::callScriptWith(handler, 1, [chara](engine::LuaStack& stack) { stack.pushObject(chara, "CChara"); });
}

void CCharaMgr::BindExtraInfo(CChara* chara) { notify(bindHandler, ">>>CCharaMgr::BindExtraInfo", chara); }

void CCharaMgr::UnbindExtraInfo(CChara* chara) { notify(unbindHandler, ">>>CCharaMgr::UnbindExtraInfo", chara); }

// ---- per frame

template <typename Each>
void CCharaMgr::forEachUpdated(const Table& from, Each&& update)
{
    // Works on a copy because an update may add or delete characters, and an insertion can rehash
    // the table under a running loop. The buffer is shared, so an update must not start another
    // pass.
    _updating.clear();
    for (const auto& [index, chara] : from)
        _updating.emplace_back(index, chara);
    for (const auto& [index, chara] : _updating) {
        // A character deleted by an earlier update this frame is skipped.
        const auto still = from.find(index);
        // Comparing the pointer matters when an index was deleted and created again during the
        // pass: the held reference keeps the old address from being reused, so the newcomer
        // differs and waits for the next pass.
        if (still != from.end() && still->second == chara.get())
            update(chara.get());
    }
    // Drops the held references, which frees the characters deleted during the pass if nothing
    // else holds them.
    _updating.clear();
}

void CCharaMgr::Update(float dt)
{
    if (paused)
        return;
    if (role)
        role->Update(0);
    for (size_t i = 0; i < delayedDeletes.size();) {
        DelayedDelete& entry = delayedDeletes[i];
        entry.secondsLeft -= dt;
        // Exactly 0 still waits: with 0.5 seconds and steps of 0.25 the entry goes to 0.25, 0 and
        // -0.25, and is carried out on the third step.
        if (entry.secondsLeft >= 0) {
            ++i;
            continue;
        }
        // Copied because erasing invalidates the reference. The entry leaves the list before
        // DeleteChara runs, since a notified script may add to the list or clear it. The position
        // is not advanced, as the next entry has moved into it.
        const DelayedDelete due = entry;
        delayedDeletes.erase(delayedDeletes.begin() + static_cast<std::ptrdiff_t>(i));
        DeleteChara(due.type, due.index, true);
    }
    forEachUpdated(dummies, [dt](CChara* dummy) { dummy->Update(dt); });
    for (const Table& t : charas)
        forEachUpdated(t, [dt](CChara* chara) { chara->Update(dt); });
}
