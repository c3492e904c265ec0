/*
 * Maps a request to a Reply by reading the served folder anew each time; the root path is the only
 * state kept, so edits to the files show up in the next answer. problem does the start-up check,
 * and answer then routes each request to the version JSON, the update file list or one update
 * file. Version and file name are both checked against strict patterns before a file is opened,
 * because they come straight from the request and become part of a path.
 */
#include "ServerContent.h"

#include "GameRes/AssetsFormat.h"
#include "GameRes/AssetsIndex.h"
#include "GameRes/AssetsPackSetWriter.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <filesystem>
#include <optional>

namespace versionserver {

namespace {

constexpr const char* kVersionsFile = "versions.txt";
constexpr const char* kServersFile = "servers.json";
// Serves both as the order of the update file list and as the set of names that can be downloaded,
// so a name added here appears in both.
constexpr const char* kUpdateNames[] = {assets::kUpdatePackFile, assets::kUpdateRecordFile, assets::kUpdateMd5File};

std::optional<std::string> readText(const std::string& path)
{
    const auto bytes = assets::readWholeFile(path);
    return bytes ? std::optional<std::string>(std::string(bytes->begin(), bytes->end())) : std::nullopt;
}

bool isFile(const std::string& path)
{
    std::error_code ignored;
    // The error_code overload reports failure as false instead of throwing, so a path that cannot
    // be examined counts as absent.
    return std::filesystem::is_regular_file(path, ignored);
}

// "1", "1.0.2": digits in dot-separated groups, so a version never names another folder.
bool isVersionName(const std::string& text)
{
    // True while the previous character was a digit. It starts false and must end true, which
    // rejects "", ".1", "1..2", "1." and "..".
    bool digitBefore = false;
    for (char c : text) {
        if (c == '.' && !digitBefore)
            return false;
        digitBefore = c != '.';
        if (c != '.' && (c < '0' || c > '9'))
            return false;
    }
    return digitBefore;
}

bool isUpdateName(const std::string& name)
{
    for (const char* known : kUpdateNames) {
        if (name == known)
            return true;
    }
    return false;
}

std::string withoutLineEnd(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// The areas of servers.json (an empty array when there is none), or the reason they cannot be read.
std::string readAreas(const std::string& path, rapidjson::Document& areas)
{
    // Set first, so that a missing file leaves a valid empty array. That case is no error; an
    // unreadable, malformed or non-array file is.
    areas.SetArray();
    if (!isFile(path))
        return {};
    const auto text = readText(path);
    if (!text)
        return "cannot read " + path;
    areas.Parse(text->data(), text->size());
    if (areas.HasParseError())
        return path + ": " + rapidjson::GetParseError_En(areas.GetParseError()) + " at byte " +
               std::to_string(areas.GetErrorOffset());
    if (!areas.IsArray())
        return path + ": expected an array of areas";
    return {};
}

Reply textReply(int status, std::string body)
{
    return Reply{status, "text/plain", std::move(body)};
}

} // namespace

ServerContent::ServerContent(std::string root) : m_root(std::move(root))
{
    // The other methods append names directly to m_root, so "data" becomes "data/". An empty root
    // is left alone, since adding a slash would turn it into the filesystem root.
    if (!m_root.empty() && m_root.back() != '/')
        m_root += '/';
}

std::string ServerContent::problem() const
{
    std::error_code ignored;
    if (!std::filesystem::is_directory(m_root, ignored))
        return "no folder " + m_root;
    if (!isFile(m_root + kVersionsFile))
        return "no " + m_root + kVersionsFile;
    // Parsed only for its error text: a broken servers.json is then reported at start-up and not
    // first by a 500 reply.
    rapidjson::Document areas;
    return readAreas(m_root + kServersFile, areas);
}

Reply ServerContent::answer(const std::string& method, const std::string& target) const
{
    if (method != "GET")
        return textReply(405, "only GET is served\n");
    // Drops the query. When there is no '?', find gives npos and substr keeps the whole target.
    const std::string path = target.substr(0, target.find('?'));
    if (path == "/version")
        return versionAnswer();
    const std::string prefix = "/update/";
    if (path.rfind(prefix, 0) != 0)
        return textReply(404, "not found\n");
    // For "/update/1.0.2/files" the prefix ends at 8 and the slash is at 13, so the version is the
    // 5 characters "1.0.2" and the name is "files". Any further slash stays in the name, which
    // then matches no known file.
    const size_t slash = path.find('/', prefix.size());
    if (slash == std::string::npos)
        return textReply(404, "not found\n");
    const std::string version = path.substr(prefix.size(), slash - prefix.size());
    const std::string name = path.substr(slash + 1);
    // updateFileList and updateFile build paths from the version without checking it again, so
    // this test has to stay ahead of both.
    if (!isVersionName(version))
        return textReply(404, "not found\n");
    return name == "files" ? updateFileList(version) : updateFile(version, name);
}

Reply ServerContent::versionAnswer() const
{
    const auto versions = readText(m_root + kVersionsFile);
    rapidjson::Document answer;
    answer.SetObject();
    rapidjson::Document areas;
    // Checked again on each request, as either file may have changed since start-up. If both fail,
    // the reply names the versions file.
    const std::string areaProblem = readAreas(m_root + kServersFile, areas);
    if (!versions || !areaProblem.empty())
        return textReply(500, (versions ? areaProblem : "cannot read " + m_root + kVersionsFile) + "\n");
    auto& allocator = answer.GetAllocator();
    // An editor's final newline would otherwise end up inside vsn_list: "1.0.2|\n" is sent as
    // "1.0.2|".
    const std::string list = withoutLineEnd(*versions);
    answer.AddMember("ret", 0, allocator);
    answer.AddMember("vsn_list", rapidjson::Value(list.data(), rapidjson::SizeType(list.size()), allocator), allocator);
    // A deep copy into answer's allocator, because areas owns its values through an allocator of
    // its own.
    answer.AddMember("sn_list", rapidjson::Value(areas, allocator), allocator);
    rapidjson::StringBuffer out;
    rapidjson::Writer<rapidjson::StringBuffer> writer(out);
    answer.Accept(writer);
    return Reply{200, "application/json", std::string(out.GetString(), out.GetSize())};
}

std::string ServerContent::updateFolder(const std::string& version) const { return m_root + "update/" + version + "/"; }

Reply ServerContent::updateFileList(const std::string& version) const
{
    std::string list;
    for (const char* name : kUpdateNames) {
        const std::string path = updateFolder(version) + name;
        // A partial update is still listed with the files it has; only when none exist does the
        // reply become 404.
        if (!isFile(path))
            continue;
        std::error_code ignored;
        list += std::string(name) + " " + assets::fileMd5(path) + " " +
                std::to_string(std::filesystem::file_size(path, ignored)) + "\n";
    }
    if (list.empty())
        return textReply(404, "no update to " + version + "\n");
    return textReply(200, list);
}

Reply ServerContent::updateFile(const std::string& version, const std::string& name) const
{
    // The name must equal a known one exactly, which keeps path separators and ".." out of the
    // path built below.
    if (!isUpdateName(name))
        return textReply(404, "not found\n");
    const auto bytes = readText(updateFolder(version) + name);
    if (!bytes)
        return textReply(404, "not found\n");
    return Reply{200, "application/octet-stream", *bytes};
}

} // namespace versionserver
