/*
 * Fills and empties the lists behind the two meshes, growing the three vertex lists in step. Both
 * create methods return an autoreleased object, so whoever keeps one has to retain it.
 */
#include "FrameWork/FW_Effect/BreakMesh.h"

namespace se {

void MeshLists::clearVertices()
{
    vertices.clear();
    texCoords.clear();
    colors.clear();
}

void MeshLists::appendVertex(const Cv2& position, const Cv2& texCoord, const Cv4& color)
{
    vertices.push_back(position);
    texCoords.push_back(texCoord);
    colors.push_back(color);
}

Cmesh* Cmesh::create()
{
    auto* mesh = new Cmesh();
    mesh->autorelease();
    return mesh;
}

void Cmesh::clear()
{
    clearVertices();
    triangles.clear();
}

CmeshWire* CmeshWire::create()
{
    auto* mesh = new CmeshWire();
    mesh->autorelease();
    return mesh;
}

void CmeshWire::clear()
{
    clearVertices();
    lines.clear();
}

} // namespace se
