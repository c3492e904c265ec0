#pragma once
// The rules that turn a resource path into the key under which the packs store it.

#include <optional>
#include <string>
#include <string_view>

namespace assets {

// Paths the packs never serve: launcher and server scripts, sound, update files and the like.
bool isIgnoredPath(std::string_view path);

// Every backslash replaced by a forward slash.
std::string withForwardSlashes(std::string path);

// Removes each "/.." together with the folder before it. Nothing when a parent reference has no
// folder before it to cancel.
std::optional<std::string> withoutParentReferences(std::string path);

// The key a path names: a path holding '#' is its own key, otherwise '#' and the part after the
// first "assets/" (or the whole path). No parent references are resolved here.
std::string keyOfPath(const std::string& path);

} // namespace assets
