/*
 * Turns the text of a skeleton or atlas file into plain data. JSON and XML both end up as one
 * rapidjson tree, which tolerant getters read, so the code above them does not care about the
 * format. SkeletonReader walks that tree armature by armature, resolving names to indices as it
 * goes; each part therefore has to be read after the parts it refers to, and links between
 * armatures wait until the end. The first fault throws a ReadError, which readDocument catches and
 * turns into an error text and an empty result, so callers get a whole skeleton or none.
 */
#include "dragonbones/DataReader.h"

#include <pugixml.hpp>
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>

namespace dragonbones {

namespace {

using Json = rapidjson::Value;

// Reading stops at the first fault; readSkeleton turns it into the error text.
struct ReadError {
    std::string message;
};

[[noreturn]] void fail(std::string message) { throw ReadError{std::move(message)}; }

// from_chars accepts neither leading blanks nor a plus sign, so both are stripped first. The
// number must fill the rest of the text: " +1.5" gives 1.5, while "1.5px", "1.5 " and an empty
// text fail. It does accept "inf" and "nan", which is why callers test for finite values
// themselves.
bool parseFloat(std::string_view text, float& out)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// XML files keep every value as text; JSON files as numbers, strings and booleans. These getters
// take either.
const Json* member(const Json& object, const char* key)
{
    // FindMember may only be asked of an object; any other value simply has no members.
    if (!object.IsObject())
        return nullptr;
    const auto it = object.FindMember(key);
    // An explicit null counts as absent, so the getters built on this fall back to their defaults
    // for it.
    return it == object.MemberEnd() || it->value.IsNull() ? nullptr : &it->value;
}

// The fallback covers only an absent or null key. A value that is present but unreadable is a
// fault, so a damaged file does not load with silent defaults.
float number(const Json& object, const char* key, float fallback)
{
    const Json* v = member(object, key);
    if (!v)
        return fallback;
    float out = fallback;
    if (v->IsNumber())
        out = float(v->GetDouble());
    else if (v->IsString() && !parseFloat(v->GetString(), out))
        fail(std::string("'") + key + "' is not a number");
    else if (!v->IsNumber() && !v->IsString())
        fail(std::string("'") + key + "' is not a number");
    // Checked after parsing, since the texts "inf" and "nan" parse without an error.
    if (!std::isfinite(out))
        fail(std::string("'") + key + "' is not a finite number");
    return out;
}

int integer(const Json& object, const char* key, int fallback)
{
    const float v = number(object, key, float(fallback));
    // 2147483520 is the largest float below 2^31, so whatever passes can be cast to int without
    // overflow. The cast drops the fraction: 2.9 gives 2 and -2.9 gives -2. As the value travels
    // through a float, whole numbers above 16777216 may be rounded.
    if (v < -2147483520.0f || v > 2147483520.0f)
        fail(std::string("'") + key + "' is out of range");
    return int(v);
}

bool flag(const Json& object, const char* key, bool fallback)
{
    const Json* v = member(object, key);
    if (!v)
        return fallback;
    if (v->IsBool())
        return v->GetBool();
    // Only these two spellings mean true. Any other text, "TRUE" and "yes" included, is false
    // rather than a fault or the fallback.
    if (v->IsString())
        return std::string_view(v->GetString()) == "true" || std::string_view(v->GetString()) == "1";
    return number(object, key, fallback ? 1.f : 0.f) != 0;
}

// Numbers are accepted too, since a name or version may be written without quotes: 12 becomes "12"
// and 5.5 becomes "5.5". Booleans, lists and objects are faults.
std::string text(const Json& object, const char* key, const char* fallback = "")
{
    const Json* v = member(object, key);
    if (!v)
        return fallback;
    if (v->IsString())
        return std::string(v->GetString(), v->GetStringLength());
    if (v->IsInt64())
        return std::to_string(v->GetInt64());
    if (v->IsNumber()) {
        char buffer[32];
        // Writes the shortest form that reads back as the same double, which fits the 32 bytes.
        const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v->GetDouble());
        return ec == std::errc() ? std::string(buffer, end) : std::string(fallback);
    }
    fail(std::string("'") + key + "' is not a text");
}

// Arrays of objects; an XML element seen once is still an array of one.
void forEach(const Json& object, const char* key, const std::function<void(const Json&)>& each)
{
    const Json* v = member(object, key);
    if (!v)
        return;
    // A missing key runs nothing, a single object runs once, and a list runs in file order. The
    // order matters to callers, as keyframe positions and slot indices come from it.
    if (v->IsObject()) {
        each(*v);
        return;
    }
    if (!v->IsArray())
        fail(std::string("'") + key + "' is not a list");
    for (const Json& item : v->GetArray())
        each(item);
}

// Counts a lone value as one, in line with forEach, so limits can be checked before any item is
// read.
size_t countOf(const Json& object, const char* key)
{
    const Json* v = member(object, key);
    return !v ? 0 : v->IsArray() ? v->Size() : 1;
}

// For parts that occur once. The XML tree wraps each child element in a list, so the first item
// stands for it; in JSON the object itself is returned. Plain values and empty lists give null.
const Json* child(const Json& object, const char* key)
{
    const Json* v = member(object, key);
    if (v && v->IsArray())
        return v->Empty() ? nullptr : &(*v)[0];
    return v && v->IsObject() ? v : nullptr;
}

// A list of numbers: a JSON array, or text separated by commas (XML).
std::vector<float> numbers(const Json& object, const char* key, size_t limit)
{
    std::vector<float> out;
    const Json* v = member(object, key);
    if (!v)
        return out;
    if (v->IsArray()) {
        // Refused before reserving, so an oversized list costs no memory here.
        if (v->Size() > limit)
            fail(std::string("'") + key + "' holds too many values");
        out.reserve(v->Size());
        for (const Json& n : v->GetArray()) {
            if (!n.IsNumber() || !std::isfinite(n.GetDouble()))
                fail(std::string("'") + key + "' holds a value that is not a number");
            out.push_back(float(n.GetDouble()));
        }
        return out;
    }
    if (!v->IsString())
        fail(std::string("'") + key + "' is not a list of numbers");
    std::string_view rest(v->GetString(), v->GetStringLength());
    // Each round takes the text up to the next comma. "1,2" and "1,2," both give two values, as
    // nothing is left after the last comma, but "1,,2" fails on its empty middle piece. An empty
    // text gives an empty list.
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        float value;
        if (!parseFloat(rest.substr(0, comma), value) || !std::isfinite(value))
            fail(std::string("'") + key + "' holds a value that is not a number");
        if (out.size() == limit)
            fail(std::string("'") + key + "' holds too many values");
        out.push_back(value);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return out;
}

// Without a "transform" member the result is a default Transform.
Transform readTransform(const Json& owner)
{
    Transform t;
    const Json* node = child(owner, "transform");
    if (!node)
        return t;
    t.x = number(*node, "x", 0);
    t.y = number(*node, "y", 0);
    const float skewX = number(*node, "skX", 0) * kDegToRad;
    const float skewY = number(*node, "skY", 0) * kDegToRad;
    // The file gives one angle per axis in degrees; here they become a rotation plus the
    // difference between the two. With skX 30 and skY 10 the rotation is 10 degrees and the skew
    // 20, both stored in radians. Equal angles are a pure rotation with no skew.
    t.rotation = skewY;
    t.skew = skewX - skewY;
    t.scaleX = number(*node, "scX", 1);
    t.scaleY = number(*node, "scY", 1);
    return t;
}

// Colour values are percentages for the multipliers.
ColorTransform readColor(const Json* node)
{
    ColorTransform c;
    if (!node)
        return c;
    // An absent multiplier reads as 100 and so becomes 1, which leaves the channel as it is. The
    // offsets below are taken unscaled.
    c.alphaMultiplier = number(*node, "aM", 100) / 100;
    c.redMultiplier = number(*node, "rM", 100) / 100;
    c.greenMultiplier = number(*node, "gM", 100) / 100;
    c.blueMultiplier = number(*node, "bM", 100) / 100;
    c.alphaOffset = number(*node, "aO", 0);
    c.redOffset = number(*node, "rO", 0);
    c.greenOffset = number(*node, "gO", 0);
    c.blueOffset = number(*node, "bO", 0);
    return c;
}

BlendMode readBlendMode(const Json& object)
{
    const std::string mode = text(object, "blendMode", "normal");
    if (mode == "add")
        return BlendMode::Add;
    if (mode == "multiply")
        return BlendMode::Multiply;
    if (mode == "screen")
        return BlendMode::Screen;
    // An unknown mode is drawn normally instead of refusing the file.
    return BlendMode::Normal;
}

// Curve points go to the end of `curves`, which belongs to the timeline being read, and the tween
// keeps only the start and count. A tween therefore makes sense only together with the `curves` it
// was read into.
Tween readTween(const Json& frame, std::vector<float>& curves)
{
    Tween tween;
    // A curve wins over "tweenEasing". The value count must be 4, 10, 16 and so on: 4 values are
    // the two control points of one segment, and 10 are five points for two segments. A list of
    // any other length, such as 8, is ignored and the easing below decides.
    if (member(frame, "curve")) {
        const std::vector<float> points = numbers(frame, "curve", 4096);
        // Cubic segments between (0, 0) and (1, 1): two control points, then anchor and two more.
        if (points.size() >= 4 && points.size() % 2 == 0 && (points.size() / 2) % 3 == 2) {
            tween.kind = Tween::Kind::Curve;
            tween.curveStart = uint32_t(curves.size());
            tween.curveCount = uint32_t(points.size());
            curves.insert(curves.end(), points.begin(), points.end());
            return tween;
        }
    }
    // An absent or null easing leaves the tween at its default, which is not the same as an easing
    // of 0: that one means linear.
    if (!member(frame, "tweenEasing"))
        return tween;
    tween.easing = number(frame, "tweenEasing", 0);
    // Values beyond the editor's range mean "ease automatically": taken as linear.
    if (tween.easing < -1 || tween.easing > 2)
        tween.easing = 0;
    tween.kind = tween.easing == 0 ? Tween::Kind::Linear : Tween::Kind::Easing;
    return tween;
}

// Handed to each timeline reader, so that the length checks share one limit and the messages name
// the timeline at fault.
struct Timing {
    int duration;     // the animation's
    std::string what; // for messages
};

// Appends one keyframe at the end of the timeline so far; returns its position.
int nextPosition(int& position, int duration, const Timing& timing)
{
    // Positions must not run backwards; a duration of zero is allowed and puts two keyframes at
    // the same position.
    if (duration < 0)
        fail(timing.what + " has a frame of negative duration");
    const int at = position;
    // Added in 64 bits, because the int sum could overflow before it is compared. The test covers
    // the end of the keyframe, not just its start. Durations of 5, 3 and 2 give the positions 0, 5
    // and 8 and leave `position` at 10.
    if (int64_t(position) + duration > kMaxAnimationFrames)
        fail(timing.what + " is too long");
    position += duration;
    return at;
}

// A timeline of more than one keyframe spans the animation exactly; a single keyframe holds a pose.
void checkSpan(size_t keyframes, int total, const Timing& timing)
{
    // In an animation of 10 frames, keyframes of 4 and 6 pass, 4 and 5 leave a gap and fail, and 4
    // and 7 run past the end. A lone keyframe passes with any duration, since there is nothing to
    // move towards.
    if (keyframes <= 1)
        return;
    if (total > timing.duration)
        fail(timing.what + " runs past the end of its animation");
    if (total < timing.duration)
        fail("the animation is longer than the frames of " + timing.what);
}

// Reads keyframes with `count` values each, filled in by `values`.
template <typename Fill>
ValueTimeline readValueTimeline(const Json& owner, const char* key, int count, const Timing& timing, Fill fill)
{
    // Frames and values stay parallel: the values of frame i start at i * count. `fill` is called
    // exactly once per keyframe, in order, so callers can collect further data of their own beside
    // the timeline.
    ValueTimeline timeline;
    timeline.valuesPerFrame = count;
    int position = 0;
    forEach(owner, key, [&](const Json& frame) {
        Keyframe keyframe;
        keyframe.duration = integer(frame, "duration", 1);
        keyframe.position = nextPosition(position, keyframe.duration, timing);
        keyframe.tween = readTween(frame, timeline.curves);
        const size_t at = timeline.values.size();
        // The new values start as zeros, which `fill` may leave in place. The pointer passed to it
        // holds for that call only, as the next resize can move the storage.
        timeline.values.resize(at + size_t(count));
        fill(frame, timeline.values.data() + at);
        timeline.frames.push_back(keyframe);
    });
    checkSpan(timeline.frames.size(), position, timing);
    return timeline;
}

// Rotations tween the short way round unless a frame asks for whole turns; the stored values are
// unwrapped so that a plain interpolation follows the intended path.
void unwrapRotations(ValueTimeline& rotate, const std::vector<int>& clockwise)
{
    // Each frame holds a rotation and a skew, hence the step of 2; only the rotation is unwrapped.
    // `previous` has already been unwrapped, so turns add up along the timeline and the order of
    // the loop matters.
    for (size_t i = 1; i < rotate.frames.size(); ++i) {
        float& previous = rotate.values[(i - 1) * 2];
        float& current = rotate.values[i * 2];
        // From 170 to -170 degrees the short way is +20, so the second value is stored as 190 and
        // interpolation passes through 180 instead of going back through 0.
        float delta = normalizeRadians(current - previous);
        // The turns belong to the keyframe the movement starts from, so `clockwise` needs one
        // entry per frame, though the last is unused here.
        const int turns = clockwise[i - 1];
        if (turns > 0 && delta < 0)
            delta += 2 * kPi;
        else if (turns < 0 && delta > 0)
            delta -= 2 * kPi;
        // The sign test above already gives the first turn its direction, so only the remaining
        // ones are added. For a delta of 20 degrees, 1 leaves 20, 2 gives 380 and -1 gives -340.
        if (turns != 0)
            delta += float((std::abs(turns) - 1) * (turns > 0 ? 1 : -1)) * 2 * kPi;
        current = previous + delta;
    }
}

// Reads one file. The tree is held by reference and must outlive the reader. Two members carry
// state between the steps: whether keyframe poses are absolute, set once per file, and the bone
// index map, replaced for each armature.
class SkeletonReader {
public:
    explicit SkeletonReader(const Json& root) : _root(root) {}

