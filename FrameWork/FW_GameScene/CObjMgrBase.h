#pragma once
// The common base of the managers of objects placed on a map: loading one map's objects from a
// file and keeping the ones near the view alive.

#include <cstdint>
#include <string>

class CObjMgrBase {
public:
    CObjMgrBase() = default;
    CObjMgrBase(const CObjMgrBase&) = delete;
    CObjMgrBase& operator=(const CObjMgrBase&) = delete;
    virtual ~CObjMgrBase() = default;

    // Shows the objects of one view cell.
    virtual void iterToAdd(int key) = 0;
    // Drops the objects that have left the view.
    virtual void removeCurObj() = 0;
    virtual void removeAllObj() = 0;
    // Takes the current map's objects from the loaded data.
    virtual void readFileData() = 0;
    virtual void clearLastData() = 0;

    // Forgets the last map's objects and takes the objects of mapId.
    void loadFile(const std::string& path, int mapId);

    const std::string& getFilePath() const { return m_filePath; }
    int getCurMapId() const { return m_curMapId; }

protected:
    std::string m_filePath;
    int32_t m_curMapId = 0;
};
