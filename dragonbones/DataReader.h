#pragma once
// Reads skeleton and texture atlas files of the DragonBones format, JSON (format 5.x, and the
// older frame layout) or XML, into our data model. Every count and index is checked against what
// the file holds, so a damaged file gives an error message and no data.

#include "dragonbones/SkeletonData.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace dragonbones {

enum class FileKind { Json, Xml, Unknown };

// By the file's extension, ignoring case.
FileKind fileKindOf(std::string_view path);

// Limits no real file comes near; beyond them a file is taken as damaged.
inline constexpr size_t kMaxBones = 4096;
inline constexpr size_t kMaxSlots = 4096;
inline constexpr size_t kMaxDisplaysPerSlot = 1024;
inline constexpr size_t kMaxMeshVertices = 65535;
inline constexpr size_t kMaxInfluencesPerVertex = 64;
inline constexpr int kMaxAnimationFrames = 1 << 24;
inline constexpr int kMaxArmatureNesting = 16;

// Null with `error` set when the text is not a usable skeleton.
std::shared_ptr<SkeletonData> readSkeleton(std::string_view text, FileKind kind, std::string& error);
std::optional<TextureAtlasData> readTextureAtlas(std::string_view text, FileKind kind, std::string& error);

} // namespace dragonbones