    std::shared_ptr<SkeletonData> read()
    {
        if (!_root.IsObject())
            fail("the file holds no skeleton");
        auto data = std::make_shared<SkeletonData>();
        data->name = text(_root, "name");
        data->version = text(_root, "version");
        data->frameRate = readFrameRate(_root, 24);
        // From format 5 on, keyframes hold offsets from the rest pose; before, whole poses.
        float major = 0;
        // Only the part before the first dot counts: "4.5" gives 4 and "5.5" gives 5. A version
        // that does not begin with a number leaves `major` at 0.
        parseFloat(data->version.substr(0, data->version.find('.')), major);
        // A file without a version is taken to hold offsets; one whose version is not a number is
        // taken to hold whole poses.
        _posesAreAbsolute = !data->version.empty() && major < 5;
        if (countOf(_root, "armature") == 0)
            fail("the file holds no armature");
        forEach(_root, "armature", [&](const Json& a) { data->armatures.push_back(readArmature(a, data->frameRate)); });
        // Waits until all armatures are in the list, as a display may show one that comes later in
        // the file.
        resolveChildArmatures(*data);
        return data;
    }

private:
    // An armature without a rate of its own takes the skeleton's, and the skeleton's falls back to
    // 24. Zero, negative and very high rates are refused.
    static float readFrameRate(const Json& object, float fallback)
    {
        const float rate = number(object, "frameRate", fallback);
        if (!(rate > 0) || rate > 1000)
            fail("the frame rate is not usable");
        return rate;
    }

