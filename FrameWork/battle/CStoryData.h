#pragma once
// One story of the story file: timed events with results that the scripts interpret, the
// player's start position and the map to change to.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One action of a story event: a type and eight parameters.
class STORY_RESULT_INFO {
public:
    // Results of this type hold a position in parameters 1 and 2.
    static constexpr int kPositionResult = 7;

    int resulttype() const { return _resulttype; }
    int GetParamByIndex(int i) const { return i >= 0 && i < int(_params.size()) ? _params[i] : 0; }

    // Files before version 3 stored that position in tiles: it becomes the tile's centre pixel.
    void convertTilePosition();

    template <typename IO, typename Self>
    static void visitFields(IO& io, Self& self)
    {
        io.value("resulttype", self._resulttype);
        io.array("params", self._params);
    }

private:
    int32_t _resulttype = 0;
    std::array<int32_t, 8> _params{};
};

class STORY_EVENT_INFO {
public:
    int delaytime() const { return _delaytime; }
    int resultnum() const { return static_cast<int>(_results.size()); }
    const STORY_RESULT_INFO* GetResultInfoByIndex(int i) const;

    void convertTilePositions();

    template <typename IO, typename Self>
    static void visitFields(IO& io, Self& self)
    {
        io.value("delaytime", self._delaytime);
        io.list("results", self._results, [](auto& resultIo, auto& r) { STORY_RESULT_INFO::visitFields(resultIo, r); });
    }

private:
    int32_t _delaytime = 0;
    std::vector<STORY_RESULT_INFO> _results;
};

class CStoryData {
public:
    int32_t key() const { return _storyid; }
    int storyid() const { return _storyid; }
    int value2() const { return _value2; }
    const std::string& name() const { return _name; }
    int eventnum() const { return static_cast<int>(_events.size()); }
    const STORY_EVENT_INFO* GetEventInfoByIndex(int i) const;
    int rolex() const { return _rolex; }
    int roley() const { return _roley; }
    int changemapid() const { return _changemapid; }

    void convertTilePositions();

    template <typename IO, typename Self>
    static void visitFields(IO& io, Self& self)
    {
        io.value("storyid", self._storyid);
        io.value("value2", self._value2);
        io.text("name", self._name);
        io.list("events", self._events, [](auto& eventIo, auto& e) { STORY_EVENT_INFO::visitFields(eventIo, e); });
        if (io.version() >= 2) {
            io.value("rolex", self._rolex);
            io.value("roley", self._roley);
            io.value("changemapid", self._changemapid);
        }
    }

private:
    int32_t _storyid = 0;
    int32_t _value2 = 0;
    std::string _name;
    std::vector<STORY_EVENT_INFO> _events;
    int32_t _rolex = 0;
    int32_t _roley = 0;
    int32_t _changemapid = 0;
};
