/*
 * Describes a skill as plain nested records with public fields and default values. A CSkillData
 * holds its start binds, steps and hit binds by value, so they live and are copied with it. Each
 * struct lists its stored fields once in visitFields, which serves both loading and saving through
 * the IO type passed in, and the skill's version calls those of its parts. Fields that came with
 * later file versions are asked for only when the file has them, so a skill from an older file
 * keeps their defaults.
 */
#pragma once
// One skill of the skill file: its global parameters, the binds run at its start, its timed hit
// areas (steps) and the binds run on a hit.

#include "FrameWork/battle/BindInfo.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The binds run when the skill starts.
struct START_STEP_INFO {
    std::vector<BIND_INFO> binds;

    // The list goes straight into the io of the skill, with no object of its own, so its name must
    // differ from the other names at skill level.
    template <typename IO, typename Self>
    static void visitFields(IO& io, Self& self) { io.bindList("startBinds", self.binds); }
};

// One step: a hit area that lives for a while after a delay, with its own binds.
struct ATTACK_RADIO_INFO {
    float startTime = 0.0f;
    float duration = 0.5f;
    int32_t hitCount = 0;
    int32_t originType = 0;
    int32_t radius = 50;
    int32_t radiusGrowth = 0;
    int32_t offsetDist = 0;
    int32_t offsetAngle = 0;
    int32_t height = 0;
    int32_t randomAngleMin = 0;
    int32_t randomOffset = 0;
    int32_t moveSpeed = 0;
    int32_t moveMode = 0;
    int32_t moveAngle = 0;
    int32_t modeParam = 0;
    int32_t hitbackOverride = -1;
    int32_t hitStayOverride = -1;
    int32_t hitExtraOverride = -1;
    int32_t followStep = 0;
    std::vector<BIND_INFO> binds;

    int bindCount() const { return static_cast<int>(binds.size()); }

    // Self is a template parameter so that the same list works on a const step when saving and on
    // a mutable one when loading.
    template <typename IO, typename Self>
    static void visitFields(IO& io, Self& self)
    {
        io.value("startTime", self.startTime);
        io.value("duration", self.duration);
        io.value("hitCount", self.hitCount);
        io.value("originType", self.originType);
        io.value("radius", self.radius);
        io.value("radiusGrowth", self.radiusGrowth);
        io.value("offsetDist", self.offsetDist);
        io.value("offsetAngle", self.offsetAngle);
        io.value("height", self.height);
        io.value("randomAngleMin", self.randomAngleMin);
        io.value("randomOffset", self.randomOffset);
        io.value("moveSpeed", self.moveSpeed);
        io.value("moveMode", self.moveMode);
        io.value("moveAngle", self.moveAngle);
        io.value("modeParam", self.modeParam);
        io.value("hitbackOverride", self.hitbackOverride);
        io.value("hitStayOverride", self.hitStayOverride);
        io.value("hitExtraOverride", self.hitExtraOverride);
        // Files up to version 13 don't hold this field; reading them leaves followStep at 0.
        if (io.version() > 13)
            io.value("followStep", self.followStep);
        io.bindList("binds", self.binds);
    }
};

// The binds run when the skill hits.
struct TRI_DAMAGE_INFO {
    int32_t kept = 0;
    std::vector<BIND_INFO> binds;

    template <typename IO, typename Self>
    static void visitFields(IO& io, Self& self)
    {
        io.value("kept", self.kept);
        io.bindList("binds", self.binds);
    }
};

// A default-built skill is already a complete record: CSkillDataMgr adds new ones this way and
// sets only the id.
struct CSkillData {
    // "未命名" ("unnamed") in the GBK encoding of the skill names.
    static constexpr const char* kDefaultName = "\xCE\xB4\xC3\xFC\xC3\xFB";

    // Must equal the key the skill is stored under, so the manager stamps it whenever it adds or
    // moves a record.
    int32_t id = 0;
    std::string name = kDefaultName;
    int32_t dashSearchMode = 0;
    // Also the length at which an effect stretched along the dash has its normal width; 0 turns
    // the stretching off (see CSkillMgr::ApplyEffectLook).
    int32_t moveDist = 0;
    uint8_t keptByte = 0;
    int32_t keptInt1 = 0;
    int32_t holdTimeAct = 0;
    uint8_t afterImage = 0;
    int32_t lockType = 0;
    int32_t lockRange = 0;
    int32_t holdTimeMove = -1;
    int32_t hitbackDist = 0;
    int32_t hitStay = 0;
    int32_t hitExtra = 0;
    int32_t keptInt2 = 0;
    int32_t keptInt3 = 0;
    int32_t previewRange1 = 0;
    int32_t previewRange2 = 0;
    int32_t previewRange3 = 0;
    std::array<int32_t, 5> keptInts{};
    START_STEP_INFO startBinds;
    std::vector<ATTACK_RADIO_INFO> steps;
    TRI_DAMAGE_INFO triDamage;

    int32_t key() const { return id; }
    // A deep copy of every field, bind blocks included (the id too).
    void Copy(const CSkillData* other) { *this = *other; }

    template <typename IO, typename Self>
    static void visitFields(IO& io, Self& self)
    {
        io.value("id", self.id);
        io.text("name", self.name);
        io.value("dashSearchMode", self.dashSearchMode);
        io.value("moveDist", self.moveDist);
        io.value("keptByte", self.keptByte);
        io.value("keptInt1", self.keptInt1);
        io.value("holdTimeAct", self.holdTimeAct);
        io.value("afterImage", self.afterImage);
        io.value("lockType", self.lockType);
        io.value("lockRange", self.lockRange);
        io.value("holdTimeMove", self.holdTimeMove);
        io.value("hitbackDist", self.hitbackDist);
        io.value("hitStay", self.hitStay);
        io.value("hitExtra", self.hitExtra);
        io.value("keptInt2", self.keptInt2);
        io.value("keptInt3", self.keptInt3);
        io.value("previewRange1", self.previewRange1);
        io.value("previewRange2", self.previewRange2);
        io.value("previewRange3", self.previewRange3);
        io.array("keptInts", self.keptInts);
        START_STEP_INFO::visitFields(io, self.startBinds);
        // Steps are kept in list order, and fade binds name a step by its 1-based place, so
        // reordering the list changes which step they reach.
        io.list("steps", self.steps, [](auto& stepIo, auto& step) { ATTACK_RADIO_INFO::visitFields(stepIo, step); });
        // Present from version 9 on; a skill from an older file has no hit binds.
        if (io.version() > 8)
            io.object("triDamage", [&] { TRI_DAMAGE_INFO::visitFields(io, self.triDamage); });
    }
};