    ArmatureData readArmature(const Json& node, float skeletonRate)
    {
        ArmatureData armature;
        armature.name = text(node, "name");
        if (armature.name.empty())
            fail("an armature has no name");
        armature.frameRate = readFrameRate(node, skeletonRate);
        if (const Json* aabb = child(node, "aabb"))
            armature.aabb = engine::Rect(number(*aabb, "x", 0), number(*aabb, "y", 0), number(*aabb, "width", 0),
                                         number(*aabb, "height", 0));
        // The steps depend on each other: slots look up their bones, the skin adds displays to
        // existing slots and needs the bones for mesh weights, and the animations look up bones,
        // slots and, for deformation, the meshes of the skin.
        readBones(node, armature);
        readSlots(node, armature);
        readSkin(node, armature);
        readIks(node, armature);
        forEach(node, "animation", [&](const Json& a) { armature.animations.push_back(readAnimation(a, armature)); });
        readDefaultAnimation(node, armature);
        return armature;
    }

    // Bones are stored parents first, whatever the file's order; `_boneFileIndex` maps back.
    void readBones(const Json& node, ArmatureData& armature)
    {
        if (countOf(node, "bone") > kMaxBones)
            fail("armature '" + armature.name + "' has too many bones");
        std::vector<BoneData> bones;
        std::vector<std::string> parents;
        std::map<std::string, size_t> byName;
        forEach(node, "bone", [&](const Json& b) {
            BoneData bone;
            bone.name = text(b, "name");
            bone.origin = readTransform(b);
            bone.length = number(b, "length", 0);
            bone.inheritTranslation = flag(b, "inheritTranslation", true);
            bone.inheritRotation = flag(b, "inheritRotation", true);
            bone.inheritScale = flag(b, "inheritScale", true);
            // The map holds file positions. emplace refuses a name already present, so each name
            // stands for exactly one bone.
            if (!byName.emplace(bone.name, bones.size()).second)
                fail("bone '" + bone.name + "' appears twice");
            parents.push_back(text(b, "parent"));
            bones.push_back(std::move(bone));
        });
        if (bones.empty())
            fail("armature '" + armature.name + "' has no bone");
        // Parents are looked up in a second pass, since a bone may come before its parent in the
        // file. -1 marks a root.
        std::vector<int> parentOf(bones.size(), -1);
        for (size_t i = 0; i < bones.size(); ++i) {
            if (parents[i].empty())
                continue;
            const auto it = byName.find(parents[i]);
            if (it == byName.end())
                fail("bone '" + bones[i].name + "' has a missing parent '" + parents[i] + "'");
            parentOf[i] = int(it->second);
        }
        // Depth-first from each root: a bone never reached sits on a cycle.
        std::vector<int> order;
        std::vector<std::vector<int>> children(bones.size());
        for (size_t i = 0; i < bones.size(); ++i)
            if (parentOf[i] >= 0)
                children[size_t(parentOf[i])].push_back(int(i));
        for (size_t i = 0; i < bones.size(); ++i)
            if (parentOf[i] < 0)
                appendSubtree(int(i), children, order);
        if (order.size() != bones.size())
            fail("the bones of armature '" + armature.name + "' form a cycle");
        // `order` lists file positions in their new sequence and `newIndex` is its inverse. For
        // hand (parent arm), body (root) and arm (parent body), `order` is 1, 2, 0 and `newIndex`
        // is 2, 0, 1: hand, first in the file, is stored last.
        _boneFileIndex.assign(bones.size(), 0);
        std::vector<int> newIndex(bones.size());
        for (size_t i = 0; i < order.size(); ++i)
            newIndex[size_t(order[i])] = int(i);
        for (size_t i = 0; i < order.size(); ++i) {
            BoneData bone = std::move(bones[size_t(order[i])]);
            const int parent = parentOf[size_t(order[i])];
            // The parent has been placed already, so a stored parent index is smaller than the
            // bone's own. Loops that run from first to last can count on finished parents.
            bone.parent = parent < 0 ? -1 : newIndex[size_t(parent)];
            armature.bones.push_back(std::move(bone));
        }
        // Kept for readWeights, because mesh weights name bones by their position in the file.
        _boneFileIndex = newIndex;
    }

    // Uses its own stack instead of recursion, so a long chain of bones costs no call depth.
    // Children are pushed in reverse and thus come off in file order, each followed by its whole
    // subtree before its next sibling.
    static void appendSubtree(int bone, const std::vector<std::vector<int>>& children, std::vector<int>& order)
    {
        std::vector<int> stack{bone};
        while (!stack.empty()) {
            const int b = stack.back();
            stack.pop_back();
            order.push_back(b);
            for (auto it = children[size_t(b)].rbegin(); it != children[size_t(b)].rend(); ++it)
                stack.push_back(*it);
        }
    }

    // Looks in the bones stored so far, so it works only after readBones, and returns the stored
    // index, not the file's. `who` serves the message alone.
    int boneByName(const ArmatureData& armature, const std::string& name, const std::string& who) const
    {
        const int bone = armature.findBone(name);
        if (bone < 0)
            fail(who + " names a missing bone '" + name + "'");
        return bone;
    }

    SlotData readSlot(const Json& s, const ArmatureData& armature)
    {
        SlotData slot;
        slot.name = text(s, "name");
        slot.parent = boneByName(armature, text(s, "parent"), "slot '" + slot.name + "'");
        slot.displayIndex = integer(s, "displayIndex", 0);
        slot.blendMode = readBlendMode(s);
        // The colour may stand under either name; "color" wins when both are present, and without
        // one the colour stays at its default.
        slot.color = readColor(child(s, "color") ? child(s, "color") : child(s, "colorTransform"));
        return slot;
    }

