#pragma once
// One dungeon of the dungeon file: its monsters and its events, each a set of cases (conditions)
// and results (actions) that the scripts interpret.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One condition of a dungeon event: a type and six parameters.
class DUNGEON_CASE_INFO {
public:
    int casetype() const { return _casetype; }
    int getCaseInfoPara(int i) const { return i >= 0 && i < int(_params.size()) ? _params[i] : 0; }

    template <typename IO, typename Self>
    static void visitFields(IO& io, Self& self)
    {
        io.value("casetype", self._casetype);
        io.array("params", self._params);
    }

private:
    int32_t _casetype = 0;
    std::array<int32_t, 6> _params{};
};

// One action of a dungeon event: a type and six parameters.
class DUNGEON_RESULT_INFO {
public:
    // Result type 1 spawns the monster in parameter 0; type 10 carries a target id in it.
    static constexpr int kSpawnMonster = 1;
    static constexpr int kTarget = 10;

    int resulttype() const { return _resulttype; }
    int getResultInfoPara(int i) const { return i >= 0 && i < int(_params.size()) ? _params[i] : 0; }

    template <typename IO, typename Self>
    static void visitFields(IO& io, Self& self)
    {
        io.value("resulttype", self._resulttype);
        io.array("params", self._params);
    }

private:
    int32_t _resulttype = 0;
    std::array<int32_t, 6> _params{};
};

class DUNGEON_EVENT_INFO {
public:
    int eventid() const { return _eventid; }
    int caseusetype() const { return _caseusetype; }
    int casenum() const { return static_cast<int>(_cases.size()); }
    int resultnum() const { return static_cast<int>(_results.size()); }
    const DUNGEON_CASE_INFO* GetCaseInfoByIdx(int i) const;
    const DUNGEON_RESULT_INFO* GetResultInfoByIdx(int i) const;
    const std::vector<DUNGEON_RESULT_INFO>& results() const { return _results; }

    template <typename IO, typename Self>
    static void visitFields(IO& io, Self& self)
    {
        io.value("eventid", self._eventid);
        if (io.version() >= 3)
            io.value("caseusetype", self._caseusetype);
        io.list("cases", self._cases, [](auto& caseIo, auto& c) { DUNGEON_CASE_INFO::visitFields(caseIo, c); });
        io.list("results", self._results, [](auto& resultIo, auto& r) { DUNGEON_RESULT_INFO::visitFields(resultIo, r); });
    }

private:
    int32_t _eventid = 0;
    int32_t _caseusetype = 0;
    std::vector<DUNGEON_CASE_INFO> _cases;
    std::vector<DUNGEON_RESULT_INFO> _results;
};

class CDungeonData {
public:
    int32_t key() const { return _id; }
    int id() const { return _id; }
    int value2() const { return _value2; }
    const std::string& name() const { return _name; }

    int eventnum() const { return static_cast<int>(_events.size()); }
    // The first event with that id, or null; its 0-based index, or -1.
    const DUNGEON_EVENT_INFO* GetEventInfoByID(int eventId) const;
    int GetEventInfoOrder(int eventId) const;
    // The largest parameter 0 of the target results (type 10), 0 when there is none.
    int GetMaxTargetID() const;

    // Rebuilds the monster counts from the spawn results (type 1) of every event.
    void GenMonInfo();
    int GetMonInfoCount() const { return static_cast<int>(_monInfo.size()); }
    int GetMonIdByOrder(int i) const;
    int GetMonNumByOrder(int i) const;
    int GetMonNumByMonID(int monsterId) const;
    // The i-th monster in ascending id and its count; 0 and 0 out of range.
    void GetMonInfoByOrder(int i, int& monsterId, int& count) const;

    template <typename IO, typename Self>
    static void visitFields(IO& io, Self& self)
    {
        io.value("id", self._id);
        io.value("value2", self._value2);
        io.text("name", self._name);
        if (io.version() >= 2)
            io.pairs("monsters", self._monInfo, "id", "count");
        io.list("events", self._events, [](auto& eventIo, auto& e) { DUNGEON_EVENT_INFO::visitFields(eventIo, e); });
    }

private:
    int32_t _id = 0;
    int32_t _value2 = 0;
    std::string _name;
    std::map<int32_t, int32_t> _monInfo;
    std::vector<DUNGEON_EVENT_INFO> _events;
};
