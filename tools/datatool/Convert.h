#pragma once
// The conversions the command line runs: whole files between binary and JSON.

#include "tools/datatool/DataKinds.h"

#include <string>

namespace datatool {

// Converts a binary data file to JSON; kind may be null to take it from the file's tag. Only a
// complete file converts: what the game would skip or keep at defaults is an error here.
bool binaryToJson(const std::string& bytes, const DataKind* kind, std::string& json, std::string& error);
// Converts JSON text to the binary file in the newest version; kind may be null to take it from
// the document's "kind".
bool jsonToBinary(const std::string& text, const DataKind* kind, std::string& bytes, std::string& error);

} // namespace datatool