    void readSlots(const Json& node, ArmatureData& armature)
    {
        if (countOf(node, "slot") > kMaxSlots)
            fail("armature '" + armature.name + "' has too many slots");
        // The file's order becomes the slot order, and drawing order keyframes count their moves
        // from it.
        forEach(node, "slot", [&](const Json& s) { addSlot(armature, readSlot(s, armature)); });
        if (!armature.slots.empty())
            return;
        // Older files declare slots inside the skin, ordered by their "z".
        const Json* skin = defaultSkin(node);
        if (!skin)
            return;
        std::vector<std::pair<int, SlotData>> slots;
        if (countOf(*skin, "slot") > kMaxSlots)
            fail("armature '" + armature.name + "' has too many slots");
        // Collected first and added after sorting, so the stored order follows "z" and not the
        // file.
        forEach(*skin, "slot", [&](const Json& s) { slots.emplace_back(integer(s, "z", 0), readSlot(s, armature)); });
        // Stable, so slots of equal "z" keep their order in the file: with z values 2, 0, 2 the
        // second slot comes first, followed by the first and the third.
        std::stable_sort(slots.begin(), slots.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        for (auto& [z, slot] : slots)
            addSlot(armature, std::move(slot));
    }

    static void addSlot(ArmatureData& armature, SlotData slot)
    {
        // Both layouts pass through here, so slot names are unique and a lookup by name is
        // unambiguous.
        if (armature.findSlot(slot.name) >= 0)
            fail("slot '" + slot.name + "' appears twice");
        armature.slots.push_back(std::move(slot));
    }

    // The skin named "" or "default", else the first.
    static const Json* defaultSkin(const Json& node)
    {
        const Json* first = nullptr;
        const Json* named = nullptr;
        forEach(node, "skin", [&](const Json& skin) {
            // Points into the document tree, which outlives the reading, so the pointer may be
            // returned. A skin without a name reads as "" and thus counts as the default one.
            if (!first)
                first = &skin;
            const std::string name = text(skin, "name");
            if (!named && (name.empty() || name == "default"))
                named = &skin;
        });
        return named ? named : first;
    }

    void readSkin(const Json& node, ArmatureData& armature)
    {
        const Json* skin = defaultSkin(node);
        if (!skin)
            return;
        // Displays are appended in file order, and their position in the list is their index; a
        // deform timeline stores that index. A slot without an entry in the skin keeps an empty
        // list. When the slots came from this very skin, each lookup finds its slot.
        forEach(*skin, "slot", [&](const Json& s) {
            const std::string name = text(s, "name");
            const int index = armature.findSlot(name);
            if (index < 0)
                fail("the skin names a missing slot '" + name + "'");
            SlotData& slot = armature.slots[size_t(index)];
            if (countOf(s, "display") > kMaxDisplaysPerSlot)
                fail("slot '" + name + "' has too many displays");
            forEach(s, "display", [&](const Json& d) { slot.displays.push_back(readDisplay(d, armature)); });
        });
    }

    DisplayData readDisplay(const Json& d, const ArmatureData& armature)
    {
        DisplayData display;
        display.name = text(d, "name");
        // The path names the texture region or the child armature to show; without one, the
        // display's own name is used.
        display.path = text(d, "path", display.name.c_str());
        display.transform = readTransform(d);
        if (const Json* pivot = child(d, "pivot")) {
            display.pivotX = number(*pivot, "x", 0.5f);
            display.pivotY = number(*pivot, "y", 0.5f);
        }
        // A type not listed here is no fault: the display keeps the default type of DisplayData.
        const std::string type = text(d, "type", "image");
        if (type == "armature") {
            display.type = DisplayType::Armature;
        } else if (type == "mesh") {
            display.type = DisplayType::Mesh;
            readMesh(d, armature, display);
        } else if (type == "boundingBox") {
            display.type = DisplayType::BoundingBox;
            readBoundingBox(d, display);
        }
        return display;
    }

    void readMesh(const Json& d, const ArmatureData& armature, DisplayData& display)
    {
        MeshData& mesh = display.mesh;
        // The counts are limited while reading, before anything is built. Positions and texture
        // coordinates must pair up one to one; the triangle limit allows two triangles per vertex
        // at the largest vertex count.
        const std::vector<float> vertices = numbers(d, "vertices", kMaxMeshVertices * 2);
        mesh.uvs = numbers(d, "uvs", kMaxMeshVertices * 2);
        const std::vector<float> triangles = numbers(d, "triangles", kMaxMeshVertices * 6);
        const std::string who = "mesh '" + display.name + "'";
        if (vertices.size() % 2 != 0 || vertices.size() != mesh.uvs.size())
            fail(who + " has vertices and texture coordinates that do not match");
        if (triangles.size() % 3 != 0)
            fail(who + " has a broken triangle list");
        const size_t vertexCount = vertices.size() / 2;
        for (const float index : triangles) {
            // Indices arrive as floats, so they are checked to be whole and in range before the
            // narrowing cast. With 4 vertices, 3 passes while 4, -1 and 2.5 fail.
            if (index < 0 || index >= float(vertexCount) || index != std::floor(index))
                fail(who + " has a triangle with a missing vertex");
            mesh.triangles.push_back(uint16_t(index));
        }
        // An unweighted mesh keeps its positions as given. For a weighted one `vertices` stays
        // empty and the positions live in the influences, once per bone.
        if (!member(d, "weights")) {
            mesh.vertices = vertices;
            return;
        }
        readWeights(d, armature, who, vertices, mesh);
    }

    // Each vertex lists its bones and weights; the vertices are given in the pose the armature had
    // when the mesh was bound (slotPose), the bones in theirs (bonePose).
    void readWeights(const Json& d, const ArmatureData& armature, const std::string& who,
                     const std::vector<float>& vertices, MeshData& mesh)
    {
        const size_t vertexCount = vertices.size() / 2;
        // Room for one count and the largest number of bone and weight pairs for each vertex.
        const std::vector<float> weights = numbers(d, "weights", vertexCount * (1 + 2 * kMaxInfluencesPerVertex));
        const std::vector<float> slotPose = numbers(d, "slotPose", 6);
        const std::vector<float> bonePose = numbers(d, "bonePose", kMaxBones * 7);
        // Without exactly six values the default matrix is used.
        const Matrix slotMatrix = slotPose.size() == 6
                                      ? Matrix{slotPose[0], slotPose[1], slotPose[2], slotPose[3], slotPose[4], slotPose[5]}
                                      : Matrix{};
        std::map<int, Matrix> boneInverse;
        // Groups of seven: the bone's file index and the six values of its matrix. An incomplete
        // group at the end is ignored. The inverse is stored, since the vertices have to be taken
        // into each bone's space.
        for (size_t i = 0; i + 7 <= bonePose.size(); i += 7) {
            const Matrix pose{bonePose[i + 1], bonePose[i + 2], bonePose[i + 3], bonePose[i + 4], bonePose[i + 5], bonePose[i + 6]};
            boneInverse[int(bonePose[i])] = pose.inverse();
        }
        size_t at = 0;
        for (size_t v = 0; v < vertexCount; ++v) {
            if (at >= weights.size())
                fail(who + " has fewer weights than vertices");
            // The list runs vertex by vertex: a count, then that many pairs of bone and weight.
            // For 2, 0, 0.7, 3, 0.3, 1, 0, 1 the first vertex follows bones 0 and 3 and the second
            // follows bone 0 alone, which gives the influence starts 0, 2 and 3.
            const float count = weights[at++];
            // Checks the whole group at once, so the loop over the pairs below can read without
            // further tests.
            if (count < 1 || count > float(kMaxInfluencesPerVertex) || at + size_t(count) * 2 > weights.size())
                fail(who + " has a broken weight list");
            mesh.influenceStart.push_back(uint32_t(mesh.influences.size()));
            float ax, ay;
            // (ax, ay) is the vertex in the armature's space at binding time, worked out once and
            // then taken into the space of each bone that pulls on it.
            slotMatrix.apply(vertices[v * 2], vertices[v * 2 + 1], ax, ay);
            for (int k = 0; k < int(count); ++k, at += 2) {
                // The bind poses are keyed by this file index, while the influence stores the
                // translated one. Mixing the two would tie vertices to the wrong bones whenever
                // the bones were reordered.
                const int fileBone = int(weights[at]);
                if (fileBone < 0 || size_t(fileBone) >= _boneFileIndex.size())
                    fail(who + " is weighted to a missing bone");
                VertexInfluence influence;
                influence.bone = _boneFileIndex[size_t(fileBone)];
                influence.weight = weights[at + 1];
                const auto pose = boneInverse.find(fileBone);
                // A bone without a bind pose is taken to have been bound in its rest pose.
                const Matrix toBone = pose != boneInverse.end() ? pose->second : restPoseInverse(armature, influence.bone);
                toBone.apply(ax, ay, influence.x, influence.y);
                mesh.influences.push_back(influence);
            }
        }
        // One closing entry, so the influences of vertex v run from start[v] up to start[v + 1]
        // for the last vertex too.
        mesh.influenceStart.push_back(uint32_t(mesh.influences.size()));
    }

    static Matrix restPoseInverse(const ArmatureData& armature, int bone)
    {
        Matrix world;
        // Climbs from the bone to its root and puts each parent's matrix on the left: for the
        // chain 0, 1, 2 the result is M0 * M1 * M2. The climb ends because each parent is stored
        // before its child. `bone` must be a stored index.
        for (int b = bone; b >= 0; b = armature.bones[size_t(b)].parent)
            world = Matrix::fromTransform(armature.bones[size_t(b)].origin) * world;
        return world.inverse();
    }

    static void readBoundingBox(const Json& d, DisplayData& display)
    {
        BoundingBoxData& box = display.boundingBox;
        const std::string shape = text(d, "subType", "rectangle");
        box.width = number(d, "width", 0);
        box.height = number(d, "height", 0);
        if (shape == "polygon") {
            box.shape = BoundingBoxShape::Polygon;
            box.vertices = numbers(d, "vertices", kMaxMeshVertices * 2);
            // The vertices are x and y pairs, and a polygon needs at least three of them, hence
            // six values.
            if (box.vertices.size() % 2 != 0 || box.vertices.size() < 6)
                fail("bounding box '" + display.name + "' is not a polygon");
        } else {
            // Any shape other than a polygon or an ellipse is treated as a rectangle.
            box.shape = shape == "ellipse" ? BoundingBoxShape::Ellipse : BoundingBoxShape::Rectangle;
        }
    }

    void readIks(const Json& node, ArmatureData& armature)
    {
        forEach(node, "ik", [&](const Json& k) {
            IkData ik;
            ik.name = text(k, "name");
            ik.bone = boneByName(armature, text(k, "bone"), "IK '" + ik.name + "'");
            ik.target = boneByName(armature, text(k, "target"), "IK '" + ik.name + "'");
            // The chain is either the bone alone (0) or the bone with its parent (1); longer
            // chains in the file are shortened to 1.
            ik.chain = std::clamp(integer(k, "chain", 0), 0, 1);
            // A root has no parent to bend, so its constraint falls back to a single bone. This
            // relies on the parents being resolved already.
            if (ik.chain == 1 && armature.bones[size_t(ik.bone)].parent < 0)
                ik.chain = 0;
            ik.bendPositive = flag(k, "bendPositive", true);
            ik.weight = std::clamp(number(k, "weight", 1), 0.f, 1.f);
            armature.iks.push_back(std::move(ik));
        });
    }

    AnimationData readAnimation(const Json& a, const ArmatureData& armature)
    {
        AnimationData animation;
        animation.name = text(a, "name");
        animation.frameRate = armature.frameRate;
        animation.duration = integer(a, "duration", 1);
        if (animation.duration < 0 || animation.duration > kMaxAnimationFrames)
            fail("animation '" + animation.name + "' has an unusable duration");
        // The count may stand under either name; "playTimes" wins. Negative counts become 0.
        animation.playTimes = member(a, "playTimes") ? integer(a, "playTimes", 1) : integer(a, "loop", 1);
        if (animation.playTimes < 0)
            animation.playTimes = 0;
        animation.fadeInTime = std::max(0.f, number(a, "fadeInTime", 0));
        animation.timeScale = number(a, "scale", 1);
        // A speed of zero or below is replaced by 1, so animation code can rely on a positive
        // scale.
        if (!(animation.timeScale > 0))
            animation.timeScale = 1;
        const std::string prefix = "animation '" + animation.name + "': ";
        // Comes before the bone timelines: it appends its keyframes without looking at the list,
        // while the events of bone keyframes are then merged into place by position.
        readEventFrames(a, animation, prefix);
        forEach(a, "bone", [&](const Json& t) { readBoneTimeline(t, armature, animation, prefix); });
        forEach(a, "slot", [&](const Json& t) { readSlotTimeline(t, armature, animation, prefix); });
        forEach(a, "timeline", [&](const Json& t) { readCombinedTimeline(t, armature, animation, prefix); });
        forEach(a, "ffd", [&](const Json& t) { readDeformTimeline(t, armature, animation, prefix); });
        if (const Json* z = child(a, "zOrder"))
            readZOrder(*z, armature, animation, prefix);
        return animation;
    }

    void readEventFrames(const Json& a, AnimationData& animation, const std::string& prefix)
    {
        const Timing timing{animation.duration, prefix + "the event frames"};
        int position = 0;
        size_t frames = 0;
        forEach(a, "frame", [&](const Json& f) {
            // Counts keyframes without events as well. They are not stored, yet their durations
            // move the later events along and belong to the length check.
            ++frames;
            EventKeyframe keyframe;
            keyframe.position = nextPosition(position, integer(f, "duration", 1), timing);
            appendEvents(f, "", keyframe.events);
            if (!keyframe.events.empty())
                animation.events.push_back(std::move(keyframe));
        });
        checkSpan(frames, position, timing);
    }

    // A keyframe can carry a single event, a sound and a list of events, and they are queued in
    // that order. `bone` is the bone the keyframe belongs to, or empty; entries of the list may
    // name another.
    static void appendEvents(const Json& f, const std::string& bone, std::vector<EventData>& out)
    {
        if (const std::string name = text(f, "event"); !name.empty())
            out.push_back({EventKind::Frame, name, bone});
        if (const std::string sound = text(f, "sound"); !sound.empty())
            out.push_back({EventKind::Sound, sound, bone});
        forEach(f, "events", [&](const Json& e) {
            out.push_back({EventKind::Frame, text(e, "name"), text(e, "bone", bone.c_str())});
        });
    }

    void readBoneTimeline(const Json& t, const ArmatureData& armature, AnimationData& animation, const std::string& prefix)
    {
        BoneTimeline timeline;
        const std::string name = text(t, "name");
        timeline.bone = boneByName(armature, name, prefix + "a timeline");
        const Timing timing{animation.duration, prefix + "the timeline of bone '" + name + "'"};
        timeline.translate = readValueTimeline(t, "translateFrame", 2, timing, [](const Json& f, float* v) {
            v[0] = number(f, "x", 0);
            v[1] = number(f, "y", 0);
        });
        std::vector<int> clockwise;
        timeline.rotate = readValueTimeline(t, "rotateFrame", 2, timing, [&](const Json& f, float* v) {
            v[0] = number(f, "rotate", 0) * kDegToRad;
            v[1] = number(f, "skew", 0) * kDegToRad;
            // One entry per keyframe, in step with the rotation timeline, as unwrapRotations
            // expects.
            clockwise.push_back(integer(f, "clockwise", 0));
        });
        unwrapRotations(timeline.rotate, clockwise);
        timeline.scale = readValueTimeline(t, "scaleFrame", 2, timing, [](const Json& f, float* v) {
            v[0] = number(f, "x", 1);
            v[1] = number(f, "y", 1);
        });
        // Whole-pose keyframes replace the three timelines read above; the two layouts are not
        // mixed.
        if (member(t, "frame"))
            readPoseFrames(t, armature.bones[size_t(timeline.bone)], timing, timeline, animation);
        animation.bones.push_back(std::move(timeline));
    }

    // Keyframes holding a whole transform each (format 5.0 and older), split into the three
    // timelines; older files give the pose itself rather than the offset from the rest pose.
    void readPoseFrames(const Json& t, const BoneData& bone, const Timing& timing, BoneTimeline& timeline,
                        AnimationData& animation)
    {
        std::vector<int> clockwise;
        std::vector<Transform> poses;
        // Read with no values per frame: this gives the positions, tweens and curves once, while
        // the poses gather in `poses`, one for each frame.
        ValueTimeline frames = readValueTimeline(t, "frame", 0, timing, [&](const Json& f, float*) {
            Transform pose = readTransform(f);
            // The rest pose is taken out, by subtraction for position and angles and by division
            // for scale. With a rest x of 10 and scale of 2, a key of x 15 and scale 3 is stored
            // as 5 and 1.5.
            if (_posesAreAbsolute) {
                pose.x -= bone.origin.x;
                pose.y -= bone.origin.y;
                pose.rotation -= bone.origin.rotation;
                pose.skew -= bone.origin.skew;
                // A rest scale of zero has no ratio, so the neutral 1 is stored.
                pose.scaleX = bone.origin.scaleX != 0 ? pose.scaleX / bone.origin.scaleX : 1;
                pose.scaleY = bone.origin.scaleY != 0 ? pose.scaleY / bone.origin.scaleY : 1;
            }
            poses.push_back(pose);
            // "tweenRotate" wins where both names are present.
            clockwise.push_back(integer(f, "tweenRotate", integer(f, "clockwise", 0)));
        });
        for (ValueTimeline* part : {&timeline.translate, &timeline.rotate, &timeline.scale}) {
            *part = ValueTimeline{};
            // Each part gets its own copy of the curves along with the frames, because the tweens
            // refer to them by position.
            part->valuesPerFrame = 2;
            part->frames = frames.frames;
            part->curves = frames.curves;
        }
        for (const Transform& pose : poses) {
            timeline.translate.values.insert(timeline.translate.values.end(), {pose.x, pose.y});
            timeline.rotate.values.insert(timeline.rotate.values.end(), {pose.rotation, pose.skew});
            timeline.scale.values.insert(timeline.scale.values.end(), {pose.scaleX, pose.scaleY});
        }
        // Runs after the rest pose has been subtracted; subtracting changes no difference between
        // keyframes unless the angles are unwrapped first, so this order keeps the stored values
        // continuous.
        unwrapRotations(timeline.rotate, clockwise);
        // Bone keyframes of the older layout also carry events.
        int position = 0;
        // A second pass over the same keyframes, whose durations the first pass has already
        // checked. The events are tagged with this bone's name.
        forEach(t, "frame", [&](const Json& f) {
            EventKeyframe keyframe;
            keyframe.position = position;
            position += std::max(0, integer(f, "duration", 1));
            appendEvents(f, bone.name, keyframe.events);
            if (!keyframe.events.empty())
                insertEvents(animation, std::move(keyframe));
        });
    }

    static void insertEvents(AnimationData& animation, EventKeyframe keyframe)
    {
        // Keeps the list sorted by position. With keyframes at 0 and 10, one at 5 goes between
        // them, while another at 10 adds its events behind those already there.
        auto it = std::find_if(animation.events.begin(), animation.events.end(),
                               [&](const EventKeyframe& k) { return k.position >= keyframe.position; });
        if (it != animation.events.end() && it->position == keyframe.position)
            it->events.insert(it->events.end(), keyframe.events.begin(), keyframe.events.end());
        else
            animation.events.insert(it, std::move(keyframe));
    }

    int slotByName(const ArmatureData& armature, const std::string& name, const std::string& who) const
    {
        const int slot = armature.findSlot(name);
        if (slot < 0)
            fail(who + " names a missing slot '" + name + "'");
        return slot;
    }

    // Fixes the order of the eight values of a colour keyframe: the multipliers for alpha, red,
    // green and blue, then the offsets in the same order. Code that reads colour timelines depends
    // on it.
    static void fillColor(const ColorTransform& c, float* v)
    {
        const float values[8] = {c.alphaMultiplier, c.redMultiplier, c.greenMultiplier, c.blueMultiplier,
                                 c.alphaOffset,     c.redOffset,     c.greenOffset,     c.blueOffset};
        std::copy(std::begin(values), std::end(values), v);
    }

    void readDisplayFrames(const Json& t, const char* key, const char* valueKey, const Timing& timing,
                           SlotTimeline& timeline)
    {
        int position = 0;
        forEach(t, key, [&](const Json& f) {
            DisplayKeyframe keyframe;
            keyframe.duration = integer(f, "duration", 1);
            keyframe.position = nextPosition(position, keyframe.duration, timing);
            keyframe.displayIndex = integer(f, valueKey, 0);
            // Each action overwrites the one before, so the last in the list decides. The plain
            // "action" text is looked at only when the list leaves nothing.
            forEach(f, "actions", [&](const Json& action) { keyframe.playAnimation = text(action, "gotoAndPlay"); });
            if (keyframe.playAnimation.empty())
                keyframe.playAnimation = text(f, "action");
            timeline.display.push_back(std::move(keyframe));
        });
        checkSpan(timeline.display.size(), position, timing);
    }

    void readSlotTimeline(const Json& t, const ArmatureData& armature, AnimationData& animation, const std::string& prefix)
    {
        SlotTimeline timeline;
        const std::string name = text(t, "name");
        timeline.slot = slotByName(armature, name, prefix + "a timeline");
        const Timing timing{animation.duration, prefix + "the timeline of slot '" + name + "'"};
        readDisplayFrames(t, "displayFrame", "value", timing, timeline);
        timeline.color = readValueTimeline(t, "colorFrame", 8, timing,
                                           [](const Json& f, float* v) { fillColor(readColor(child(f, "value")), v); });
        // Here each keyframe carries the display and the colour together, so the same list is read
        // twice, once into each timeline.
        if (member(t, "frame")) {
            readDisplayFrames(t, "frame", "displayIndex", timing, timeline);
            timeline.color = readValueTimeline(t, "frame", 8, timing, [](const Json& f, float* v) {
                fillColor(readColor(child(f, "color") ? child(f, "color") : child(f, "colorTransform")), v);
            });
        }
        animation.slots.push_back(std::move(timeline));
    }

    // The oldest layout: one timeline per bone whose keyframes also drive the slot of that name.
    void readCombinedTimeline(const Json& t, const ArmatureData& armature, AnimationData& animation,
                              const std::string& prefix)
    {
        const std::string name = text(t, "name");
        const Timing timing{animation.duration, prefix + "the timeline of '" + name + "'"};
        // One name can match a bone and a slot, and both then get a timeline from the same
        // keyframes. A name that matches neither is a fault.
        if (armature.findBone(name) >= 0) {
            BoneTimeline timeline;
            timeline.bone = armature.findBone(name);
            readPoseFrames(t, armature.bones[size_t(timeline.bone)], timing, timeline, animation);
            animation.bones.push_back(std::move(timeline));
        }
        if (armature.findSlot(name) >= 0) {
            SlotTimeline timeline;
            timeline.slot = armature.findSlot(name);
            readDisplayFrames(t, "frame", "displayIndex", timing, timeline);
            timeline.color = readValueTimeline(t, "frame", 8, timing, [](const Json& f, float* v) {
                fillColor(readColor(child(f, "colorTransform")), v);
            });
            animation.slots.push_back(std::move(timeline));
        }
        if (armature.findBone(name) < 0 && armature.findSlot(name) < 0)
            fail(prefix + "a timeline names a missing bone '" + name + "'");
    }

    void readDeformTimeline(const Json& t, const ArmatureData& armature, AnimationData& animation, const std::string& prefix)
    {
        DeformTimeline timeline;
        const std::string slotName = text(t, "slot");
        const std::string meshName = text(t, "name");
        timeline.slot = slotByName(armature, slotName, prefix + "a deform timeline");
        const SlotData& slot = armature.slots[size_t(timeline.slot)];
        // The type is compared as well as the name, since an image in the same slot may share the
        // mesh's name.
        const auto display = std::find_if(slot.displays.begin(), slot.displays.end(), [&](const DisplayData& d) {
            return d.type == DisplayType::Mesh && d.name == meshName;
        });
        if (display == slot.displays.end())
            fail(prefix + "a deform timeline names a missing mesh '" + meshName + "'");
        timeline.display = int(display - slot.displays.begin());
        // Two values, x and y, for each vertex; a keyframe stores this full count even when the
        // file lists only a part.
        const int count = int(display->mesh.vertexCount() * 2);
        const Timing timing{animation.duration, prefix + "the deform timeline of '" + meshName + "'"};
        timeline.offsets = readValueTimeline(t, "frame", count, timing, [&](const Json& f, float* v) {
            // Counts values, not vertices. For a mesh of 4 vertices (8 values), offset 2 with 4
            // values moves the second and third vertex; the others keep the zeros they start with.
            const int offset = integer(f, "offset", 0);
            const std::vector<float> values = numbers(f, "vertices", size_t(count));
            // Guards the copy below, which would otherwise write past the values of this keyframe.
            if (offset < 0 || size_t(offset) + values.size() > size_t(count))
                fail(prefix + "a deform keyframe of '" + meshName + "' moves missing vertices");
            std::copy(values.begin(), values.end(), v + offset);
        });
        animation.deforms.push_back(std::move(timeline));
    }

    void readZOrder(const Json& z, const ArmatureData& armature, AnimationData& animation, const std::string& prefix)
    {
        const Timing timing{animation.duration, prefix + "the drawing order timeline"};
        int position = 0;
        const size_t slotCount = armature.slots.size();
        forEach(z, "frame", [&](const Json& f) {
            ZOrderKeyframe keyframe;
            keyframe.duration = integer(f, "duration", 1);
            keyframe.position = nextPosition(position, keyframe.duration, timing);
            const std::vector<float> moves = numbers(f, "zOrder", slotCount * 2);
            // A keyframe without moves keeps an empty order instead of a list of all slots.
            if (!moves.empty())
                keyframe.order = reorder(moves, slotCount, prefix);
            animation.zOrder.push_back(std::move(keyframe));
        });
        checkSpan(animation.zOrder.size(), position, timing);
    }

    // (slot, offset) pairs move slots from their place in the armature's order; the others keep
    // their relative order in the places left.
    static std::vector<int> reorder(const std::vector<float>& moves, size_t slotCount, const std::string& prefix)
    {
        if (moves.size() % 2 != 0)
            fail(prefix + "a drawing order keyframe is broken");
        // -1 marks a free place. With 4 slots and the pair (0, 2), slot 0 takes place 2 and the
        // slots 1, 2 and 3 fill the places 0, 1 and 3, which gives 1, 2, 0, 3.
        std::vector<int> order(slotCount, -1);
        std::vector<bool> moved(slotCount, false);
        for (size_t i = 0; i < moves.size(); i += 2) {
            const int slot = int(moves[i]);
            const int target = slot + int(moves[i + 1]);
            // Refuses a slot moved twice and two slots sent to one place. Either would leave the
            // number of free places different from the number of slots still to be placed.
            if (slot < 0 || size_t(slot) >= slotCount || target < 0 || size_t(target) >= slotCount ||
                order[size_t(target)] != -1 || moved[size_t(slot)])
                fail(prefix + "a drawing order keyframe moves a slot out of place");
            order[size_t(target)] = slot;
            moved[size_t(slot)] = true;
        }
        size_t next = 0;
        for (size_t slot = 0; slot < slotCount; ++slot) {
            if (moved[slot])
                continue;
            // Stops within the list, since there is exactly one free place for each slot that was
            // not moved.
            while (order[next] != -1)
                ++next;
            order[next] = int(slot);
        }
        return order;
    }

    static void readDefaultAnimation(const Json& node, ArmatureData& armature)
    {
        forEach(node, "defaultActions", [&](const Json& action) {
            // The first action that names an animation wins; later ones are ignored.
            if (armature.defaultAnimation.empty())
                armature.defaultAnimation = text(action, "gotoAndPlay");
        });
    }

    void resolveChildArmatures(SkeletonData& data)
    {
        for (ArmatureData& armature : data.armatures)
            for (SlotData& slot : armature.slots)
                for (DisplayData& display : slot.displays)
                    if (display.type == DisplayType::Armature) {
                        // Child armatures are found by path, not by display name. An armature
                        // nested in itself passes here and is left to Armature::build.
                        display.childArmature = data.findArmature(display.path);
                        if (display.childArmature < 0)
                            fail("slot '" + slot.name + "' shows a missing armature '" + display.path + "'");
                    }
    }

    const Json& _root;
    // Set by read() before the first armature, as readPoseFrames depends on it.
    bool _posesAreAbsolute = false;
    std::vector<int> _boneFileIndex; // file order -> stored order, of the armature being read
};

// XML as the same tree: attributes become text members, child elements lists under their tag.
void xmlToJson(const pugi::xml_node& node, Json& out, rapidjson::Document::AllocatorType& allocator, int depth)
{
    // Each level of elements is one recursive call, so the limit bounds the call depth.
    if (depth > 64)
        fail("the XML nests too deeply");
    out.SetObject();
    // Names and values are copied through the allocator, because the XML document is gone once
    // parseDocument returns while the tree is still being read.
    for (const pugi::xml_attribute& attribute : node.attributes())
        out.AddMember(Json(attribute.name(), allocator), Json(attribute.value(), allocator), allocator);
    for (const pugi::xml_node& element : node.children()) {
        // Text and comments between the elements are dropped; only attributes and child elements
        // carry data.
        if (element.type() != pugi::node_element)
            continue;
        auto it = out.FindMember(element.name());
        if (it == out.MemberEnd()) {
            out.AddMember(Json(element.name(), allocator), Json(rapidjson::kArrayType), allocator);
            // Looked up again, because adding a member can move the others and leave the old
            // iterator dangling.
            it = out.FindMember(element.name());
        }
        // Attributes and elements share one set of keys, so an element cannot be listed under a
        // name that an attribute already holds.
        if (!it->value.IsArray())
            fail(std::string("'") + element.name() + "' is both an attribute and an element");
        Json item;
        // The recursion fills only `item`, so `it` stays valid. PushBack then moves the item into
        // the list, which keeps equal elements in file order.
        xmlToJson(element, item, allocator, depth + 1);
        it->value.PushBack(item, allocator);
    }
}

// On failure `error` gets the offset and the parser's message. For JSON, parsing ends with the
// first complete value, so whatever follows it is ignored. For XML, the root element's own name is
// not kept, as its content becomes the tree's top object.
bool parseDocument(std::string_view text, FileKind kind, rapidjson::Document& document, std::string& error)
{
    if (kind == FileKind::Json) {
        // Iterative: nesting as deep as the file is long costs no stack.
        document.Parse<rapidjson::kParseStopWhenDoneFlag | rapidjson::kParseIterativeFlag>(text.data(), text.size());
        if (document.HasParseError()) {
            error = std::string("JSON error at ") + std::to_string(document.GetErrorOffset()) + ": " +
                    rapidjson::GetParseError_En(document.GetParseError());
            return false;
        }
        return true;
    }
    if (kind != FileKind::Xml) {
        error = "unknown file kind";
        return false;
    }
    pugi::xml_document xml;
    const pugi::xml_parse_result result = xml.load_buffer(text.data(), text.size());
    if (!result) {
        error = std::string("XML error at ") + std::to_string(result.offset) + ": " + result.description();
        return false;
    }
    xmlToJson(xml.document_element(), document, document.GetAllocator(), 0);
    return true;
}

TextureAtlasData readAtlas(const Json& root)
{
    if (!root.IsObject())
        fail("the file holds no texture atlas");
    TextureAtlasData atlas;
    atlas.name = text(root, "name");
    atlas.imagePath = text(root, "imagePath");
    atlas.width = number(root, "width", 0);
    atlas.height = number(root, "height", 0);
    // An atlas is of no use without its image, so a missing path is a fault, while missing sizes
    // read as 0.
    if (atlas.imagePath.empty())
        fail("the atlas names no image");
    forEach(root, "SubTexture", [&](const Json& s) {
        TextureRegion region;
        region.name = text(s, "name");
        region.rect = engine::Rect(number(s, "x", 0), number(s, "y", 0), number(s, "width", 0), number(s, "height", 0));
        region.rotated = flag(s, "rotated", false);
        region.frameX = number(s, "frameX", 0);
        region.frameY = number(s, "frameY", 0);
        // The frame is the size before trimming. A region without one was not trimmed, so its own
        // size serves.
        region.frameWidth = number(s, "frameWidth", region.rect.size.width);
        region.frameHeight = number(s, "frameHeight", region.rect.size.height);
        if (region.rect.origin.x < 0 || region.rect.origin.y < 0 || region.rect.size.width < 0 ||
            region.rect.size.height < 0)
            fail("region '" + region.name + "' lies outside the image");
        atlas.regions.push_back(std::move(region));
    });
    return atlas;
}

} // namespace

// Looks at the text behind the last dot, without regard to case: "hero.JSON" is Json and
// "hero.json.bak" is Unknown.
FileKind fileKindOf(std::string_view path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos)
        return FileKind::Unknown;
    std::string extension(path.substr(dot + 1));
    // The character passes as unsigned char because tolower is undefined for negative values.
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return extension == "json" ? FileKind::Json : extension == "xml" ? FileKind::Xml : FileKind::Unknown;
}

