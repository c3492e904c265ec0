#pragma once
// The vertex lists of the broken picture as the GL buffers take them: the pieces as triangles and
// their edges as lines. Vertex i of the position, texture-coordinate and colour lists belong together.

#include "FrameWork/FW_Effect/BreakGeometry.h"
#include "engine/base/Ref.h"

#include <vector>

namespace se {

struct MeshLists {
    std::vector<Cv2> vertices;
    std::vector<Cv2> texCoords;
    std::vector<Cv4> colors;

    void clearVertices();
    void appendVertex(const Cv2& position, const Cv2& texCoord, const Cv4& color);
};

class Cmesh : public engine::Ref, public MeshLists {
public:
    static Cmesh* create();
    void clear();

    std::vector<CIDTriangle> triangles;
};

class CmeshWire : public engine::Ref, public MeshLists {
public:
    static CmeshWire* create();
    void clear();

    std::vector<CIDLine> lines;
};

} // namespace se
