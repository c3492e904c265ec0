#pragma once
// The kinds of data file the tool converts, each between its binary file and its JSON form.

#include "FrameWork/FW_Util/DataWriteBuff.h"
#include "FrameWork/FW_Util/TaggedFile.h"

#include <rapidjson/document.h>

#include <string>
#include <vector>

namespace datatool {

struct DataKind {
    const char* name;     // the file's tag, also the "kind" of its JSON form
    const char* gameFile; // where the game reads the file
    const char* summary;
    // Reads a binary file into its JSON text; the result tells how complete the file was.
    DataFileResult (*toJson)(const void* data, unsigned size, std::string& json);
    // Builds the binary file from a parsed JSON document; an empty answer, or the error naming
    // the offending record and field.
    std::string (*toBinary)(const rapidjson::Value& root, CDataWriteBuff& out);
};

const DataKind& skillInfoKind();
const DataKind& bevTreeInfoKind();
const DataKind& dungeonInfoKind();
const DataKind& storyInfoKind();
const DataKind& resLinkInfoKind();
const DataKind& fpsInfoKind();
const DataKind& effInfoKind();
const DataKind& blockInfoKind();
const DataKind& tileExKind();
const DataKind& advEffInfoKind();
const DataKind& parallaxInfoKind();
const DataKind& unitInfoKind();

const std::vector<const DataKind*>& dataKinds();
// The kind of that name, or null.
const DataKind* findKind(const std::string& name);
// The kind whose tag opens the bytes, or null.
const DataKind* kindOfBinary(const void* data, unsigned size);

} // namespace datatool