namespace {

// Parses the text and runs `read` over the tree; a fault anywhere gives `error` and an empty result.
template <typename Result, typename Read>
Result readDocument(std::string_view text, FileKind kind, std::string& error, Read read)
{
    // The tree lives only as long as this call, so `read` must return data that owns its strings;
    // the getters copy them for that reason.
    rapidjson::Document document;
    try {
        if (!parseDocument(text, kind, document, error))
            return Result();
        return read(document);
    } catch (const ReadError& e) {
        // Only faults raised by fail() end up here; other exceptions, such as a failed allocation,
        // pass through to the caller. On success `error` is left as it was.
        error = e.message;
        return Result();
    }
}

} // namespace

std::shared_ptr<SkeletonData> readSkeleton(std::string_view text, FileKind kind, std::string& error)
{
    return readDocument<std::shared_ptr<SkeletonData>>(text, kind, error,
                                                       [](const Json& root) { return SkeletonReader(root).read(); });
}

std::optional<TextureAtlasData> readTextureAtlas(std::string_view text, FileKind kind, std::string& error)
{
    return readDocument<std::optional<TextureAtlasData>>(text, kind, error,
                                                         [](const Json& root) { return readAtlas(root); });
}

namespace {

template <typename T>
int indexByName(const std::vector<T>& items, const std::string& name)
{
    // A linear search that returns the first match, or -1 for none.
    const auto it = std::find_if(items.begin(), items.end(), [&](const T& item) { return item.name == name; });
    return it == items.end() ? -1 : int(it - items.begin());
}

} // namespace

// Returns the stored index, with parents first, which can differ from the bone's position in the
// file.
int ArmatureData::findBone(const std::string& name) const { return indexByName(bones, name); }

int ArmatureData::findSlot(const std::string& name) const { return indexByName(slots, name); }

const AnimationData* ArmatureData::findAnimation(const std::string& name) const
{
    const int index = indexByName(animations, name);
    // Points into the vector, so it is valid only while the list of animations is left unchanged.
    return index < 0 ? nullptr : &animations[size_t(index)];
}

int SkeletonData::findArmature(const std::string& name) const { return indexByName(armatures, name); }

const TextureRegion* TextureAtlasData::findRegion(const std::string& name) const
{
    const int index = indexByName(regions, name);
    return index < 0 ? nullptr : &regions[size_t(index)];
}

} // namespace dragonbones
